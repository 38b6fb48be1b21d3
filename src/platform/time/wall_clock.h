// Wall-clock time the game compares stored time stamps with; tests and scripts can move it.
#pragma once

#include <cstdint>

namespace qv {

class WallClock {
 public:
  // Seconds since 1970-01-01 00:00 UTC, with the offset and any fixed time applied.
  double NowUnix() const;
  int64_t NowUnixSeconds() const;
  // Moves the clock forward (or back, when negative) by the given seconds.
  void Advance(double seconds) { offset_ += seconds; }
  // Pins the clock to a moment (seconds since 1970); it then only moves by Advance.
  void SetFixed(double unixSeconds) { fixed_ = true; fixedAt_ = unixSeconds; offset_ = 0; }
  void Release() { fixed_ = false; offset_ = 0; }
  double offset() const { return offset_; }

 private:
  bool fixed_ = false;
  double fixedAt_ = 0;
  double offset_ = 0;
};

}  // namespace qv
