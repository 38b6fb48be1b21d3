// Scales a root canvas to the screen: a reference resolution, matched by width, height or between.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace qv {

class CanvasScaler : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

  ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1080, 1920};
  // 0: match width, 1: match height; between, a logarithmic blend of the two.
  float matchWidthOrHeight = 0;
  float constantScaleFactor = 1;

  // Screen pixels per canvas unit for a screen of the given size.
  float ScaleFactorFor(int screenW, int screenH) const {
    if (scaleMode == ScaleMode::ConstantPixelSize || referenceResolution.x <= 0 || referenceResolution.y <= 0)
      return constantScaleFactor > 0 ? constantScaleFactor : 1;
    if (screenW <= 0 || screenH <= 0) return 1;
    const float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    const float lw = std::log2(static_cast<float>(screenW) / referenceResolution.x);
    const float lh = std::log2(static_cast<float>(screenH) / referenceResolution.y);
    return std::exp2(Lerp(lw, lh, m));
  }
};

}  // namespace qv
