/*
 * Turns the screen's shape into the board camera's half height.
 */
#include "board/level_fit.h"

#include "platform/core/engine.h"
#include "platform/render/camera.h"

namespace qv {

float LevelFit::OrthographicSizeFor(float initial, float target, int screenW, int screenH) {
  if (screenW <= 0 || screenH <= 0) return initial;
  // At 1080x2400, r is 1.25 and 11.04 grows to 13.8; at 3:4, r is 0.75 and it becomes 14.72.
  const float r = target / (static_cast<float>(screenW) / static_cast<float>(screenH));
  return r < 1 ? initial / r : initial * r;
}

void LevelFit::UpdateOrthograpicSize(float) {
  if (!myCamera) return;
  const Engine& e = Engine::Get();
  myCamera->orthographicSize = OrthographicSizeFor(initialSize, targetAspect, e.screenWidth(), e.screenHeight());
}

}  // namespace qv
