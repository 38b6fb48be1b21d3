// Switches a canvas scaler between matching width (9:16 and narrower) and height (wider screens).
#pragma once

#include "platform/core/component.h"

namespace qv {

class CanvasScaler;

class CanvasScaling : public Component {
 public:
  static constexpr float kDesignAspect = 0.5625f;

  // 1 (match height) when width ÷ height is above 9:16, else 0 (match width).
  static float MatchFor(int screenW, int screenH);
  void Apply();

  void Start() override;
  void Update(float dt) override;

  CanvasScaler* canvasScaler = nullptr;  // its own when not set
  // Follows a window that changes shape (the persistent popup layer); scenes apply once at start.
  bool followScreen = false;
};

}  // namespace qv
