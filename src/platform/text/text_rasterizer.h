// Draws a laid-out text into one bitmap from the font library's cached runs.
#pragma once

#include "platform/text/text_image.h"
#include "platform/text/text_layout.h"

namespace qv {

class TextRasterizer {
 public:
  // The bitmap's origin is the layout's top-left; it may reach past the layout's size where glyphs
  // overhang. Empty when there is nothing to draw.
  static TextImage Render(const TextLayout& layout);
  // Straight-alpha "over" of `src` (white glyphs tinted by `tint`, or colour glyphs faded by its alpha).
  static void Blit(TextImage& dst, const TextImage& src, int x, int y, Color tint, bool colorGlyphs);
};

}  // namespace qv
