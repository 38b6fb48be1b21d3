// Rich-text mark-up: <color=#rrggbb>, <color=#rrggbbaa>, <color=name> … </color>, nestable.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace qv {

// A piece of text in one colour. `tagged` tells whether the colour came from a tag (else it is the base).
struct TextSpan {
  std::string text;
  Color color;
  bool tagged = false;
  bool operator==(const TextSpan&) const = default;
};

class RichText {
 public:
  // Splits `markup` into spans. Tags that are not well-formed colour tags, and closing tags with
  // nothing open, stay in the text as written. With `rich` off the whole text is one span.
  static std::vector<TextSpan> Parse(std::string_view markup, Color base, bool rich = true);
  // The text without its tags (what Parse would show).
  static std::string Strip(std::string_view markup);
  // "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" or a colour name, optionally quoted.
  static std::optional<Color> ParseColor(std::string_view value);
};

}  // namespace qv
