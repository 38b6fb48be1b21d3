// The lucky wheel's turning: a frame-stepped spin of a set length along one of its easing curves,
// ending exactly on the drawn angle; and the drawn result of one spin.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/component.h"

namespace qv {

// The drawn result: slice, direction (-1 clockwise), the total clockwise stopping angle, the prize.
struct WheelSpinOutputData {
  WheelSpinOutputData(int index, int64_t value, int dir, int slices, int turns);
  int stoppingIdx = 0;
  int direction = -1;
  float stoppingAngle = 0;
  int64_t stoppingValue = 0;
  int _sliceAngle = 45;
};

class WheelSpin : public Component {
 public:
  using Curve = std::function<float(float t)>;

  // Starts the spin: `time` seconds to `maxAngle` degrees clockwise from the rest position.
  void DoSpin(float time, float maxAngle, std::function<void()> completion);
  bool spinning() const { return spinning_; }
  // The wheel's clockwise rotation now, 0 ≤ angle < 360.
  float ClockwiseAngle() const;
  int curveIndex() const { return curveIdx_; }
  float startAngle() const { return start_; }

  void Update(float dt) override;

  // The easing curves (normalised time to normalised progress, 0→0 and 1→1).
  std::vector<Curve> animationCurves;
  static std::vector<Curve> DefaultCurves();

 private:
  void SetClockwise(float degrees);

  bool spinning_ = false;
  float elapsed_ = 0, duration_ = 3, start_ = 0, delta_ = 0, stop_ = 0;
  int curveIdx_ = 0;
  std::function<void()> completion_;
};

}  // namespace qv
