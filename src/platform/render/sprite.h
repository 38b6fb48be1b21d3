// A picture to draw: a texture (or a whole sheet) and the pixel rectangle of it to show.
#pragma once

#include <memory>

#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace qv {

struct Sprite {
  std::shared_ptr<Texture> texture;  // none: a plain quad in the renderer's colour
  Rect rect;                         // pixels in the texture, origin top left; empty: the whole texture
  float pixelsPerUnit = 100;
  Vec2 pivot{0.5f, 0.5f};            // normalised, from the bottom left of the picture

  static Sprite Whole(std::shared_ptr<Texture> tex, float ppu = 100) {
    Sprite s;
    s.texture = std::move(tex);
    s.pixelsPerUnit = ppu;
    return s;
  }
  // One cell of a sheet.
  static Sprite Sub(std::shared_ptr<Texture> tex, Rect pixels, float ppu = 100) {
    Sprite s = Whole(std::move(tex), ppu);
    s.rect = pixels;
    return s;
  }

  // The source rectangle actually used, in texture pixels.
  Rect sourceRect() const {
    if (rect.w > 0 && rect.h > 0) return rect;
    if (texture) return {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    return rect;
  }
  // Natural size in world units.
  Vec2 sizeUnits() const {
    const Rect r = sourceRect();
    const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    return {r.w / ppu, r.h / ppu};
  }
};

}  // namespace qv
