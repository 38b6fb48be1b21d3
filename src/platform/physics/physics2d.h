// 2D trigger areas: overlaps are worked out only when a trigger is shown, hidden or moved.
#pragma once

namespace qv {

class Physics2D {
 public:
  void Step();
};

}  // namespace qv
