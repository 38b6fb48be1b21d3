/*
 * Ties an area's component lifecycle to Physics2D and answers pointer queries. Enabling shows the
 * area and disabling hides it; changes in between only mark it stale, leaving the overlaps for
 * Physics2D::Step. Changes to a hidden area need no mark, since Show marks everything stale.
 */
#include "platform/physics/collider2d.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/input/input_system.h"
#include "platform/physics/physics2d.h"

namespace qv {

Collider2D::Collider2D() = default;

Collider2D::~Collider2D() {
  // The engine hides every area before freeing it; this only guards against a teardown that did not.
  if (shown_)
    if (Engine* e = Engine::Current()) e->physics().Forget(*this);
}

void Collider2D::SetTrigger(bool on) {
  if (on == isTrigger_) return;
  isTrigger_ = on;
  // The shape is unchanged, so the bounds are kept; switching the trigger off makes UpdatePairs
  // end its overlaps.
  if (shown_) Engine::Get().physics().MarkStale(*this, false);
}

const std::string& Collider2D::tag() const {
  static const std::string kNone;
  return gameObject() ? gameObject()->tag() : kNone;
}

bool Collider2D::IsTouching(const Collider2D& other) const {
  return std::find(partners_.begin(), partners_.end(), &other) != partners_.end();
}

// Uses the current transform, not bounds_, so an area moved since the last refresh is hit where it
// is now.
bool Collider2D::HitTest(Vec2 screenPx) const {
  return shown_ && OverlapPoint(Engine::Get().input().ScreenToWorld(screenPx));
}

SortKey Collider2D::sortKey() const { return Engine::Get().input().WorldSortKey(*gameObject()); }

bool Collider2D::pointerEnabled() const { return touchable_ && shown_ && isActiveAndEnabled(); }

void Collider2D::OnEnable() {
  BumpPointerSerial();
  Engine::Get().physics().Show(*this);
}

void Collider2D::OnDisable() { Engine::Get().physics().Hide(*this); }

void Collider2D::ShapeChanged() {
  if (shown_) Engine::Get().physics().MarkStale(*this, true);
}

}  // namespace qv
