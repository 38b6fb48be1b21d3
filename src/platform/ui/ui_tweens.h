// Tweens of UI properties: fill amount, alpha, colour, anchored position and a group's alpha.
#pragma once

#include "platform/core/math.h"
#include "platform/tween/tween.h"

namespace qv {

class CanvasGroup;
class Graphic;
class Image;
class RectTransform;

Tween DOFillAmount(Image* image, float to, float duration);
Tween DOFade(Graphic* graphic, float to, float duration);
Tween DOColor(Graphic* graphic, Color to, float duration);
Tween DOFade(CanvasGroup* group, float to, float duration);
Tween DOAnchorPos(RectTransform* rt, Vec2 to, float duration);

}  // namespace qv
