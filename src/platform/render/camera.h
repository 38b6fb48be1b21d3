// Orthographic camera: `orthographicSize` is half the visible height in world units.
#pragma once

#include "platform/core/math.h"

namespace qv {

class Camera {
 public:
  Vec2 position{0, 0};
  float orthographicSize = 5.f;
  Color background = Color::FromRGBA(0x1e2a3aff);

  // World units per screen pixel for a screen of the given height.
  float UnitsPerPixel(int screenH) const { return 2.f * orthographicSize / static_cast<float>(screenH); }
  float halfWidth(int screenW, int screenH) const {
    return orthographicSize * static_cast<float>(screenW) / static_cast<float>(screenH);
  }
  // Screen pixels have their origin at the top left, y down; world y points up.
  Vec2 ScreenToWorld(Vec2 px, int screenW, int screenH) const {
    const float u = UnitsPerPixel(screenH);
    return {position.x + (px.x - screenW * 0.5f) * u, position.y - (px.y - screenH * 0.5f) * u};
  }
  Vec2 WorldToScreen(Vec2 w, int screenW, int screenH) const {
    const float u = UnitsPerPixel(screenH);
    return {(w.x - position.x) / u + screenW * 0.5f, screenH * 0.5f - (w.y - position.y) / u};
  }
  // The same mapping as a transform, so a whole quad moves to the screen in one product.
  Affine2D WorldToScreenMatrix(int screenW, int screenH) const {
    const float k = 1.f / UnitsPerPixel(screenH);
    return {k, 0, 0, -k, screenW * 0.5f - position.x * k, screenH * 0.5f + position.y * k};
  }
  // Pixel bounding box of a rectangle given in some object's local units.
  Rect LocalRectToScreen(const Affine2D& localToWorld, const Rect& local, int screenW, int screenH) const {
    return (WorldToScreenMatrix(screenW, screenH) * localToWorld).ApplyRect(local);
  }
};

}  // namespace qv
