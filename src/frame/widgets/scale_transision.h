// Grows an object from nothing when it is shown (5 units a second: 0.2 s) and shrinks it away.
#pragma once

#include "platform/core/component.h"

namespace qv {

class ScaleTransision : public Component {
 public:
  static constexpr float kRate = 5;

  bool scaleOnEnable = true;

  // Shrinks from 1 to 0 at the same rate, then hides the object.
  void Disable();
  bool animating() const { return dir_ != 0; }

  void OnEnable() override;
  void Update(float dt) override;

 private:
  float scale_ = 1;
  int dir_ = 0;  // +1 growing, -1 shrinking
};

}  // namespace qv
