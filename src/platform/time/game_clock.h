// Game time (scaled by timeScale, stepped by the frame loop) and unscaled time since start.
#pragma once

#include <cstdint>

namespace qv {

class GameClock {
 public:
  void Advance(double unscaledDt) {
    unscaledDelta_ = unscaledDt;
    delta_ = unscaledDt * timeScale_;
    unscaledTime_ += unscaledDt;
    time_ += delta_;
  }
  double time() const { return time_; }
  double deltaTime() const { return delta_; }
  double unscaledTime() const { return unscaledTime_; }
  double unscaledDeltaTime() const { return unscaledDelta_; }
  double timeScale() const { return timeScale_; }
  void SetTimeScale(double s) { timeScale_ = s < 0 ? 0 : s; }

 private:
  double time_ = 0, delta_ = 0, unscaledTime_ = 0, unscaledDelta_ = 0, timeScale_ = 1;
};

}  // namespace qv
