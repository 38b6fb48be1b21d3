/*
 * Works out where a wheel stops and turns it there frame by frame. DoSpin records the start,
 * target and curve, and Update moves the wheel until the time is up, then sets the exact target
 * and calls the completion.
 */
#include "meta/wheel_spin.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/tween/ease.h"

namespace qv {

WheelSpinOutputData::WheelSpinOutputData(int index, int64_t value, int dir, int slices, int turns)
    : stoppingIdx(index), direction(dir), stoppingValue(value) {
  _sliceAngle = 360 / (slices > 0 ? slices : 1);
  // With 8 slices (45 degrees each), index 3 and 5 turns, direction -1 gives 1800 + 3 * 315 =
  // 2745, which rests at 225; another direction gives 1800 + 135 = 1935.
  stoppingAngle = static_cast<float>(turns * 360 + index * (dir == -1 ? 360 - _sliceAngle : _sliceAngle));
  log::Infof("WheelOutputData Position => {}, stoppingValue => {}, stoppingAngle => {}", index, value, stoppingAngle);
}

std::vector<WheelSpin::Curve> WheelSpin::DefaultCurves() {
  // Fast start, long slow-down; each rises from 0 to 1.
  return {
      [](float t) { return 1 - std::pow(1 - t, 3.0f); },
      [](float t) { return 1 - std::pow(1 - t, 4.0f); },
      [](float t) { return std::sin(t * 3.14159265f / 2); },
      [](float t) { return 1 - (1 - t) * (1 - t); },
  };
}

float WheelSpin::ClockwiseAngle() const {
  float a = std::fmod(-gameObject()->localRotation(), 360.0f);
  if (a < 0) a += 360;
  // Adding 360 to a tiny negative angle can round to exactly 360, which must wrap to 0.
  if (a >= 360) a -= 360;
  return a;
}

void WheelSpin::SetClockwise(float degrees) { gameObject()->SetLocalRotation(-degrees); }

void WheelSpin::DoSpin(float time, float maxAngle, std::function<void()> completion) {
  if (animationCurves.empty()) animationCurves = DefaultCurves();
  curveIdx_ = Engine::Get().RandomRange(0, static_cast<int>(animationCurves.size()));
  if (curveIdx_ >= static_cast<int>(animationCurves.size())) curveIdx_ = 0;
  start_ = ClockwiseAngle();
  stop_ = maxAngle;
  delta_ = maxAngle - start_;
  // Update divides by the duration, so it must stay above zero.
  duration_ = time > 0 ? time : 0.0001f;
  elapsed_ = 0;
  completion_ = std::move(completion);
  spinning_ = true;
  SetClockwise(start_);
}

void WheelSpin::Update(float dt) {
  if (!spinning_) return;
  if (elapsed_ < duration_) {
    SetClockwise(start_ + delta_ * animationCurves[curveIdx_](elapsed_ / duration_));
    elapsed_ += dt;
    return;
  }
  spinning_ = false;
  SetClockwise(stop_);
  // Moved out before the call, so the completion can start another spin without overwriting the
  // function being run.
  if (auto done = std::move(completion_)) done();
}

}  // namespace qv
