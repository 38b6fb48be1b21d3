// Tweens of one value through a getter and a setter: to an end value, or a punch around the start.
#pragma once

#include <functional>

#include "platform/core/math.h"
#include "platform/tween/tween_core.h"

namespace qv {

// T is float, Vec2, Vec3 or Color.
template <class T>
class ValueTween final : public TweenCore {
 public:
  ValueTween(TweenTarget target, std::function<T()> getter, std::function<void(T)> setter, T end,
             float duration);

  // Runs from `from` to the current value; the start shows at once. Call before it plays.
  void SetFrom(const T& from);
  bool FromEnd() override;

  bool HasTarget(const void* key) const override;
  bool TargetGone() const override;
  void CountTargets(int& total, int& alive) const override;

 protected:
  void Startup() override;
  void Render(double from, double to, bool includeStart, bool callbacks) override;

 private:
  void StartFromNow();

  TweenTarget target_;
  std::function<T()> getter_;
  std::function<void(T)> setter_;
  T endValue_;    // as given
  T fromValue_{};
  bool isFrom_ = false;
  bool hasFromValue_ = false;
  T start_{}, end_{};
};

// Swings the value around its start and brings it back there exactly. T is float, Vec2 or Vec3.
template <class T>
class PunchTween final : public TweenCore {
 public:
  // `vibrato` is the number of swings over the whole duration; `elasticity` (0…1) how far the
  // swings back go past the start, relative to the swings out.
  PunchTween(TweenTarget target, std::function<T()> getter, std::function<void(T)> setter, T strength,
             float duration, int vibrato, float elasticity);

  bool HasTarget(const void* key) const override;
  bool TargetGone() const override;
  void CountTargets(int& total, int& alive) const override;

  // The offset from the start, as a fraction of the strength, at eased time e in [0, 1].
  static float Swing(float e, int vibrato, float elasticity);

 protected:
  void Startup() override;
  void Render(double from, double to, bool includeStart, bool callbacks) override;

 private:
  TweenTarget target_;
  std::function<T()> getter_;
  std::function<void(T)> setter_;
  T strength_;
  int vibrato_;
  float elasticity_;
  T start_{};
};

}  // namespace qv
