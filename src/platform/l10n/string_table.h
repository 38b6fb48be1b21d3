// One locale's texts: named tables ("Texts") of entries, read from Localization/<locale>.json.
//
// File shape: {"Texts": {"popup_win_title_": "Level {0}", ...}, <other table>: {...}}
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class StringTable {
 public:
  // Reads a locale file's text; none (with a log line naming `source`) when it is malformed.
  // Entries whose value is not text are skipped with a log line; the rest of the table is kept.
  static std::optional<StringTable> Parse(std::string_view text, std::string_view source);

  // The entry's pattern, or none when the table or the entry does not exist.
  std::optional<std::string> Find(std::string_view table, std::string_view key) const;
  bool HasTable(std::string_view table) const { return tables_.count(std::string(table)) > 0; }
  size_t size(std::string_view table) const;

  // Fills positional arguments: "{0}" is args[0]; "{{" and "}}" are literal braces. A placeholder
  // without its argument stays as written, so a missing number is visible rather than silent.
  static std::string Format(std::string_view pattern, const std::vector<std::string>& args);

 private:
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> tables_;
};

}  // namespace qv
