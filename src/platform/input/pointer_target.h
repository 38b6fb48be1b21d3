// Anything the pointer can hit: world touch areas and UI elements share one topmost-first hit test.
#pragma once

#include <memory>

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/render/sort_key.h"

namespace qv {

class GameObject;
class InputSystem;

// The plane a target is ranked in: the overlay (screen-space UI) lies above the whole world.
enum class PointerPlane { World = 0, Overlay = 1 };

// Derive from this and register it with InputSystem::AddTarget to join the hit test (the UI kit does).
// World colliders take part without registering: Physics2D finds them by position.
class PointerTarget {
 public:
  PointerTarget();
  virtual ~PointerTarget();
  PointerTarget(const PointerTarget&) = delete;
  PointerTarget& operator=(const PointerTarget&) = delete;

  // True when the screen point (pixels, origin top left) lies on this target.
  virtual bool HitTest(Vec2 screenPx) const = 0;
  // Rank within the plane: the target that draws last is asked first.
  virtual SortKey sortKey() const = 0;
  virtual PointerPlane plane() const { return PointerPlane::Overlay; }
  // The object whose components receive the pointer notices.
  virtual GameObject* pointerObject() const = 0;
  // A disabled target is transparent: it receives nothing and hides nothing below it.
  virtual bool pointerEnabled() const = 0;

  const std::shared_ptr<LifeToken>& pointerLife() const { return life_; }
  // Exact ties go to the target registered or shown last.
  unsigned long long pointerSerial() const { return serial_; }
  void BumpPointerSerial();

 private:
  friend class InputSystem;
  std::shared_ptr<LifeToken> life_;
  unsigned long long serial_ = 0;
  InputSystem* registry_ = nullptr;
};

// True when `a` is asked before `b`: higher plane, then later in draw order, then later serial.
bool RanksAbove(const PointerTarget& a, const PointerTarget& b);

}  // namespace qv
