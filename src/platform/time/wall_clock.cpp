#include "platform/time/wall_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace qv {

double WallClock::NowUnix() const {
  if (fixed_) return fixedAt_ + offset_;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(now).count() + offset_;
}

int64_t WallClock::NowUnixSeconds() const {
  // Far beyond any date the game uses, yet safe to convert and to add to.
  constexpr double kLimit = 4.0e18;
  return static_cast<int64_t>(std::clamp(std::floor(NowUnix()), -kLimit, kLimit));
}

}  // namespace qv
