// Draws a sprite with its object's world transform, tint, sorting layer and order.
#pragma once

#include <optional>
#include <string>

#include "platform/core/math.h"
#include "platform/render/draw_source.h"
#include "platform/render/sprite.h"

namespace qv {

class SpriteRenderer : public DrawComponent {
 public:
  SpriteRenderer() = default;
  explicit SpriteRenderer(Sprite s) : sprite(std::move(s)) {}

  // What and how to draw
  Sprite sprite;
  Color color = Color::White();                // tint and alpha
  std::string sortingLayerName = "Default";    // a name of SortingLayers; unknown names draw in the first
  int sortingOrder = 0;
  bool flipX = false;
  bool flipY = false;
  std::optional<Vec2> size;                    // draw size in world units; none: the sprite's own size

  // Geometry
  Vec2 drawSize() const { return size ? *size : sprite.sizeUnits(); }
  // The drawn rectangle in the object's local units, placed by the sprite's pivot.
  Rect localRect() const;
  // Axis-aligned box of the drawn quad in world units.
  Rect worldBounds() const;
  SortKey sortKey() const;

  // DrawSource
  void CollectDrawItems(DrawList& list) override;
  std::optional<Rect> ScreenRect() const override;
};

}  // namespace qv
