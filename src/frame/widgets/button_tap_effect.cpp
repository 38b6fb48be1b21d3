/*
 * Scales the object to toScale on press and back to 1 on release, switching off the button's own
 * press effect; a disabled button reacts only with showTapForDisable.
 */
#include "frame/widgets/button_tap_effect.h"

#include "platform/core/game_object.h"
#include "platform/ui/button.h"

namespace qv {

void ButtonTapEffect::Awake() {
  if (!button) button = gameObject()->GetComponent<Button>();
  if (button) button->pressEffect = false;  // this effect replaces the button's own
}

bool ButtonTapEffect::Reacts() const { return button && (button->interactable() || showTapForDisable); }

void ButtonTapEffect::OnPointerDown() {
  if (Reacts()) gameObject()->SetLocalScale(toScale);
}

void ButtonTapEffect::OnPointerUp() {
  if (Reacts()) gameObject()->SetLocalScale(1.0f);
}

}  // namespace qv
