// Random short identifiers: the player id's tail and the daily-bonus record's id.
#pragma once

#include <optional>
#include <string>

namespace qv {

class ShortId {
 public:
  static constexpr int kMinLength = 8;

  // `length` none: drawn from 8..13. A length below 8 is refused: a log line and none.
  // Letters leave out "i", "O" and "Z" so ids read back without doubt. Safe from any thread.
  static std::optional<std::string> MakeShortId(bool useDigits, bool useSpecialCharacters,
                                                std::optional<int> length = {});
};

}  // namespace qv
