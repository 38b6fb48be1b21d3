/*
 * Turns anchors, pivot, anchored position and size delta into rectangles, and keeps a game
 * object's local position in step with them. RectLayout does the arithmetic without objects;
 * RectTransform feeds it the parent's rectangle, found by walking up to a root canvas, and writes
 * the pivot position to the object. The position written last is remembered in written_, so a move
 * made by other code is read back as a change of the anchored position. Screen queries use the
 * rectangle and mapping stored by the last layout pass, while rect() works from the present layout
 * values.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/ui/canvas.h"

namespace qv {

// RectLayout

Vec2 RectLayout::Size(Vec2 parentSize) const {
  // The size delta is added to the span between the anchors: anchors 0 and 1 in a parent 300 wide
  // with a delta of -20 give 280.
  return {(anchorMax.x - anchorMin.x) * parentSize.x + sizeDelta.x,
          (anchorMax.y - anchorMin.y) * parentSize.y + sizeDelta.y};
}

Vec2 RectLayout::PivotPosition(const Rect& p) const {
  // The reference point between the anchors, weighted by the pivot, then the anchored offset.
  const float ax0 = p.x + anchorMin.x * p.w, ax1 = p.x + anchorMax.x * p.w;
  const float ay0 = p.y + anchorMin.y * p.h, ay1 = p.y + anchorMax.y * p.h;
  return {Lerp(ax0, ax1, pivot.x) + anchoredPosition.x, Lerp(ay0, ay1, pivot.y) + anchoredPosition.y};
}

Rect RectLayout::LocalRect(Vec2 parentSize) const {
  const Vec2 s = Size(parentSize);
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Rect RectLayout::RectInParent(const Rect& parentRect) const {
  const Rect r = LocalRect({parentRect.w, parentRect.h});
  const Vec2 p = PivotPosition(parentRect);
  return {p.x + r.x, p.y + r.y, r.w, r.h};
}

void RectLayout::SetOffsetMin(Vec2 v) {
  const Vec2 d = v - offsetMin();
  // Moves only the lower-left corner. With size 100, pivot 0.5 and position 0, going from -50 to
  // -30 gives size 80 and position 10, so the far edge stays at 50.
  sizeDelta = sizeDelta - d;
  anchoredPosition = anchoredPosition + Vec2{d.x * (1 - pivot.x), d.y * (1 - pivot.y)};
}

void RectLayout::SetOffsetMax(Vec2 v) {
  const Vec2 d = v - offsetMax();
  sizeDelta = sizeDelta + d;
  anchoredPosition = anchoredPosition + Vec2{d.x * pivot.x, d.y * pivot.y};
}

// RectTransform

RectTransform* RectTransform::Create(std::string name, GameObject* parent, const RectLayout& layout) {
  GameObject* go = GameObject::Create(std::move(name), parent);
  return go->AddComponent<RectTransform>(layout);
}

RectLayout RectTransform::Current() const {
  RectLayout l = layout_;
  // Without a written position there is nothing to compare with, so the stored anchored position
  // stands as it is.
  if (written_ && gameObject())
    l.anchoredPosition = l.anchoredPosition + (gameObject()->localPosition().xy() - *written_);
  return l;
}

Vec2 RectTransform::anchoredPosition() const { return Current().anchoredPosition; }

void RectTransform::SetLayout(const RectLayout& l) {
  layout_ = l;
  // Forgetting the old position keeps an earlier outside move from being added to the new layout.
  written_.reset();
  ApplyLayout(parentRect());
}

void RectTransform::SetPivot(Vec2 v) {
  layout_ = Current();
  layout_.pivot = v;
  ApplyLayout(parentRect());
}

void RectTransform::SetAnchoredPosition(Vec2 v) {
  layout_ = Current();
  layout_.anchoredPosition = v;
  ApplyLayout(parentRect());
}

void RectTransform::SetOffsetMin(Vec2 v) {
  layout_ = Current();
  layout_.SetOffsetMin(v);
  ApplyLayout(parentRect());
}

void RectTransform::SetOffsetMax(Vec2 v) {
  layout_ = Current();
  layout_.SetOffsetMax(v);
  ApplyLayout(parentRect());
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  // Changes only the stored size; the object's position and localRect_ follow at the next
  // ApplyLayout or PlaceInParent.
  const Rect p = parentRect();
  if (axis == 0)
    layout_.sizeDelta.x = size - (layout_.anchorMax.x - layout_.anchorMin.x) * p.w;
  else
    layout_.sizeDelta.y = size - (layout_.anchorMax.y - layout_.anchorMin.y) * p.h;
}

void RectTransform::Stretch(Vec2 insetMin, Vec2 insetMax) {
  layout_.anchorMin = {0, 0};
  layout_.anchorMax = {1, 1};
  layout_.sizeDelta = {0, 0};
  layout_.anchoredPosition = {0, 0};
  layout_.SetOffsetMin(insetMin);
  // The inset is negated because offsetMax points outwards from the upper-right anchor, so a
  // positive inset has to pull the corner in.
  layout_.SetOffsetMax({-insetMax.x, -insetMax.y});
  written_.reset();
  ApplyLayout(parentRect());
}

Rect RectTransform::parentRect() const {
  GameObject* p = gameObject() ? gameObject()->parent() : nullptr;
  if (!p) return {};
  if (auto* rt = p->GetComponent<RectTransform>()) return rt->rect();
  if (auto* c = p->GetComponent<Canvas>(); c && c->isRootCanvas()) return c->canvasRect();
  return {};
}

Rect RectTransform::rect() const {
  if (gameObject())
    if (auto* c = gameObject()->GetComponent<Canvas>(); c && c->isRootCanvas()) return c->canvasRect();
  const Rect p = parentRect();
  return layout_.LocalRect({p.w, p.h});
}

void RectTransform::ApplyLayout(const Rect& parent) {
  GameObject* go = gameObject();
  if (!go) return;
  if (auto* c = go->GetComponent<Canvas>(); c && c->isRootCanvas()) {
    // A root canvas is placed by the screen, not by a parent.
    localRect_ = c->canvasRect();
    return;
  }
  PlaceInParent(parent);
}

void RectTransform::PlaceInParent(const Rect& parent) {
  GameObject* go = gameObject();
  if (!go) return;
  // Outside moves must be folded into the layout before written_ is replaced below, or they would
  // be lost.
  layout_ = Current();
  const Vec2 pos = layout_.PivotPosition(parent);
  const Vec3 now = go->localPosition();
  // Depth is left to whoever set it, and an unchanged position is not written again.
  if (now.x != pos.x || now.y != pos.y) go->SetLocalPosition({pos.x, pos.y, now.z});
  written_ = pos;
  localRect_ = layout_.LocalRect({parent.w, parent.h});
}

std::optional<Vec2> RectTransform::ScreenToLocal(Vec2 px) const {
  if (!laidOut_) return std::nullopt;
  // A zero determinant means the mapping has no inverse, so there is no local point to return.
  const float det = toScreen_.a * toScreen_.d - toScreen_.b * toScreen_.c;
  if (std::fabs(det) < 1e-9f) return std::nullopt;  // scaled to nothing
  return toScreen_.Inverse().Apply(px);
}

bool RectTransform::ContainsScreenPoint(Vec2 px) const {
  const auto local = ScreenToLocal(px);
  return local && localRect_.Contains(*local);
}

}  // namespace qv
