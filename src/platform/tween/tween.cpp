/*
 * Creates tweens and changes them through handles. To and Punch build a core for the value type,
 * and Register gives it to the running engine's tween manager and returns a handle. Options and
 * controls first lock the core through the handle; if it is gone they do nothing, so a chain can
 * go on after a refused or finished tween. Calls by target go to the manager instead.
 */
#include "platform/tween/tween.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/tween/tween_manager.h"
#include "platform/tween/value_tween.h"

namespace qv {
namespace {

// The new tween, or nothing (and a log line) without a getter or setter.
template <class T>
std::shared_ptr<TweenCore> MakeValue(TweenTarget target, std::function<T()> getter, std::function<void(T)> setter,
                                     T end, float duration) {
  // Checked before anything is moved. The null result passes through Register and becomes an empty
  // handle.
  if (!getter || !setter) {
    log::Warn("Tween:To => ignored: no getter or setter");
    return nullptr;
  }
  return std::make_shared<ValueTween<T>>(std::move(target), std::move(getter), std::move(setter), end, duration);
}

template <class T>
std::shared_ptr<TweenCore> MakePunch(TweenTarget target, std::function<T()> getter, std::function<void(T)> setter,
                                     T strength, float duration, int vibrato, float elasticity) {
  if (!getter || !setter) {
    log::Warn("Tween:Punch => ignored: no getter or setter");
    return nullptr;
  }
  return std::make_shared<PunchTween<T>>(std::move(target), std::move(getter), std::move(setter), strength,
                                         duration, vibrato, elasticity);
}

// The value type must match exactly, with no conversion. False means that the core is a sequence
// or animates another type.
template <class T>
bool SetFromValue(TweenCore& core, const T& value) {
  auto* v = dynamic_cast<ValueTween<T>*>(&core);
  if (!v) return false;
  v->SetFrom(value);
  return true;
}

}  // namespace

Tween Tween::Register(std::shared_ptr<TweenCore> core) {
  // The maker has already logged the reason, so this stays quiet.
  if (!core) return {};
  Engine* engine = Engine::Current();
  if (!engine) {
    log::Error("Tween:Register => no engine is running; the tween is dropped");
    return {};
  }
  // The handle is made first because the next line moves the core away.
  Tween handle(core);
  engine->tweens().Add(std::move(core));
  return handle;
}

// The type shared by getter, setter and end picks the overload, and later decides which From value
// fits.
Tween Tween::To(TweenTarget target, std::function<float()> getter, std::function<void(float)> setter, float end,
                float duration) {
  return Register(MakeValue(std::move(target), std::move(getter), std::move(setter), end, duration));
}
Tween Tween::To(TweenTarget target, std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 end,
                float duration) {
  return Register(MakeValue(std::move(target), std::move(getter), std::move(setter), end, duration));
}
Tween Tween::To(TweenTarget target, std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end,
                float duration) {
  return Register(MakeValue(std::move(target), std::move(getter), std::move(setter), end, duration));
}
Tween Tween::To(TweenTarget target, std::function<Color()> getter, std::function<void(Color)> setter,
                Color end, float duration) {
  return Register(MakeValue(std::move(target), std::move(getter), std::move(setter), end, duration));
}

Tween Tween::Punch(TweenTarget target, std::function<float()> getter, std::function<void(float)> setter,
                   float strength, float duration, int vibrato, float elasticity) {
  return Register(MakePunch(std::move(target), std::move(getter), std::move(setter), strength, duration, vibrato,
                   elasticity));
}
Tween Tween::Punch(TweenTarget target, std::function<Vec2()> getter, std::function<void(Vec2)> setter,
                   Vec2 strength, float duration, int vibrato, float elasticity) {
  return Register(MakePunch(std::move(target), std::move(getter), std::move(setter), strength, duration, vibrato,
                   elasticity));
}
Tween Tween::Punch(TweenTarget target, std::function<Vec3()> getter, std::function<void(Vec3)> setter,
                   Vec3 strength, float duration, int vibrato, float elasticity) {
  return Register(MakePunch(std::move(target), std::move(getter), std::move(setter), strength, duration, vibrato,
                   elasticity));
}

// By target

int Tween::Kill(const TweenTarget& target, bool complete) {
  Engine* engine = Engine::Current();
  // Matching goes by the target's key; without an engine there are no tweens, so the count is 0.
  return engine ? engine->tweens().Kill(target.key, complete) : 0;
}

bool Tween::IsTweening(const TweenTarget& target) {
  Engine* engine = Engine::Current();
  return engine && engine->tweens().IsTweening(target.key);
}

void Tween::KillAll(bool complete) {
  if (Engine* engine = Engine::Current()) engine->tweens().KillAll(complete);
}

// Options

Tween& Tween::SetEase(Ease ease) {
  // On a sequence this bends the whole timeline, moving the times at which its entries play.
  if (auto c = core_.lock()) c->ease = ease;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  // Negative delays become 0. Set this before placing the tween in a sequence, which reads its
  // length on insertion.
  if (auto c = core_.lock()) c->delay = std::max(0.f, seconds);
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (auto c = core_.lock()) {
    // Any negative count means endless and is stored as -1, and 0 still plays once: -5 becomes -1,
    // 0 becomes 1, 3 stays 3.
    c->loops = loops < 0 ? -1 : std::max(1, loops);
    c->loopType = type;
  }
  return *this;
}

// There is one slot: a second call replaces the first callback, and OnUpdate works the same way.
Tween& Tween::OnComplete(std::function<void()> fn) {
  if (auto c = core_.lock()) c->onComplete = std::move(fn);
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (auto c = core_.lock()) c->onUpdate = std::move(fn);
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  if (auto c = core_.lock()) c->relative = relative;
  return *this;
}

Tween& Tween::SetUnscaled(bool unscaled) {
  if (auto c = core_.lock()) c->unscaled = unscaled;
  return *this;
}

// A sequence ends when its link is gone, even if its own targets live, and is also found by the
// link's key.
Tween& Tween::SetLink(TweenTarget target) {
  if (auto c = core_.lock()) c->link = std::move(target);
  return *this;
}

Tween& Tween::From() {
  // Warns only when a living core refuses; an empty handle stays silent.
  if (auto c = core_.lock(); c && !c->FromEnd()) log::Warn("Tween:From => ignored: not a value tween");
  return *this;
}

Tween& Tween::From(float value) {
  if (auto c = core_.lock()) {
    // A single number also fits a Vec2 tween and fills both axes: From(0.5f) on a DOScale starts
    // at (0.5, 0.5). Vec3 and Color tweens refuse it.
    if (!SetFromValue(*c, value) && !SetFromValue(*c, Vec2{value, value}))
      log::Warn("Tween:From => ignored: the value does not fit the tween");
  }
  return *this;
}

// Fits Vec2 tweens only; on a DOMove, which animates a Vec3, it warns and leaves the tween
// unchanged.
Tween& Tween::From(Vec2 value) {
  if (auto c = core_.lock(); c && !SetFromValue(*c, value))
    log::Warn("Tween:From => ignored: the value does not fit the tween");
  return *this;
}

Tween& Tween::From(Vec3 value) {
  if (auto c = core_.lock(); c && !SetFromValue(*c, value))
    log::Warn("Tween:From => ignored: the value does not fit the tween");
  return *this;
}

Tween& Tween::From(Color value) {
  if (auto c = core_.lock(); c && !SetFromValue(*c, value))
    log::Warn("Tween:From => ignored: the value does not fit the tween");
  return *this;
}

// Control and state

void Tween::Kill(bool complete) {
  // Holding the core here keeps it alive through both steps, even if completing it makes the
  // manager let go of it.
  auto c = core_.lock();
  if (!c) return;
  // Completion comes before the kill. Inside a sequence Complete is refused with a warning, but
  // the kill still goes ahead.
  if (complete) Complete();
  c->Kill();
}

void Tween::Complete() {
  auto c = core_.lock();
  if (!c) return;
  // The sequence sets the local time of its tweens as it plays, so a jump to the end made here
  // would not hold.
  if (c->nested) {
    log::Warn("Tween:Complete => ignored: the tween plays inside a sequence");
    return;
  }
  c->Complete();
}

bool Tween::IsActive() const {
  auto c = core_.lock();
  // A tween still waiting to start counts as active, since neither flag is set yet.
  return c && !c->killed && !c->finished;
}

float Tween::Duration() const {
  auto c = core_.lock();
  // For a sequence this is the end of what has been placed so far, so it grows while building.
  return c ? c->duration : 0.f;
}

}  // namespace qv
