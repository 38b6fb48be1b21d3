// Widens a 2D camera's view on screens wider than the designed 9:16, so nothing is cut at the sides.
#pragma once

#include "platform/core/component.h"

namespace qv {

class Camera;

class CameraAdjust : public Component {
 public:
  float targetAspect = 0.5625f;
  float baseOrthographicSize = 11.04f;
  Camera* camera = nullptr;  // the main camera when not set

  // base ÷ r where r = targetAspect ÷ (w ÷ h) is below 1, else base.
  static float SizeFor(float targetAspect, float baseSize, int screenW, int screenH);
  void Apply();
  void Start() override { Apply(); }
};

// Keeps the designed width in view on every screen shape: size = initial × (targetAspect ÷ aspect).
class CameraFitWidth : public Component {
 public:
  Camera* myCamera = nullptr;  // the main camera when not set
  float initialSize = 11.04f;
  float targetAspect = 0.5625f;

  static float SizeFor(float targetAspect, float initialSize, int screenW, int screenH);
  void Apply();
  void Awake() override { Apply(); }
};

}  // namespace qv
