/*
 * Keeps a component's enabled flag and passes its effects to the engine, which runs the hooks and
 * routines.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/time/routine.h"

namespace qv {

Component::Component() : life_(std::make_shared<LifeToken>()) {}

// The token is shared, so its holders can still read that the component is gone after its memory
// is freed.
Component::~Component() { life_->alive = false; }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // On an inactive object only the flag changes here; no hook runs.
  if (!gameObject_ || !gameObject_->activeInHierarchy() || destroyed()) return;
  Engine& engine = Engine::Get();
  if (on) {
    engine.ComponentEnabled(this);
  } else {
    engine.ComponentDisabled(this);
  }
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed() && gameObject_ && gameObject_->activeInHierarchy();
}

RoutineId Component::StartRoutine(Routine routine) {
  if (destroyed() || !gameObject_ || !gameObject_->activeInHierarchy()) {
    log::Warnf("Component:StartRoutine => '{}' is inactive; the routine does not run",
               gameObject_ ? gameObject_->name() : std::string("?"));
    // 0 means no routine, and StopRoutine ignores it, so callers may pass it back unchecked.
    return 0;
  }
  return Engine::Get().routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
  if (id) Engine::Get().routines().Stop(id);
}

void Component::StopAllRoutines() { Engine::Get().routines().StopAll(this); }

}  // namespace qv
