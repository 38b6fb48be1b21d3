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
}  // namespace

DrawListPainter::DrawListPainter(SDL_Renderer* renderer) : renderer_(renderer) {}

DrawListPainter::~DrawListPainter() {
  for (auto& [id, u] : uploaded_) SDL_DestroyTexture(u.texture);
}

SDL_Texture* DrawListPainter::Upload(const Texture& tex) {
  Uploaded& u = uploaded_[tex.id()];
  u.lastUsed = paintCount_;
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
    if (!bounds.Overlaps(screen)) continue;

    SDL_Texture* tex = nullptr;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (item.texture) {
      if (!item.texture->surface() || item.texture->width() <= 0 || item.texture->height() <= 0) continue;
      tex = Upload(*item.texture);
      if (!tex) continue;
      const float tw = static_cast<float>(item.texture->width()), th = static_cast<float>(item.texture->height());
      const Rect s = (item.src.w > 0 && item.src.h > 0) ? item.src : Rect{0, 0, tw, th};
      u0 = s.x / tw;
      v0 = s.y / th;
      u1 = s.xMax() / tw;
      v1 = s.yMax() / th;
    }
    if (tex != batchTexture_ || !SameRect(item.clip, batchClip_)) {
      Flush();
      batchTexture_ = tex;
      batchClip_ = item.clip;
    }

    const SDL_Color c{ToByte(item.color.r), ToByte(item.color.g), ToByte(item.color.b), ToByte(item.color.a)};
    const int base = static_cast<int>(vertices_.size());
    if (item.freeCorners) {
      for (int k = 0; k < 4; ++k) {
        const Vec2 uv = item.uvs[k];
        vertices_.push_back({{pos[k].x, pos[k].y}, c, {u0 + uv.x * (u1 - u0), v0 + uv.y * (v1 - v0)}});
      }
    } else {
      vertices_.push_back({{pos[0].x, pos[0].y}, c, {u0, v0}});
      vertices_.push_back({{pos[1].x, pos[1].y}, c, {u1, v0}});
      vertices_.push_back({{pos[2].x, pos[2].y}, c, {u0, v1}});
      vertices_.push_back({{pos[3].x, pos[3].y}, c, {u1, v1}});
    }
    for (int i : {0, 1, 2, 1, 3, 2}) indices_.push_back(base + i);
  }
  Flush();
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (paintCount_ % 60 == 0) DropUnused();
}

}  // namespace qv
