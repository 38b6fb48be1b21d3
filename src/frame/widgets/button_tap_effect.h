// The press effect of a button: it shrinks a little while held and comes back on release.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace qv {

class Button;

class ButtonTapEffect : public Component {
 public:
  Button* button = nullptr;  // the button beside it when not set
  Vec2 toScale{0.95f, 0.95f};
  bool showTapForDisable = false;

  void Awake() override;
  void OnPointerDown() override;
  void OnPointerUp() override;

 private:
  bool Reacts() const;
};

}  // namespace qv
