/*
 * Composes a laid-out text into one RGBA bitmap. Render first fetches each run to find its
 * position and grow the canvas, then allocates it transparent and blends the runs in layout order
 * with Blit. Blit clips to the destination and keeps alpha straight, not premultiplied.
 */
#include "platform/text/text_rasterizer.h"

#include <algorithm>
#include <cmath>

namespace qv {

void TextRasterizer::Blit(TextImage& dst, const TextImage& src, int x, int y, Color tint, bool colorGlyphs) {
  // Clips to the destination. At x = -3, x0 is 0 and reading starts at source column 3.
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(dst.width, x + src.width), y1 = std::min(dst.height, y + src.height);
  const float tr = colorGlyphs ? 1.f : std::clamp(tint.r, 0.f, 1.f);
  const float tg = colorGlyphs ? 1.f : std::clamp(tint.g, 0.f, 1.f);
  const float tb = colorGlyphs ? 1.f : std::clamp(tint.b, 0.f, 1.f);
  const float ta = std::clamp(tint.a, 0.f, 1.f);
  for (int py = y0; py < y1; ++py) {
    const uint8_t* s = &src.rgba[(static_cast<size_t>(py - y) * src.width + (x0 - x)) * 4];
    uint8_t* d = &dst.rgba[(static_cast<size_t>(py) * dst.width + x0) * 4];
    for (int px = x0; px < x1; ++px, s += 4, d += 4) {
      const float sa = s[3] / 255.f * ta;
      // Leaves the pixel as it is, and also keeps `oa` above zero for the divisions below.
      if (sa <= 0) continue;
      const float sr = s[0] * tr, sg = s[1] * tg, sb = s[2] * tb;
      const float da = d[3] / 255.f;
      const float oa = sa + da * (1 - sa);
      // Share of the old colour that remains. Over a transparent pixel k is 0 and oa equals sa, so
      // the source colour comes through undarkened.
      const float k = da * (1 - sa);
      d[0] = static_cast<uint8_t>(std::lround((sr * sa + d[0] * k) / oa));
      d[1] = static_cast<uint8_t>(std::lround((sg * sa + d[1] * k) / oa));
      d[2] = static_cast<uint8_t>(std::lround((sb * sa + d[2] * k) / oa));
      d[3] = static_cast<uint8_t>(std::lround(oa * 255.f));
    }
  }
}

TextImage TextRasterizer::Render(const TextLayout& layout) {
  FontLibrary& lib = FontLibrary::Get();
  struct Placed {
    // Points into `layout`, which outlives this list; bitmap pointers are not kept.
    const PlacedRun* run;
    int x, y;
  };
  std::vector<Placed> placed;
  int w = layout.width, h = layout.height;
  for (const TextLine& line : layout.lines)
    for (const PlacedRun& run : line.runs) {
      const TextImage* img = lib.RenderRun(run.face, layout.fontSize, run.script, run.text);
      if (!img || img->empty()) continue;
      const FaceMetrics m = lib.Metrics(run.face, layout.fontSize);
      // Run bitmaps have their baseline at the face's ascent from their top.
      const int x = line.x + run.x;
      // Puts all faces on one baseline: in a line of ascent 30, a face of ascent 22 starts 8
      // pixels lower.
      const int y = line.top + line.ascent - m.ascent;
      placed.push_back({&run, x, y});
      // The canvas grows only right and down; parts left of or above the origin are clipped by
      // Blit.
      w = std::max(w, x + img->width);
      h = std::max(h, y + img->height);
    }
  TextImage out;
  if (placed.empty() || w <= 0 || h <= 0) return out;
  out.width = w;
  out.height = h;
  out.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  // Fetched again: the run cache may have dropped an earlier bitmap while later ones were made.
  for (const Placed& p : placed)
    if (const TextImage* img = lib.RenderRun(p.run->face, layout.fontSize, p.run->script, p.run->text))
      Blit(out, *img, p.x, p.y, p.run->color, p.run->face.slot == FontSlot::Emoji);
  return out;
}

}  // namespace qv
