#include "platform/time/wall_clock.h"

#include <chrono>
#include <cmath>

namespace qv {

double WallClock::NowUnix() const {
  if (fixed_) return fixedAt_ + offset_;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(now).count() + offset_;
}

int64_t WallClock::NowUnixSeconds() const { return static_cast<int64_t>(std::floor(NowUnix())); }

}  // namespace qv
