#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>

namespace qv {
namespace {
constexpr float kPi = 3.14159265358979f;

// An axis-aligned piece: `pos` in local units (y up), `uv` 0..1 with v down.
ImagePiece RectPiece(float x0, float y0, float x1, float y1, float u0, float vTop, float u1, float vBottom) {
  ImagePiece p;
  p.pos[0] = {x0, y1};
  p.pos[1] = {x1, y1};
  p.pos[2] = {x0, y0};
  p.pos[3] = {x1, y0};
  p.uv[0] = {u0, vTop};
  p.uv[1] = {u1, vTop};
  p.uv[2] = {u0, vBottom};
  p.uv[3] = {u1, vBottom};
  return p;
}

Vec2 UvOf(const Rect& d, Vec2 p) { return {(p.x - d.x) / d.w, 1 - (p.y - d.y) / d.h}; }

float WrapAngle(float a) {
  a = std::fmod(a, 2 * kPi);
  return a < 0 ? a + 2 * kPi : a;
}
}  // namespace

Rect Image::DrawRect(const Rect& rect) const {
  if (!preserveAspect || type == ImageType::Sliced || !sprite.texture || rect.w <= 0 || rect.h <= 0) return rect;
  const Rect src = sprite.sourceRect();
  if (src.w <= 0 || src.h <= 0) return rect;
  const float aspect = src.w / src.h;
  // Centred on the pivot, which is the origin of the local rectangle.
  const float px = -rect.x / rect.w, py = -rect.y / rect.h;
  Rect r = rect;
  if (rect.w / rect.h > aspect) {
    r.w = rect.h * aspect;
    r.x = rect.x + (rect.w - r.w) * px;
  } else {
    r.h = rect.w / aspect;
    r.y = rect.y + (rect.h - r.h) * py;
  }
  return r;
}

std::vector<ImagePiece> Image::BuildPieces(const Rect& rect) const {
  std::vector<ImagePiece> out;
  if (rect.w <= 0 || rect.h <= 0) return out;
  if (type == ImageType::Sliced && sprite.texture) {
    BuildSliced(rect, out);
  } else if (type == ImageType::Filled) {
    BuildFill(DrawRect(rect), out);
  } else {
    const Rect d = DrawRect(rect);
    out.push_back(RectPiece(d.x, d.y, d.xMax(), d.yMax(), 0, 0, 1, 1));
  }
  return out;
}

void Image::BuildFill(const Rect& d, std::vector<ImagePiece>& out) const {
  const float f = std::clamp(fillAmount, 0.f, 1.f);
  if (f <= 0) return;
  if (f >= 1) {
    out.push_back(RectPiece(d.x, d.y, d.xMax(), d.yMax(), 0, 0, 1, 1));
    return;
  }
  switch (fillMethod) {
    case FillMethod::Horizontal: {
      const float w = d.w * f;
      if (fillOrigin == FillOrigin::Right)
        out.push_back(RectPiece(d.xMax() - w, d.y, d.xMax(), d.yMax(), 1 - f, 0, 1, 1));
      else
        out.push_back(RectPiece(d.x, d.y, d.x + w, d.yMax(), 0, 0, f, 1));
      return;
    }
    case FillMethod::Vertical: {
      const float h = d.h * f;
      if (fillOrigin == FillOrigin::Top)
        out.push_back(RectPiece(d.x, d.yMax() - h, d.xMax(), d.yMax(), 0, 0, 1, f));
      else
        out.push_back(RectPiece(d.x, d.y, d.xMax(), d.y + h, 0, 1 - f, 1, 1));
      return;
    }
    case FillMethod::Radial360: break;
  }

  // A sector from the origin's direction, swept on screen clockwise or not, cut by the rectangle.
  const Vec2 c = d.Center();
  const float hw = d.w / 2, hh = d.h / 2;
  static constexpr float kStart[4] = {-kPi / 2, 0, kPi / 2, kPi};  // bottom, right, top, left
  const float a0 = kStart[std::clamp(fillOrigin, 0, 3)];
  const float dir = fillClockwise ? -1.f : 1.f;
  const float sweep = f * 2 * kPi;
  auto edgePoint = [&](float a) {
    const float cs = std::cos(a), sn = std::sin(a);
    const float tx = std::fabs(cs) > 1e-6f ? hw / std::fabs(cs) : 1e30f;
    const float ty = std::fabs(sn) > 1e-6f ? hh / std::fabs(sn) : 1e30f;
    const float t = std::min(tx, ty);
    return Vec2{c.x + cs * t, c.y + sn * t};
  };
  struct Stop {
    float offset;
    Vec2 p;
  };
  Stop stops[6];
  int n = 0;
  stops[n++] = {0, edgePoint(a0)};
  const Vec2 corners[4] = {{d.xMax(), d.yMax()}, {d.x, d.yMax()}, {d.x, d.y}, {d.xMax(), d.y}};
  Stop inner[4];
  int m = 0;
  for (const Vec2& k : corners) {
    const float off = WrapAngle(dir * (std::atan2(k.y - c.y, k.x - c.x) - a0));
    if (off > 1e-6f && off < sweep) inner[m++] = {off, k};
  }
  // At most four corners: an insertion sort (std::sort on this tiny array trips GCC 12's bounds warning).
  for (int i = 1; i < m; ++i)
    for (int j = i; j > 0 && inner[j].offset < inner[j - 1].offset; --j) std::swap(inner[j], inner[j - 1]);
  for (int i = 0; i < m; ++i) stops[n++] = inner[i];
  stops[n++] = {sweep, edgePoint(a0 + dir * sweep)};
  for (int i = 0; i + 1 < n; ++i) {
    ImagePiece p;
    p.axisAligned = false;
    p.pos[0] = c;
    p.pos[1] = stops[i].p;
    p.pos[2] = stops[i + 1].p;
    p.pos[3] = stops[i + 1].p;
    for (int k = 0; k < 4; ++k) p.uv[k] = UvOf(d, p.pos[k]);
    out.push_back(p);
  }
}

void Image::BuildSliced(const Rect& d, std::vector<ImagePiece>& out) const {
  const Rect src = sprite.sourceRect();
  if (src.w <= 0 || src.h <= 0) return;
  const float mul = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1;
  float l = border.left / mul, r = border.right / mul, b = border.bottom / mul, t = border.top / mul;
  // Borders wider than the rectangle shrink together, as a button squeezed too small would.
  if (l + r > d.w && l + r > 0) {
    const float k = d.w / (l + r);
    l *= k;
    r *= k;
  }
  if (b + t > d.h && b + t > 0) {
    const float k = d.h / (b + t);
    b *= k;
    t *= k;
  }
  const float xs[4] = {d.x, d.x + l, d.xMax() - r, d.xMax()};
  const float ys[4] = {d.y, d.y + b, d.yMax() - t, d.yMax()};
  const float us[4] = {0, border.left / src.w, 1 - border.right / src.w, 1};
  const float vs[4] = {1, 1 - border.bottom / src.h, border.top / src.h, 0};  // v runs down
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      if (i == 1 && j == 1 && !fillCenter) continue;
      if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
      out.push_back(RectPiece(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j + 1], us[i + 1], vs[j]));
    }
  }
}

void Image::Emit(DrawList& list, const UiVisit& v) {
  const Rect& rect = v.rect;
  const Texture* texture = sprite.texture.get();
  if (texture && material == UiMaterial::GrayScale) {
    if (const Texture* gray = texture->Grayscale()) texture = gray;
  }
  // Simple images are the common case: one quad, no piece list.
  if (type == ImageType::Simple || (type == ImageType::Sliced && !sprite.texture)) {
    DrawItem item = MakeItem(v);
    item.texture = texture;
    item.src = sprite.sourceRect();
    item.quad = DrawItem::WorldQuad(v.toScreen, DrawRect(rect));
    list.Add(item);
    return;
  }
  const std::vector<ImagePiece> pieces = BuildPieces(rect);
  const Rect src = sprite.sourceRect();
  for (const ImagePiece& p : pieces) {
    DrawItem item = MakeItem(v);
    item.texture = texture;
    if (p.axisAligned) {
      const Rect local{p.pos[2].x, p.pos[2].y, p.pos[1].x - p.pos[2].x, p.pos[1].y - p.pos[2].y};
      item.quad = DrawItem::WorldQuad(v.toScreen, local);
      item.src = {src.x + p.uv[0].x * src.w, src.y + p.uv[0].y * src.h, (p.uv[3].x - p.uv[0].x) * src.w,
                  (p.uv[3].y - p.uv[0].y) * src.h};
    } else {
      item.freeCorners = true;
      item.src = src;
      for (int k = 0; k < 4; ++k) {
        item.corners[k] = v.toScreen.Apply(p.pos[k]);
        item.uvs[k] = p.uv[k];
      }
    }
    list.Add(item);
  }
}

}  // namespace qv
