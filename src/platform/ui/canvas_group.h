// Fades a UI subtree as one and switches its touches off (popups fading in and out).
#pragma once

#include "platform/core/component.h"

namespace qv {

class CanvasGroup : public Component {
 public:
  float alpha = 1;             // multiplies the alpha of everything below
  bool blocksRaycasts = true;  // off: nothing below takes touches
};

}  // namespace qv
