#include "platform/physics/box_collider2d.h"

#include <cmath>

#include "platform/core/game_object.h"

namespace qv {

void BoxCollider2D::SetSize(Vec2 s) {
  s = {std::fabs(s.x), std::fabs(s.y)};
  if (s == size_) return;
  size_ = s;
  ShapeChanged();
}

void BoxCollider2D::SetOffset(Vec2 o) {
  if (o == offset_) return;
  offset_ = o;
  ShapeChanged();
}

Rect BoxCollider2D::WorldArea() const { return gameObject()->localToWorld().ApplyRect(localRect()); }

}  // namespace qv
