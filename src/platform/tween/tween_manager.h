// Runs every tween and sequence of the game, one step per frame.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace qv {

class TweenCore;

class TweenManager {
 public:
  TweenManager();
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // Moves every top-level tween on by its time (unscaled ones by `unscaledDt`). Tweens made during
  // the step start with the next one; a tween killed during the step is not touched again.
  void Step(float dt, float unscaledDt);

  // Used by the tween handles.
  void Add(std::shared_ptr<TweenCore> tween);
  // Kills the top-level tweens and sequences that animate `key`; returns how many.
  int Kill(const void* key, bool complete);
  bool IsTweening(const void* key) const;
  void KillAll(bool complete);

  // Top-level tweens and sequences not yet over.
  size_t activeCount() const;

 private:
  // Visits the live top-level tweens present when called (not those added meanwhile).
  template <class Fn>
  void ForEachLive(Fn&& fn);

  std::vector<std::shared_ptr<TweenCore>> active_;
  std::vector<std::shared_ptr<TweenCore>> pending_;  // made during a step
  bool stepping_ = false;
};

}  // namespace qv
