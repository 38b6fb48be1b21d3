// Rectangular area: size and offset in the object's local units.
#pragma once

#include "platform/physics/collider2d.h"

namespace qv {

class BoxCollider2D : public Collider2D {
 public:
  BoxCollider2D() = default;
  explicit BoxCollider2D(Vec2 size, Vec2 offset = {}) : size_(size), offset_(offset) {}

  Vec2 size() const { return size_; }
  void SetSize(Vec2 s);
  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 o);
  // The box in local units, centred on the offset.
  Rect localRect() const { return {offset_.x - size_.x / 2, offset_.y - size_.y / 2, size_.x, size_.y}; }

 protected:
  Rect WorldArea() const override;

 private:
  Vec2 size_{1, 1};
  Vec2 offset_{0, 0};
};

}  // namespace qv
