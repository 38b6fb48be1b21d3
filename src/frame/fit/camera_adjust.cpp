/*
 * Fits a 2D camera's orthographic size to the screen's aspect, once from each component's start
 * hook, with the arithmetic kept in static functions that need no engine.
 */
#include "frame/fit/camera_adjust.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/renderer2d.h"

namespace qv {
namespace {
Camera& Main() { return Engine::Get().renderer().camera(); }
}  // namespace

float CameraAdjust::SizeFor(float targetAspect, float baseSize, int screenW, int screenH) {
  // Written as !(x > 0) so that a NaN aspect is rejected too.
  if (screenW <= 0 || screenH <= 0 || !(targetAspect > 0)) return baseSize;
  // For a target of 0.5625, a 1200 x 1600 screen has aspect 0.75, so r is 0.75 and 11.04 becomes
  // 14.72. At 1080 x 2160 r is 1.125 and the base stays.
  const float r = targetAspect / (static_cast<float>(screenW) / static_cast<float>(screenH));
  return r < 1 ? baseSize / r : baseSize;
}

void CameraAdjust::Apply() {
  Camera& cam = camera ? *camera : Main();
  const Engine& e = Engine::Get();
  cam.orthographicSize = SizeFor(targetAspect, baseOrthographicSize, e.screenWidth(), e.screenHeight());
}

float CameraFitWidth::SizeFor(float targetAspect, float initialSize, int screenW, int screenH) {
  if (screenW <= 0 || screenH <= 0 || !(targetAspect > 0)) return initialSize;
  const float aspect = static_cast<float>(screenW) / static_cast<float>(screenH);
  // Scales in both directions: 11.04 becomes 12.42 at 1080 x 2160 and 8.28 at 1200 x 1600.
  return initialSize * (targetAspect / aspect);
}

void CameraFitWidth::Apply() {
  Camera& cam = myCamera ? *myCamera : Main();
  const Engine& e = Engine::Get();
  cam.orthographicSize = SizeFor(targetAspect, initialSize, e.screenWidth(), e.screenHeight());
}

}  // namespace qv
