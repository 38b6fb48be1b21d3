/*
 * Turns the locale JSON into a checked list and finds entries in it by code. Load goes through
 * Parse and falls back to the built-in list when the text is absent or yields no entry, so its
 * callers get at least one language. IndexOf compares lower-cased codes, first whole and then by
 * language part, so the order of the list decides between variants of one language.
 */
#include "platform/l10n/locale_list.h"

#include <cctype>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/assets/asset_paths.h"
#include "platform/core/log.h"
#include "platform/core/safe_json.h"

namespace qv {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, which a plain char above 127 can give, hence the
  // unsigned cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "zh-Hans" -> "zh", "pt_BR" -> "pt"
std::string LanguageOf(std::string_view code) {
  const size_t cut = code.find_first_of("-_");
  // Without a separator cut is npos and substr keeps the whole code.
  return Lower(code.substr(0, cut));
}

// Codes become file names: letters, digits and '-' only.
bool ValidCode(const std::string& code) {
  if (code.empty() || code.size() > 16) return false;
  for (char c : code)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  return true;
}

}  // namespace

// Each name is what the language calls itself ("한국어", not "한국인", a Korean person; "Filipino", not
// "Pilipinas", the country), so readers find their language under its own word.
const std::vector<LocaleInfo>& LocaleList::BuiltIn() {
  static const std::vector<LocaleInfo> list{
      {"en", "English"},       {"fr", "Français"},   {"id", "Indonesia"},  {"pl", "Polski"},
      {"ru", "Русский"},       {"es", "Español"},    {"vi", "Tiếng Việt"}, {"pt", "Português"},
      {"it", "Italiano"},      {"nl", "Nederlands"}, {"ja", "日本語"},     {"fil", "Filipino"},
      {"ko", "한국어"},        {"th", "ไทย"},     {"zh-Hans", "中文"},
  };
  return list;
}

std::vector<LocaleInfo> LocaleList::Parse(std::string_view text, std::string_view source) {
  const nlohmann::json doc = SafeJson::Parse(text, source);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("locales") || !doc["locales"].is_array()) {
    log::Errorf("LocaleList:Parse => '{}' is not a locale list", source);
    return {};
  }
  std::vector<LocaleInfo> out;
  std::set<std::string> seen;
  for (const auto& item : doc["locales"]) {
    // The object test must come first because value() throws on other JSON types. A missing key
    // yields null, which fails is_string and skips just this entry.
    if (!item.is_object() || !item.value("code", nlohmann::json()).is_string() ||
        !item.value("name", nlohmann::json()).is_string()) {
      log::Warnf("LocaleList:Parse => '{}': skipped an entry without code and name", source);
      continue;
    }
    LocaleInfo info{item["code"].get<std::string>(), item["name"].get<std::string>()};
    // The first entry with a code wins. An invalid code never reaches the set, and the set
    // compares case, so "en" and "EN" would both be kept.
    if (!ValidCode(info.code) || !seen.insert(info.code).second) {
      log::Warnf("LocaleList:Parse => '{}': skipped locale code '{}'", source, info.code);
      continue;
    }
    out.push_back(std::move(info));
  }
  if (out.empty()) log::Errorf("LocaleList:Parse => '{}' lists no locale", source);
  return out;
}

std::vector<LocaleInfo> LocaleList::Load() {
  if (auto text = Assets::LoadText("Localization/locales")) {
    auto list = Parse(*text, "Localization/locales.json");
    if (!list.empty()) return list;
  }
  log::Warn("LocaleList:Load => using the built-in list of languages");
  return BuiltIn();
}

int LocaleList::IndexOf(const std::vector<LocaleInfo>& list, std::string_view code) {
  if (code.empty()) return -1;
  const std::string wanted = Lower(code);
  for (size_t i = 0; i < list.size(); ++i)
    if (Lower(list[i].code) == wanted) return static_cast<int>(i);
  // "pt_BR" fails the whole-code pass even against "pt-BR", since the separators differ; here both
  // reduce to "pt". Likewise "zh-TW" finds "zh-Hans" in the built-in list. The "tl" retry below
  // ends after one step because "fil" has another language part.
  const std::string lang = LanguageOf(code);
  for (size_t i = 0; i < list.size(); ++i)
    if (LanguageOf(list[i].code) == lang) return static_cast<int>(i);
  // Tagalog is how many systems name Filipino.
  if (lang == "tl") return IndexOf(list, "fil");
  return -1;
}

}  // namespace qv
