/*
 * Records whether the button is usable and passes that on to the button and images that are wired,
 * skipping those left null.
 */
#include "services/ads/ad_button.h"

#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace qv {

void AdButton::ToggleUserInteraction(bool isInteractable) {
  interactable_ = isInteractable;
  if (btnAd) btnAd->SetInteractable(isInteractable);
  const UiMaterial m = isInteractable ? UiMaterial::Default : UiMaterial::GrayScale;  // matGrayScale
  if (imgAdIcon) imgAdIcon->material = m;
  if (imgExtra) imgExtra->material = imgAdIcon ? imgAdIcon->material : m;
}

}  // namespace qv
