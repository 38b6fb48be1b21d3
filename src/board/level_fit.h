// Fits the board camera to the screen's shape: a 9:16 screen sees 11.04 units above and below.
#pragma once

#include "platform/core/component.h"

namespace qv {

class Camera;

class LevelFit : public Component {
 public:
  Camera* myCamera = nullptr;
  float initialSize = 11.04f;
  float targetAspect = 0.5625f;

  // Wider screens see more height, taller ones more width; the argument has no effect.
  void UpdateOrthograpicSize(float extraMultiplier = 1);
  static float OrthographicSizeFor(float initialSize, float targetAspect, int screenW, int screenH);
};

}  // namespace qv
