// What a tween animates: an identity to kill it by and a life token it dies with.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"

namespace qv {

struct TweenTarget {
  const void* key = nullptr;          // compared by Kill / IsTweening
  std::shared_ptr<LifeToken> life;    // the tween dies silently once this drops; none: never

  TweenTarget() = default;
  TweenTarget(std::nullptr_t) {}
  TweenTarget(const GameObject* obj) : key(obj), life(obj ? obj->lifeToken() : nullptr) {}
  // Components are keyed by their Component base, so a derived pointer matches the same target.
  TweenTarget(const Component* c) : key(c), life(c ? c->lifeToken() : nullptr) {}
  template <class T>
  TweenTarget(const WeakRef<T>& ref) : TweenTarget(ref.getUnchecked()) {}
  // Anything else that shares a life token.
  TweenTarget(const void* k, std::shared_ptr<LifeToken> token) : key(k), life(std::move(token)) {}

  bool gone() const { return life && !life->alive; }
};

}  // namespace qv
