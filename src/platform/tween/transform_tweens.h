// Ready tweens of a GameObject's transform; each has the object as its target.
#pragma once

#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/tween/tween.h"

namespace qv {

// Position in the world, and along one world axis.
Tween DOMove(GameObject* obj, Vec3 to, float duration);
Tween DOMoveX(GameObject* obj, float to, float duration);
Tween DOMoveY(GameObject* obj, float to, float duration);

// Position under the parent (depth included), and along one axis.
Tween DOLocalMove(GameObject* obj, Vec3 to, float duration);
Tween DOLocalMoveX(GameObject* obj, float to, float duration);
Tween DOLocalMoveY(GameObject* obj, float to, float duration);

// Local scale: both axes, or one.
Tween DOScale(GameObject* obj, float to, float duration);
Tween DOScale(GameObject* obj, Vec2 to, float duration);
Tween DOScaleX(GameObject* obj, float to, float duration);
Tween DOScaleY(GameObject* obj, float to, float duration);

// Rotation about the view axis in degrees, in the world or under the parent. Angles are taken as
// they are (from 360 to 0 is a full turn).
Tween DORotate(GameObject* obj, float degrees, float duration);
Tween DOLocalRotate(GameObject* obj, float degrees, float duration);

// Punches of the local position, scale and rotation: `vibrato` swings around the start, ending
// there exactly.
Tween DOPunchPosition(GameObject* obj, Vec3 strength, float duration, int vibrato = 10, float elasticity = 1);
Tween DOPunchScale(GameObject* obj, Vec2 strength, float duration, int vibrato = 10, float elasticity = 1);
Tween DOPunchScale(GameObject* obj, float strength, float duration, int vibrato = 10, float elasticity = 1);
Tween DOPunchRotation(GameObject* obj, float degrees, float duration, int vibrato = 10, float elasticity = 1);

}  // namespace qv
