/*
 * Animates the object's uniform scale between 0 and 1 from Update, and deactivates it after
 * shrinking.
 */
#include "frame/widgets/scale_transision.h"

#include <algorithm>

#include "platform/core/game_object.h"

namespace qv {

void ScaleTransision::OnEnable() {
  if (!scaleOnEnable) return;
  scale_ = 0;
  dir_ = 1;
  gameObject()->SetLocalScale(0.0f);
}

void ScaleTransision::Disable() {
  scale_ = 1;
  dir_ = -1;
  gameObject()->SetLocalScale(1.0f);
}

void ScaleTransision::Update(float dt) {
  if (dir_ == 0) return;
  // The clamp stops a long frame from overshooting: at dt 0.05 the step is 0.25, so growing takes
  // four updates.
  scale_ = std::clamp(scale_ + dir_ * kRate * dt, 0.f, 1.f);
  gameObject()->SetLocalScale(scale_);
  if (dir_ > 0 && scale_ >= 1) {
    dir_ = 0;
    gameObject()->SetLocalScale(1.0f);
  } else if (dir_ < 0 && scale_ <= 0) {
    dir_ = 0;
    gameObject()->SetLocalScale(0.0f);
    gameObject()->SetActive(false);
  }
}

}  // namespace qv
