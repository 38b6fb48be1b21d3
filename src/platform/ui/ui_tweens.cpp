/*
 * Builds tweens for UI values by handing Tween::To a target, a getter, a setter, the end value and
 * the duration. Nothing is stored here; the returned Tween is the caller's handle.
 */
#include "platform/ui/ui_tweens.h"

#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace qv {

// The tweens hold raw pointers: each dies with its target's life token before they could dangle.

Tween DOFillAmount(Image* image, float to, float duration) {
  return Tween::To(
      image, [image] { return image->fillAmount; }, [image](float v) { image->SetFillAmount(v); }, to, duration);
}

// Writes only the alpha, so red, green and blue can change meanwhile.
Tween DOFade(Graphic* graphic, float to, float duration) {
  return Tween::To(
      graphic, [graphic] { return graphic->color.a; }, [graphic](float v) { graphic->color.a = v; }, to, duration);
}

// Writes alpha as well, so it competes with a DOFade running on the same graphic.
Tween DOColor(Graphic* graphic, Color to, float duration) {
  return Tween::To(
      graphic, [graphic] { return graphic->color; }, [graphic](Color c) { graphic->color = c; }, to, duration);
}

Tween DOFade(CanvasGroup* group, float to, float duration) {
  return Tween::To(
      group, [group] { return group->alpha; }, [group](float v) { group->alpha = v; }, to, duration);
}

Tween DOAnchorPos(RectTransform* rt, Vec2 to, float duration) {
  // The setter places the object at once, without waiting for a layout pass.
  return Tween::To(
      rt, [rt] { return rt->anchoredPosition(); }, [rt](Vec2 v) { rt->SetAnchoredPosition(v); }, to, duration);
}

}  // namespace qv
