/*
 * Picks the side a canvas scaler matches from the screen's aspect, at start and, with followScreen
 * set, on each update.
 */
#include "frame/fit/canvas_scaling.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/canvas_scaler.h"

namespace qv {

float CanvasScaling::MatchFor(int screenW, int screenH) {
  if (screenW <= 0 || screenH <= 0) return 0;
  // 1080 x 1920 is exactly the design aspect, not above it, and gives 0; 1536 x 2048 is 0.75 and
  // gives 1.
  return static_cast<float>(screenW) / static_cast<float>(screenH) > kDesignAspect ? 1.0f : 0.0f;
}

void CanvasScaling::Apply() {
  if (!canvasScaler) canvasScaler = gameObject()->GetComponent<CanvasScaler>();
  if (!canvasScaler) return;
  const Engine& e = Engine::Get();
  canvasScaler->matchWidthOrHeight = MatchFor(e.screenWidth(), e.screenHeight());
}

void CanvasScaling::Start() { Apply(); }

void CanvasScaling::Update(float) {
  if (followScreen) Apply();
}

}  // namespace qv
