#include "platform/physics/box_collider2d.h"

#include <algorithm>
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

Rect BoxCollider2D::WorldArea() const {
  // The bounding box of the transformed corners, worked out inline: every moved area runs this each frame.
  const Affine2D& m = gameObject()->localToWorld();
  const Rect r = localRect();
  const float hw = r.w / 2, hh = r.h / 2;
  const Vec2 c = m.Apply({r.x + hw, r.y + hh});
  const float ex = std::abs(m.a) * hw + std::abs(m.c) * hh;
  const float ey = std::abs(m.b) * hw + std::abs(m.d) * hh;
  return {c.x - ex, c.y - ey, 2 * ex, 2 * ey};
}

}  // namespace qv
