// Version numbers compared part by part as whole numbers ("1.10" is above "1.9", "1.2.0" equals "1.2").
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace qv {

class AppVersion {
 public:
  // "1.2.3" → {1, 2, 3}; blanks around the text are ignored. Nothing for an empty text, an empty
  // part, a sign, a letter or a part beyond 9 digits.
  static std::optional<std::vector<long>> Parse(std::string_view text);
  // -1, 0 or 1 like a three-way compare, missing parts counting as 0; nothing when either side
  // cannot be read.
  static std::optional<int> Compare(std::string_view a, std::string_view b);
  // True only when both sides read and `server` is strictly above `installed`.
  static bool IsNewer(std::string_view server, std::string_view installed);
};

}  // namespace qv
