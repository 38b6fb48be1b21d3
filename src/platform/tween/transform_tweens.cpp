/*
 * Builds tweens for an object's position, scale and rotation. Each function checks the object,
 * then gives Tween::To or Tween::Punch a getter and a setter that capture the raw pointer, with
 * the object itself as the target. For a null or destroyed object the result is an empty Tween, on
 * which chained options do nothing.
 */
#include "platform/tween/transform_tweens.h"

#include "platform/core/log.h"

namespace qv {
namespace {

// The operation name is used only in the warning, so the log tells which call was refused.
bool Usable(const GameObject* obj, const char* operation) {
  if (obj && !obj->destroyed()) return true;
  log::Warnf("Tween:{} => ignored: no object", operation);
  return false;
}

// The tween dies with the object, so the captured pointer is never used after it is gone.
float ParentRotation(const GameObject* obj) { return obj->parent() ? obj->parent()->rotation() : 0.f; }

// One axis of a position (world or local); the other axes keep the values they have at each step.
template <Vec3 (GameObject::*Get)() const, void (GameObject::*Set)(Vec3)>
Tween MoveAxis(GameObject* obj, const char* what, float Vec3::*axis, float to, float duration) {
  // Get and Set are template arguments, so one body serves world and local positions and the
  // lambdas carry just the object and the axis.
  if (!Usable(obj, what)) return {};
  return Tween::To(
      obj, [obj, axis] { return (obj->*Get)().*axis; },
      [obj, axis](float v) {
        // The whole position is read again at each step, so DOMoveX and DOMoveY can run together:
        // with the object at (2, 5, 0), an x step to 3 writes (3, 5, 0).
        Vec3 p = (obj->*Get)();
        p.*axis = v;
        (obj->*Set)(p);
      },
      to, duration);
}

}  // namespace

// Writes all three axes, depth included. Run beside a DOMoveX on the same object, the two
// overwrite each other's x and the one stepped later wins.
Tween DOMove(GameObject* obj, Vec3 to, float duration) {
  if (!Usable(obj, "DOMove")) return {};
  return Tween::To(obj, [obj] { return obj->position(); }, [obj](Vec3 p) { obj->SetPosition(p); }, to, duration);
}

Tween DOMoveX(GameObject* obj, float to, float duration) {
  return MoveAxis<&GameObject::position, &GameObject::SetPosition>(obj, "DOMoveX", &Vec3::x, to, duration);
}

Tween DOMoveY(GameObject* obj, float to, float duration) {
  return MoveAxis<&GameObject::position, &GameObject::SetPosition>(obj, "DOMoveY", &Vec3::y, to, duration);
}

// The goal is relative to the parent, so the object is carried along if the parent moves, while
// DOMove heads for a fixed point in the world.
Tween DOLocalMove(GameObject* obj, Vec3 to, float duration) {
  if (!Usable(obj, "DOLocalMove")) return {};
  return Tween::To(obj, [obj] { return obj->localPosition(); }, [obj](Vec3 p) { obj->SetLocalPosition(p); }, to,
                   duration);
}

Tween DOLocalMoveX(GameObject* obj, float to, float duration) {
  return MoveAxis<&GameObject::localPosition, &GameObject::SetLocalPosition>(obj, "DOLocalMoveX", &Vec3::x, to, duration);
}

Tween DOLocalMoveY(GameObject* obj, float to, float duration) {
  return MoveAxis<&GameObject::localPosition, &GameObject::SetLocalPosition>(obj, "DOLocalMoveY", &Vec3::y, to, duration);
}

// Both axes get the same goal, so an object scaled unevenly ends up even: 1.3 becomes (1.3, 1.3).
// The object is checked in the Vec2 overload.
Tween DOScale(GameObject* obj, float to, float duration) { return DOScale(obj, Vec2{to, to}, duration); }

Tween DOScale(GameObject* obj, Vec2 to, float duration) {
  if (!Usable(obj, "DOScale")) return {};
  return Tween::To(obj, [obj] { return obj->localScale(); }, [obj](Vec2 s) { obj->SetLocalScale(s); }, to,
                   duration);
}

// The setter takes y as it is at that moment, which lets DOScaleY run at the same time.
Tween DOScaleX(GameObject* obj, float to, float duration) {
  if (!Usable(obj, "DOScaleX")) return {};
  return Tween::To(
      obj, [obj] { return obj->localScale().x; },
      [obj](float x) { obj->SetLocalScale(Vec2{x, obj->localScale().y}); }, to, duration);
}

Tween DOScaleY(GameObject* obj, float to, float duration) {
  if (!Usable(obj, "DOScaleY")) return {};
  return Tween::To(
      obj, [obj] { return obj->localScale().y; },
      [obj](float y) { obj->SetLocalScale(Vec2{obj->localScale().x, y}); }, to, duration);
}

// The parent's rotation is read anew on each get and set, so the world angle keeps to the curve
// while the parent turns. With the parent at 30, a value of 90 is stored as a local 60. The sum is
// not wrapped: a parent at 350 and a local 20 start from 370.
Tween DORotate(GameObject* obj, float degrees, float duration) {
  if (!Usable(obj, "DORotate")) return {};
  return Tween::To(
      obj, [obj] { return ParentRotation(obj) + obj->localRotation(); },
      [obj](float r) { obj->SetLocalRotation(r - ParentRotation(obj)); }, degrees, duration);
}

Tween DOLocalRotate(GameObject* obj, float degrees, float duration) {
  if (!Usable(obj, "DOLocalRotate")) return {};
  return Tween::To(obj, [obj] { return obj->localRotation(); }, [obj](float r) { obj->SetLocalRotation(r); },
                   degrees, duration);
}

// Strength is how far to swing from the local position, not a place to go to.
Tween DOPunchPosition(GameObject* obj, Vec3 strength, float duration, int vibrato, float elasticity) {
  if (!Usable(obj, "DOPunchPosition")) return {};
  return Tween::Punch(obj, [obj] { return obj->localPosition(); }, [obj](Vec3 p) { obj->SetLocalPosition(p); },
                      strength, duration, vibrato, elasticity);
}

Tween DOPunchScale(GameObject* obj, Vec2 strength, float duration, int vibrato, float elasticity) {
  if (!Usable(obj, "DOPunchScale")) return {};
  return Tween::Punch(obj, [obj] { return obj->localScale(); }, [obj](Vec2 s) { obj->SetLocalScale(s); },
                      strength, duration, vibrato, elasticity);
}

// Swings both axes by the same amount; the Vec2 overload does the check.
Tween DOPunchScale(GameObject* obj, float strength, float duration, int vibrato, float elasticity) {
  return DOPunchScale(obj, Vec2{strength, strength}, duration, vibrato, elasticity);
}

// Works on the local angle, so unlike DORotate it takes no account of the parent.
Tween DOPunchRotation(GameObject* obj, float degrees, float duration, int vibrato, float elasticity) {
  if (!Usable(obj, "DOPunchRotation")) return {};
  return Tween::Punch(obj, [obj] { return obj->localRotation(); }, [obj](float r) { obj->SetLocalRotation(r); },
                      degrees, duration, vibrato, elasticity);
}

}  // namespace qv
