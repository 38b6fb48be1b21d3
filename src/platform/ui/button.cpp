/*
 * Turns pointer events into a tint, a press scale and clicks. OnPointerDown applies the pressed
 * look and Release undoes it, whether the pointer goes up, the button is disabled or it stops
 * being interactable. Clicking is a separate path: OnPointerUpAsButton drops the click when the
 * pointer was dragging a list.
 */
#include "platform/ui/button.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/input/input_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/scroll_rect.h"

namespace qv {

int Button::AddListener(Listener fn) {
  const int id = nextListener_++;
  listeners_.emplace_back(id, std::move(fn));
  return id;
}

void Button::RemoveListener(int id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [&](const auto& l) { return l.first == id; }),
                   listeners_.end());
}

void Button::Click() {
  if (!interactable_ || !isActiveAndEnabled()) return;
  // A listener may remove listeners or destroy the button: call a copy, stop when it is gone.
  const auto copy = listeners_;
  // The token outlives the button, so it can still be read after a listener destroys it; no member
  // is touched from then on.
  const auto life = lifeToken();
  for (const auto& [id, fn] : copy) {
    if (!life->alive) return;
    if (fn) fn();
  }
}

void Button::SetInteractable(bool on) {
  if (interactable_ == on) return;
  interactable_ = on;
  if (!on) Release();
  ApplyTint();
}

void Button::SetTargetGraphic(Graphic* g) {
  if (Graphic* old = target_.get(); old && old != g) old->SetStateTint(Color::White());
  target_ = g;
  // Set even for null, which turns off the automatic lookup in Awake and ApplyTint.
  targetSet_ = true;
  ApplyTint();
}

Graphic* Button::targetGraphic() const { return target_.get(); }

void Button::Awake() {
  if (!targetSet_) target_ = gameObject()->GetComponent<Graphic>();
  ApplyTint();
}

void Button::OnEnable() { ApplyTint(); }

void Button::OnDisable() { Release(); }

void Button::ApplyTint() {
  // The graphic may be added after the button.
  if (!targetSet_ && !target_.alive()) target_ = gameObject()->GetComponent<Graphic>();
  Graphic* g = target_.get();
  if (!g) return;
  g->SetStateTint(!interactable_ ? disabledTint : (pressed_ ? pressedTint : normalTint));
}

void Button::OnPointerDown() {
  if (!interactable_) return;
  pressed_ = true;
  // A second press before a release must not store the already scaled size: with pressScale 0.9, a
  // scale of 1 would come back as 0.9.
  if (pressEffect && !scaleBeforePress_) {
    const Vec2 s = gameObject()->localScale();
    scaleBeforePress_ = s;
    gameObject()->SetLocalScale(Vec2{s.x * pressScale.x, s.y * pressScale.y});
  }
  ApplyTint();
}

void Button::Release() {
  pressed_ = false;
  // Tested instead of pressEffect, so a press is undone even if that option changed meanwhile.
  if (scaleBeforePress_) {
    gameObject()->SetLocalScale(*scaleBeforePress_);
    scaleBeforePress_.reset();
  }
  ApplyTint();
}

void Button::OnPointerUp() { Release(); }

bool Button::DraggedAway() const {
  const ScrollRect* list = gameObject()->GetComponentInParent<ScrollRect>();
  if (!list) return false;
  if (list->dragging()) return true;
  // The release is handled before the list sees this frame's moves, so look at the finger itself.
  const PointerState* p = Engine::Get().input().primaryPointer();
  // With a threshold of 10, a finger that moved by (6, 8) has gone exactly 10 and still clicks.
  return p && (p->screen - p->downScreen).Length() > list->dragThreshold;
}

void Button::OnPointerUpAsButton() {
  if (!interactable_ || DraggedAway()) return;
  Click();
}

}  // namespace qv
