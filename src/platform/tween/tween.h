// Tween handles: start a tween of any property, chain its options, kill tweens by target.
//
//   DOScale(obj, 1, 0.3f).SetEase(Ease::OutBack).SetDelay(0.1f).OnComplete([] { ... });
//   Tween::To(image, [=] { return image->alpha(); }, [=](float a) { image->SetAlpha(a); }, 0, 0.2f);
//   Tween::Kill(obj);  // every tween and sequence animating obj
//
// A tween starts on the first engine step after it is made (one made during a step waits for the
// next), captures its start value when its delay is over and dies silently with its target.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/core/math.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween_core.h"
#include "platform/tween/tween_target.h"

namespace qv {

class Tween {
 public:
  Tween() = default;
  explicit Tween(std::weak_ptr<TweenCore> core) : core_(std::move(core)) {}

  // Tweens of any value through a getter and a setter, from the value at its start to `end`.
  static Tween To(TweenTarget target, std::function<float()> getter, std::function<void(float)> setter,
                  float end, float duration);
  static Tween To(TweenTarget target, std::function<Vec2()> getter, std::function<void(Vec2)> setter,
                  Vec2 end, float duration);
  static Tween To(TweenTarget target, std::function<Vec3()> getter, std::function<void(Vec3)> setter,
                  Vec3 end, float duration);
  static Tween To(TweenTarget target, std::function<Color()> getter, std::function<void(Color)> setter,
                  Color end, float duration);

  // Punches: the value swings around its start `vibrato` times, shrinking, and ends exactly there.
  // `elasticity` (0…1) is how far the swings back pass the start, relative to the swings out.
  static Tween Punch(TweenTarget target, std::function<float()> getter, std::function<void(float)> setter,
                     float strength, float duration, int vibrato = 10, float elasticity = 1);
  static Tween Punch(TweenTarget target, std::function<Vec2()> getter, std::function<void(Vec2)> setter,
                     Vec2 strength, float duration, int vibrato = 10, float elasticity = 1);
  static Tween Punch(TweenTarget target, std::function<Vec3()> getter, std::function<void(Vec3)> setter,
                     Vec3 strength, float duration, int vibrato = 10, float elasticity = 1);

  // By target: every running tween of the target, and every sequence holding one. With `complete`
  // each first jumps to its end (setting end values and running its callbacks). Returns how many.
  // (The pointer forms keep Kill(obj) from meaning the member Kill(bool).)
  static int Kill(const TweenTarget& target, bool complete = false);
  static int Kill(const GameObject* target, bool complete = false) { return Kill(TweenTarget(target), complete); }
  static int Kill(const Component* target, bool complete = false) { return Kill(TweenTarget(target), complete); }
  static int Kill(std::nullptr_t, bool = false) { return 0; }
  static bool IsTweening(const TweenTarget& target);
  static void KillAll(bool complete = false);

  // Options, chained. Set them before the tween plays (and before it goes into a sequence).
  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  // `loops` passes (-1: forever); a yoyo pass runs back to the start.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  Tween& OnComplete(std::function<void()> fn);
  Tween& OnUpdate(std::function<void()> fn);
  // The given value is an offset from the value at the start. Set it before From.
  Tween& SetRelative(bool relative = true);
  // Runs on unscaled time: unaffected by the game clock's time scale.
  Tween& SetUnscaled(bool unscaled = true);
  // Also dies with `target`, and is found by Kill(target).
  Tween& SetLink(TweenTarget target);
  // Plays from the given value (or from its end value) to the current one, showing the start at
  // once. For value tweens; From(float) on a Vec2 tween means the same value on both axes.
  Tween& From();
  Tween& From(float value);
  Tween& From(Vec2 value);
  Tween& From(Vec3 value);
  Tween& From(Color value);

  // Control and state
  void Kill(bool complete = false);
  // Jumps to the end at once, setting end values and running callbacks (not for nested tweens).
  void Complete();
  // Still playing (or waiting for its delay): neither killed, completed nor dropped.
  bool IsActive() const;
  explicit operator bool() const { return IsActive(); }
  // One pass, delay excluded (for a sequence: its timeline).
  float Duration() const;

  std::shared_ptr<TweenCore> core() const { return core_.lock(); }

 protected:
  // Hands a new tween to the engine's tween manager.
  static Tween Register(std::shared_ptr<TweenCore> core);

  std::weak_ptr<TweenCore> core_;
};

}  // namespace qv
