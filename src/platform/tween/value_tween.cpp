/*
 * Computes the values that tweens write through their setters. Startup captures the start once,
 * through the getter; Render then derives the value from the content position alone, so passes can
 * run backward or be replayed without building up error. A from-tween captures and shows its start
 * as soon as it is asked for, ahead of the delay kept by the base class.
 */
#include "platform/tween/value_tween.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace qv {
namespace {

float Plus(float a, float b) { return a + b; }
Vec2 Plus(Vec2 a, Vec2 b) { return a + b; }
Vec3 Plus(Vec3 a, Vec3 b) { return a + b; }
// Channels are summed without clamping, so a relative color can leave 0…1.
Color Plus(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }

float Scaled(float v, float s) { return v * s; }
Vec2 Scaled(Vec2 v, float s) { return v * s; }
Vec3 Scaled(Vec3 v, float s) { return v * s; }

// The fraction of a pass at content position `to`, eased; a pass without length is at its end.
float EasedAt(const TweenCore& t, double to) {
  const float f = t.duration > 0 ? static_cast<float>(to / t.duration) : 1.f;
  return EvaluateEase(t.ease, f);
}

constexpr float kPi = 3.14159265358979f;

}  // namespace

// ValueTween

template <class T>
ValueTween<T>::ValueTween(TweenTarget target, std::function<T()> getter, std::function<void(T)> setter,
                          T end, float dur)
    : target_(std::move(target)), getter_(std::move(getter)), setter_(std::move(setter)), endValue_(end) {
  duration = std::max(0.f, dur);
}

template <class T>
void ValueTween<T>::SetFrom(const T& from) {
  // Stored before StartFromNow, which runs Startup and so reads both fields.
  fromValue_ = from;
  hasFromValue_ = true;
  StartFromNow();
}

template <class T>
bool ValueTween<T>::FromEnd() {
  // Without a from value, Startup takes endValue_ as the start.
  hasFromValue_ = false;
  StartFromNow();
  return true;
}

template <class T>
void ValueTween<T>::StartFromNow() {
  if (played() || started()) {
    log::Warn("Tween:From => ignored on a tween that has already started");
    return;
  }
  isFrom_ = true;
  // Neither getter nor setter may touch a destroyed target; the tween then dies on its first step.
  if (TargetGone()) return;
  EnsureStarted();
  // A from-tween shows its start at once, not after its delay, so nothing pops.
  if (setter_) setter_(start_);
}

template <class T>
void ValueTween<T>::Startup() {
  const T current = getter_ ? getter_() : T{};
  if (isFrom_) {
    // With a current value of 5, a relative From(2) runs from 7 to 5, while a relative end of 2
    // without From runs from 5 to 7.
    start_ = hasFromValue_ ? fromValue_ : endValue_;
    if (relative) start_ = Plus(current, start_);
    end_ = current;
  } else {
    start_ = current;
    end_ = relative ? Plus(current, endValue_) : endValue_;
  }
}

template <class T>
void ValueTween<T>::Render(double, double to, bool, bool) {
  if (!setter_) return;
  const float e = EasedAt(*this, to);
  // The exact end points, so a finished tween leaves exactly its end value.
  if (e == 1.f) setter_(end_);
  else if (e == 0.f) setter_(start_);
  else setter_(Lerp(start_, end_, e));
}

template <class T>
bool ValueTween<T>::HasTarget(const void* key) const {
  return key && (target_.key == key || link.key == key);
}

template <class T>
bool ValueTween<T>::TargetGone() const {
  // Either one going is enough; one without a life token never counts as gone.
  return target_.gone() || link.gone();
}

template <class T>
void ValueTween<T>::CountTargets(int& total, int& alive) const {
  if (!target_.life) return;
  ++total;
  if (target_.life->alive) ++alive;
}

// The template bodies live in this .cpp, so a type not listed here fails to link.
template class ValueTween<float>;
template class ValueTween<Vec2>;
template class ValueTween<Vec3>;
template class ValueTween<Color>;

// PunchTween

template <class T>
PunchTween<T>::PunchTween(TweenTarget target, std::function<T()> getter, std::function<void(T)> setter,
                          T strength, float dur, int vibrato, float elasticity)
    : target_(std::move(target)),
      getter_(std::move(getter)),
      setter_(std::move(setter)),
      strength_(strength),
      vibrato_(std::max(1, vibrato)),
      elasticity_(std::clamp(elasticity, 0.f, 1.f)) {
  duration = std::max(0.f, dur);
}

template <class T>
float PunchTween<T>::Swing(float e, int vibrato, float elasticity) {
  e = std::clamp(e, 0.f, 1.f);
  // Half a sine wave per swing under a linear decay, which is exactly 0 at the end.
  float s = std::sin(kPi * static_cast<float>(vibrato) * e);
  if (s < 0) s *= elasticity;
  return (1 - e) * s;
}

template <class T>
void PunchTween<T>::Startup() {
  start_ = getter_ ? getter_() : T{};
}

template <class T>
void PunchTween<T>::Render(double, double to, bool, bool) {
  if (!setter_) return;
  // An ease that overshoots 0…1 is held at the ends, where the punch rests at its start.
  const float e = std::clamp(EasedAt(*this, to), 0.f, 1.f);
  if (e == 1.f || e == 0.f) setter_(start_);
  else setter_(Plus(start_, Scaled(strength_, Swing(e, vibrato_, elasticity_))));
}

template <class T>
bool PunchTween<T>::HasTarget(const void* key) const {
  return key && (target_.key == key || link.key == key);
}

template <class T>
bool PunchTween<T>::TargetGone() const {
  return target_.gone() || link.gone();
}

template <class T>
void PunchTween<T>::CountTargets(int& total, int& alive) const {
  if (!target_.life) return;
  ++total;
  if (target_.life->alive) ++alive;
}

// Color is absent because Scaled has no overload for it.
template class PunchTween<float>;
template class PunchTween<Vec2>;
template class PunchTween<Vec3>;

}  // namespace qv
