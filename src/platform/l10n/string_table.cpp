/*
 * Turns a locale file's JSON into nested maps from table to entry to pattern, and fills patterns
 * with arguments. Parse returns nothing at all if the root or a table has the wrong shape, so a
 * caller never holds half a file. Find copies a pattern out, and Format, which needs no table,
 * expands it.
 */
#include "platform/l10n/string_table.h"

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/safe_json.h"

namespace qv {

std::optional<StringTable> StringTable::Parse(std::string_view text, std::string_view source) {
  const nlohmann::json doc = SafeJson::Parse(text, source);
  if (doc.is_discarded() || !doc.is_object()) {
    log::Errorf("StringTable:Parse => '{}' is not a JSON object", source);
    return std::nullopt;
  }
  StringTable out;
  for (const auto& [table, entries] : doc.items()) {
    if (!entries.is_object()) {
      log::Errorf("StringTable:Parse => '{}': table '{}' is not an object", source, table);
      return std::nullopt;
    }
    // Created before its entries are read, so an empty table still exists: HasTable is true and
    // size is 0.
    auto& dst = out.tables_[table];
    for (const auto& [key, value] : entries.items()) {
      if (!value.is_string()) {
        log::Warnf("StringTable:Parse => '{}': entry '{}' of '{}' is not text, skipped", source, key, table);
        continue;
      }
      dst.emplace(key, value.get<std::string>());
    }
  }
  return out;
}

std::optional<std::string> StringTable::Find(std::string_view table, std::string_view key) const {
  auto t = tables_.find(table);
  if (t == tables_.end()) return std::nullopt;
  auto e = t->second.find(key);
  if (e == t->second.end()) return std::nullopt;
  return e->second;
}

size_t StringTable::size(std::string_view table) const {
  auto t = tables_.find(table);
  return t == tables_.end() ? 0 : t->second.size();
}

std::string StringTable::Format(std::string_view p, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(p.size() + 16);
  for (size_t i = 0; i < p.size();) {
    const char c = p[i];
    // Doubled braces are tested before placeholders, so "{{0}}" gives "{0}" whatever the
    // arguments.
    if ((c == '{' || c == '}') && i + 1 < p.size() && p[i + 1] == c) {
      out += c;
      i += 2;
      continue;
    }
    if (c == '{') {
      size_t j = i + 1;
      size_t index = 0;
      bool digits = false;
      // At most six digits are read, so index cannot overflow; a seventh leaves no '}' at j and
      // the text stays literal.
      while (j < p.size() && p[j] >= '0' && p[j] <= '9' && j - i <= 6) {
        index = index * 10 + static_cast<size_t>(p[j] - '0');
        digits = true;
        ++j;
      }
      if (digits && j < p.size() && p[j] == '}' && index < args.size()) {
        out += args[index];
        i = j + 1;
        continue;
      }
    }
    // Only this one character is copied, so an unmatched "{5}" comes out unchanged, character by
    // character.
    out += c;
    ++i;
  }
  return out;
}

}  // namespace qv
