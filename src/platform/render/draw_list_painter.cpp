/*
 * Turns the visible items of a draw list into screen-pixel corners with texture coordinates and
 * hands them to SDL in batches. Paint walks the list in its given order, uploading textures as
 * needed and adding vertices and indices to a shared batch. Flush sends that batch whenever the
 * texture or clip changes, and once more at the end. GPU copies stay cached by texture id until
 * long unused. With SDL's software renderer, corners are rounded and large textured quads are
 * split.
 */
#include "platform/render/draw_list_painter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/texture.h"

namespace qv {
namespace {
// Textures not drawn for this many paints are released from the GPU.
constexpr uint64_t kEvictAfterPaints = 300;

Uint8 ToByte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

bool SameRect(const Rect& a, const Rect& b) { return a == b; }

// SDL's software triangle filler overflows (and crashes) once a textured triangle's pixel area times
// the texture's size nears 2^31, as a full-screen background does. Big quads are cut into pieces
// that stay well below it; affine quads cut exactly.
int SoftwarePieces(const Rect& bounds, const Texture& tex) {
  constexpr double kMaxLoad = static_cast<double>(1 << 27);
  // Example: 1920x1080 pixels with a 2048-pixel texture give about 4.2e9, 31.6 times the limit;
  // the root, 5.6, rounds up to 6 pieces per side, so each of the 36 stays below the limit.
  const double load = static_cast<double>(bounds.w) * bounds.h * std::max(tex.width(), tex.height());
  if (!(load > kMaxLoad)) return 1;
  return std::min(64, static_cast<int>(std::ceil(std::sqrt(load / kMaxLoad))));
}

// A point of the quad with corners top left, top right, bottom left, bottom right; exact at the corners.
Vec2 Bilerp(const Vec2 c[4], float s, float t) {
  const auto mix = [](Vec2 a, Vec2 b, float k) { return Vec2{a.x * (1 - k) + b.x * k, a.y * (1 - k) + b.y * k}; };
  return mix(mix(c[0], c[1], s), mix(c[2], c[3], s), t);
}
}  // namespace

DrawListPainter::DrawListPainter(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_RendererInfo info{};
  software_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

DrawListPainter::~DrawListPainter() {
  // SDL frees a renderer's textures together with it, so the painter has to go before the
  // renderer, which it doesn't own.
  for (auto& [id, u] : uploaded_) SDL_DestroyTexture(u.texture);
}

SDL_Texture* DrawListPainter::Upload(const Texture& tex) {
  Uploaded& u = uploaded_[tex.id()];
  u.lastUsed = paintCount_;
  // A different version makes the copy stale, and it is rebuilt below. A failed upload leaves the
  // texture null, so the next paint that needs it tries again.
  if (u.texture && u.version == tex.version()) return u.texture;
  if (u.texture) SDL_DestroyTexture(u.texture);
  u.texture = SDL_CreateTextureFromSurface(renderer_, tex.surface());
  u.version = tex.version();
  if (!u.texture) {
    log::Errorf("DrawListPainter:Upload => cannot upload '{}': {}", tex.name(), SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(u.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(u.texture, SDL_ScaleModeLinear);
  return u.texture;
}

void DrawListPainter::Flush() {
  if (indices_.empty()) return;
  // A clip lacking width or height means no clipping. It is set for each batch because the
  // renderer keeps the previous one.
  if (batchClip_.w > 0 && batchClip_.h > 0) {
    const SDL_Rect r{static_cast<int>(std::floor(batchClip_.x)), static_cast<int>(std::floor(batchClip_.y)),
                     static_cast<int>(std::ceil(batchClip_.w)), static_cast<int>(std::ceil(batchClip_.h))};
    SDL_RenderSetClipRect(renderer_, &r);
  } else {
    SDL_RenderSetClipRect(renderer_, nullptr);
  }
  if (SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(), static_cast<int>(vertices_.size()),
                         indices_.data(), static_cast<int>(indices_.size())) != 0) {
    log::Errorf("DrawListPainter:Paint => draw failed: {}", SDL_GetError());
  }
  vertices_.clear();
  indices_.clear();
}

void DrawListPainter::DropUnused() {
  for (auto it = uploaded_.begin(); it != uploaded_.end();) {
    // Paint checks only every 60th time: a texture last used in paint 10 survives the check at 300
    // (290 paints old) and goes at 360 (350).
    if (paintCount_ - it->second.lastUsed > kEvictAfterPaints) {
      SDL_DestroyTexture(it->second.texture);
      it = uploaded_.erase(it);
    } else {
      ++it;
    }
  }
}

void DrawListPainter::Paint(const DrawList& list, const Camera& camera, int width, int height) {
  ++paintCount_;
  const Color bg = camera.background;
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, ToByte(bg.r), ToByte(bg.g), ToByte(bg.b), ToByte(bg.a));
  SDL_RenderClear(renderer_);
  // Plain (untextured) quads blend with the draw blend mode.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

  const Affine2D worldToScreen = camera.WorldToScreenMatrix(width, height);
  const Rect screen{0, 0, static_cast<float>(width), static_cast<float>(height)};
  vertices_.clear();
  indices_.clear();
  batchTexture_ = nullptr;
  batchClip_ = {};

  for (const DrawItem& item : list.items()) {
    if (item.color.a <= 0) continue;
    const Affine2D m = item.space == DrawSpace::World ? worldToScreen * item.quad : item.quad;
    Vec2 pos[4];
    if (item.freeCorners) {
      const Affine2D toPx = item.space == DrawSpace::World ? worldToScreen : Affine2D{};
      for (int k = 0; k < 4; ++k) pos[k] = toPx.Apply(item.corners[k]);
    } else {
      pos[0] = m.Apply({0, 0});
      pos[1] = m.Apply({1, 0});
      pos[2] = m.Apply({0, 1});
      pos[3] = m.Apply({1, 1});
    }
    float bx0 = pos[0].x, bx1 = pos[0].x, by0 = pos[0].y, by1 = pos[0].y;
    for (const Vec2& q : pos) {
      bx0 = std::min(bx0, q.x); bx1 = std::max(bx1, q.x);
      by0 = std::min(by0, q.y); by1 = std::max(by1, q.y);
    }
    const Rect bounds{bx0, by0, bx1 - bx0, by1 - by0};
    // Testing before Upload means an item off screen neither uploads its texture nor renews
    // lastUsed.
    if (!bounds.Overlaps(screen)) continue;

    SDL_Texture* tex = nullptr;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (item.texture) {
      if (!item.texture->surface() || item.texture->width() <= 0 || item.texture->height() <= 0) continue;
      tex = Upload(*item.texture);
      if (!tex) continue;
      const float tw = static_cast<float>(item.texture->width()), th = static_cast<float>(item.texture->height());
      const Rect s = (item.src.w > 0 && item.src.h > 0) ? item.src : Rect{0, 0, tw, th};
      // Example: a 64x32 src at (64, 0) in a 256x128 texture gives u 0.25 to 0.5 and v 0 to 0.25.
      u0 = s.x / tw;
      v0 = s.y / th;
      u1 = s.xMax() / tw;
      v1 = s.yMax() / th;
    }
    // Only neighbours in the list may merge, because painting order decides what covers what:
    // textures A, A, B, A take three draws. Flush comes before the assignments, as it draws with
    // the old texture and clip.
    if (tex != batchTexture_ || !SameRect(item.clip, batchClip_)) {
      Flush();
      batchTexture_ = tex;
      batchClip_ = item.clip;
    }

    const SDL_Color c{ToByte(item.color.r), ToByte(item.color.g), ToByte(item.color.b), ToByte(item.color.a)};
    // Corners top left, top right, bottom left, bottom right, with their texture coordinates.
    Vec2 uv[4] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
    if (item.freeCorners)
      for (int k = 0; k < 4; ++k) uv[k] = {u0 + item.uvs[k].x * (u1 - u0), v0 + item.uvs[k].y * (v1 - v0)};
    const int pieces = (software_ && item.texture) ? SoftwarePieces(bounds, *item.texture) : 1;
    for (int j = 0; j < pieces; ++j) {
      for (int i = 0; i < pieces; ++i) {
        // The right edge of one piece and the left edge of the next come from the same division,
        // so neighbours share identical corners and no gap opens between them.
        const float s0 = static_cast<float>(i) / pieces, s1 = static_cast<float>(i + 1) / pieces;
        const float t0 = static_cast<float>(j) / pieces, t1 = static_cast<float>(j + 1) / pieces;
        const int base = static_cast<int>(vertices_.size());
        for (const auto& [s, t] : {std::pair{s0, t0}, std::pair{s1, t0}, std::pair{s0, t1}, std::pair{s1, t1}}) {
          Vec2 p = Bilerp(pos, s, t);
          const Vec2 q = Bilerp(uv, s, t);
          // The software filler drops the fraction of a position, so an edge a hair short of a pixel
          // row loses the whole row; rounding covers the pixels whose centres are inside.
          if (software_) p = {std::round(p.x), std::round(p.y)};
          vertices_.push_back({{p.x, p.y}, c, {q.x, q.y}});
        }
        // The two triangles share the diagonal from top right to bottom left. Repeating top right
        // as bottom right leaves the second without area, so a single triangle is drawn.
        for (int k : {0, 1, 2, 1, 3, 2}) indices_.push_back(base + k);
      }
    }
  }
  // No later item follows to trigger the last batch, and it must be drawn before DropUnused may
  // destroy textures.
  Flush();
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (paintCount_ % 60 == 0) DropUnused();
}

}  // namespace qv
