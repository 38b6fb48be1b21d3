// Lays out rich text: font fallback per character, word wrap, alignment, line spacing, auto-size.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/text/font_library.h"

namespace qv {

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};
// 0 (left/top), 0.5, 1 (right/bottom)
float HorizontalFactor(TextAnchor a);
float VerticalFactor(TextAnchor a);

struct TextSettings {
  float fontSize = 36;       // pixels per em
  bool bold = false;
  Color color = Color::White();
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  bool richText = true;
  float lineSpacing = 1.f;   // multiple of the line height
  bool autoSize = false;     // shrink (or grow) between the sizes below to fit the box
  float minSize = 10;
  float maxSize = 72;
  std::string locale;        // CJK face hint; empty: the library's default locale
  bool operator==(const TextSettings&) const = default;
};

// A run of text set in one face and colour, placed on its line (x from the line's left edge).
struct PlacedRun {
  FaceKey face;
  const char* script = "Latn";
  std::string text;
  Color color;
  int x = 0;
  int width = 0;
};

struct TextLine {
  int top = 0;        // from the top of the text block
  int ascent = 0;
  int descent = 0;
  int width = 0;      // without trailing spaces
  int x = 0;          // offset of the line inside the block, from the alignment
  std::vector<PlacedRun> runs;
};

struct TextLayout {
  int fontSize = 0;   // the pixel size used (after auto-size)
  int width = 0;      // widest line
  int height = 0;
  bool fits = true;   // within the box it was laid out for
  std::vector<TextLine> lines;
};

class TextLayouter {
 public:
  // Lays `markup` out in a box of `boxWidth` × `boxHeight` pixels (0: unbounded). Wrapping needs a
  // width; auto-size picks the largest whole size between min and max that fits.
  static TextLayout Layout(std::string_view markup, const TextSettings& settings, float boxWidth,
                           float boxHeight);
  // One fixed size, no auto-size.
  static TextLayout LayoutAtSize(std::string_view markup, const TextSettings& settings, int px,
                                 float boxWidth, float boxHeight);
};

}  // namespace qv
