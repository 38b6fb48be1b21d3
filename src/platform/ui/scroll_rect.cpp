#include "platform/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/input/input_system.h"
#include "platform/ui/vertical_layout_group.h"

namespace qv {

Vec2 ScrollRect::scrollOffset() const {
  const RectTransform* c = content();
  if (!c) return {};
  const Vec2 p = c->anchoredPosition();
  return {-p.x, p.y};
}

void ScrollRect::SetScrollOffset(Vec2 offset) {
  RectTransform* c = content();
  if (!c) return;
  const Vec2 o = Clamp(offset);
  const Vec2 now = c->anchoredPosition();
  c->SetAnchoredPosition({horizontal ? -o.x : now.x, vertical ? o.y : now.y});
}

Vec2 ScrollRect::maxScrollOffset() const {
  const RectTransform* c = content();
  const RectTransform* v = viewport();
  if (!c || !v) return {};
  Rect cr = c->rect();
  const Rect vr = v->rect();
  // Content sized by its layout group may not have been laid out yet (a list opened at a row).
  if (const auto* vl = c->gameObject()->GetComponent<VerticalLayoutGroup>(); vl && vl->fitHeightToContent)
    cr.h = vl->PreferredHeight();
  return {std::max(0.f, cr.w - vr.w), std::max(0.f, cr.h - vr.h)};
}

Vec2 ScrollRect::Clamp(Vec2 o) const {
  const Vec2 m = maxScrollOffset();
  return {std::clamp(o.x, 0.f, m.x), std::clamp(o.y, 0.f, m.y)};
}

bool ScrollRect::PressIsOnList(Vec2 px) const {
  // The one hit test decides: a blocker or popup above the list keeps the drag for itself.
  const GameObject* hit = Engine::Get().input().HitObject(px);
  for (const GameObject* o = hit; o; o = o->parent())
    if (o == gameObject()) return true;
  return false;
}

Vec2 ScrollRect::OffsetDelta(Vec2 d) const {
  const RectTransform* v = viewport();
  const Affine2D& m = v ? v->toScreen() : Affine2D{};
  const float sx = std::max(1e-6f, std::sqrt(m.a * m.a + m.b * m.b));
  const float sy = std::max(1e-6f, std::sqrt(m.c * m.c + m.d * m.d));
  // A finger moving up or left moves the content the same way: further down the list.
  return {horizontal ? -d.x / sx : 0, vertical ? -d.y / sy : 0};
}

void ScrollRect::FollowFinger(Vec2 px) {
  const Vec2 d = px - startPx_;
  if (!dragging_) {
    const float along = (vertical ? std::fabs(d.y) : 0) + (horizontal ? std::fabs(d.x) : 0);
    if (along <= dragThreshold) return;
    // Start from here, so the content does not jump by the threshold.
    dragging_ = true;
    startPx_ = px;
    startOffset_ = scrollOffset();
    return;
  }
  SetScrollOffset(startOffset_ + OffsetDelta(d));
}

void ScrollRect::Update(float dt) {
  if (!content() || !viewport()) return;
  bool moved = false;
  for (const PointerEvent& e : Engine::Get().input().frameEvents()) {
    if (e.phase == PointerPhase::Down) {
      if (tracking_ || !PressIsOnList(e.screen)) continue;
      tracking_ = true;
      dragging_ = false;
      pointerId_ = e.pointerId;
      startPx_ = e.screen;
      startOffset_ = scrollOffset();
      velocity_ = {0, 0};
      continue;
    }
    if (!tracking_ || e.pointerId != pointerId_) continue;
    FollowFinger(e.screen);
    moved = moved || dragging_;
    if (e.phase == PointerPhase::Up) {
      tracking_ = false;
      dragging_ = false;
    }
  }

  const Vec2 offset = scrollOffset();
  if (dt > 0 && (dragging_ || moved)) {
    // A smoothed speed of the finger, so a flick keeps going after the release.
    const Vec2 now = (offset - lastOffset_) / dt;
    velocity_ = Lerp(velocity_, now, std::min(1.f, dt * 10));
  } else if (!tracking_ && dt > 0) {
    if (!inertia) {
      velocity_ = {0, 0};
    } else if (velocity_.x != 0 || velocity_.y != 0) {
      velocity_ = velocity_ * std::pow(decelerationRate, dt);
      if (velocity_.Length() < 1) velocity_ = {0, 0};
      const Vec2 want = offset + velocity_ * dt;
      const Vec2 got = Clamp(want);
      if (got.x != want.x) velocity_.x = 0;
      if (got.y != want.y) velocity_.y = 0;
      SetScrollOffset(got);
    }
  }
  lastOffset_ = scrollOffset();
}

void ScrollRect::OnDisable() {
  tracking_ = false;
  dragging_ = false;
  velocity_ = {0, 0};
}

}  // namespace qv
