// Runs every tween and sequence of the game, one step per frame.
#pragma once

namespace qv {

class TweenManager {
 public:
  void Step(float dt, float unscaledDt);
};

}  // namespace qv
