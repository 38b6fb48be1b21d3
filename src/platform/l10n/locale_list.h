// The languages the game offers, in the order the language popup lists them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct LocaleInfo {
  std::string code;  // table file name under Localization/ ("en", "zh-Hans")
  std::string name;  // the language's own name, as the popup shows it
  bool operator==(const LocaleInfo&) const = default;
};

class LocaleList {
 public:
  // The fifteen languages the game ships with, in popup order.
  static const std::vector<LocaleInfo>& BuiltIn();

  // Reads the list from JSON text: {"locales": [{"code": "en", "name": "English"}, ...]}.
  // Empty (with a log line naming `source`) when the text is malformed or lists nothing usable.
  static std::vector<LocaleInfo> Parse(std::string_view text, std::string_view source);

  // The list under Resources/Localization/locales.json; the built-in list when it is missing or bad.
  static std::vector<LocaleInfo> Load();

  // Index of `code` in `list` (exact match first, then by language: "fr-CA" finds "fr"), or -1.
  static int IndexOf(const std::vector<LocaleInfo>& list, std::string_view code);
};

}  // namespace qv
