/*
 * Holds the top-level tweens and steps them in the order they were added. Callbacks may add or
 * kill tweens in the middle of a step, so additions wait in pending_ until it is over, and killing
 * only sets flags; the lists are cleaned at the end of Step.
 */
#include "platform/tween/tween_manager.h"

#include <algorithm>

#include "platform/tween/tween_core.h"

namespace qv {
namespace {

// A nested tween counts as over here because a sequence has taken it from the manager, so Step
// drops it from the list.
bool Over(const std::shared_ptr<TweenCore>& t) { return t->killed || t->finished || t->nested; }

}  // namespace

TweenManager::TweenManager() = default;

// Dropping the tweens runs nothing: no setter, no callback.
TweenManager::~TweenManager() = default;

void TweenManager::Step(float dt, float unscaledDt) {
  stepping_ = true;
  const size_t n = active_.size();
  for (size_t i = 0; i < n; ++i) {
    const std::shared_ptr<TweenCore> t = active_[i];  // kept alive through its own callbacks
    if (Over(t)) continue;
    t->Advance(t->unscaled ? unscaledDt : dt);
  }
  stepping_ = false;
  std::erase_if(active_, Over);
  // A waiting tween may already have been killed or nested during the step that made it.
  for (auto& t : pending_)
    if (!Over(t)) active_.push_back(std::move(t));
  pending_.clear();
}

void TweenManager::Add(std::shared_ptr<TweenCore> tween) {
  (stepping_ ? pending_ : active_).push_back(std::move(tween));
}

template <class Fn>
void TweenManager::ForEachLive(Fn&& fn) {
  // By index over the sizes at the start: callbacks run by `fn` may add tweens to either list.
  const size_t na = active_.size(), np = pending_.size();
  for (size_t i = 0; i < na + np; ++i) {
    // The copy stays valid if fn makes a list reallocate. With 3 active and 2 pending tweens, i =
    // 3 reads pending_[0].
    const std::shared_ptr<TweenCore> t = i < na ? active_[i] : pending_[i - na];
    if (!Over(t)) fn(*t);
  }
}

int TweenManager::Kill(const void* key, bool complete) {
  if (!key) return 0;
  int count = 0;
  ForEachLive([&](TweenCore& t) {
    if (!t.HasTarget(key)) return;
    if (complete) t.Complete();
    t.Kill();
    ++count;
  });
  return count;
}

bool TweenManager::IsTweening(const void* key) const {
  if (!key) return false;
  // A tween whose target is destroyed stays listed until its next step, so TargetGone is asked as
  // well.
  auto live = [&](const std::shared_ptr<TweenCore>& t) { return !Over(t) && !t->TargetGone() && t->HasTarget(key); };
  return std::any_of(active_.begin(), active_.end(), live) || std::any_of(pending_.begin(), pending_.end(), live);
}

void TweenManager::KillAll(bool complete) {
  ForEachLive([&](TweenCore& t) {
    if (complete) t.Complete();
    t.Kill();
  });
}

size_t TweenManager::activeCount() const {
  auto live = [](const std::shared_ptr<TweenCore>& t) { return !Over(t); };
  return static_cast<size_t>(std::count_if(active_.begin(), active_.end(), live) +
                             std::count_if(pending_.begin(), pending_.end(), live));
}

}  // namespace qv
