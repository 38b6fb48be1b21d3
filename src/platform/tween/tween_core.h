// The shared timeline of tweens and sequences: delay, loops, completion. Owned by the tween module.
#pragma once

#include <functional>
#include <memory>

#include "platform/tween/ease.h"
#include "platform/tween/tween_target.h"

namespace qv {

enum class LoopType {
  Restart,  // every pass plays from the start
  Yoyo,     // passes alternate forward and backward
};

// A tween's timeline is [0, delay + duration × loops]. Moving along it (either way) renders
// each loop pass that the move crosses; the subclasses render one pass.
class TweenCore {
 public:
  virtual ~TweenCore() = default;

  // Options
  float delay = 0;
  float duration = 0;  // one pass
  Ease ease = kDefaultEase;
  int loops = 1;       // -1: forever
  LoopType loopType = LoopType::Restart;
  bool unscaled = false;
  bool relative = false;  // value tweens: the given value is an offset from the current one
  std::function<void()> onComplete;
  std::function<void()> onUpdate;
  TweenTarget link;    // an extra object the tween dies with

  // State
  bool killed = false;    // never rendered again
  bool finished = false;  // a top-level tween that has reached its end
  bool nested = false;    // owned by a sequence; the manager no longer steps it
  bool started() const { return started_; }
  double position() const { return position_; }

  bool infinite() const { return loops < 0 && duration > 0; }
  int passes() const { return (loops < 1 || duration <= 0) ? 1 : loops; }
  // Whole timeline, delay included (a large number when infinite).
  double totalLength() const;

  // Moves a top-level tween on by dt and marks it finished at its end.
  void Advance(double dt);
  // Moves the playhead to `time` on the timeline; `callbacks` false moves silently (a rewind).
  void GotoTime(double time, bool callbacks = true);
  // Jumps to the end (an infinite tween: the end of its next forward pass), running callbacks.
  void Complete();
  // Marks this and everything it owns as killed; no setter or callback runs afterwards.
  virtual void Kill();
  // Marks this (and everything it owns) as done playing.
  virtual void Finish();
  // Whether the playhead has ever rendered; options and nesting are fixed from then on.
  bool played() const { return entered_; }

  // Target queries
  virtual bool HasTarget(const void* key) const = 0;
  // True once the objects it animates are all destroyed (or its link is).
  virtual bool TargetGone() const = 0;
  // Adds the targets it animates that have a life token, and how many of them are alive.
  virtual void CountTargets(int& total, int& alive) const = 0;

  // Value tweens: run from the given end value to the current one, showing the start at once.
  // Others refuse (false).
  virtual bool FromEnd() { return false; }

 protected:
  // Called once, when the playhead first passes the delay: capture start values here.
  virtual void Startup() {}
  // Renders one pass between two content positions in [0, duration]. `includeStart` says whether
  // a moment exactly at `from` counts as crossed (the first entry of a pass).
  virtual void Render(double from, double to, bool includeStart, bool callbacks) = 0;
  // Before a restart pass replays: put what this owns back to its start.
  virtual void Rewind() {}

  void EnsureStarted();

 private:
  void Walk(double a, double b, bool entering, bool callbacks);

  double position_ = 0;
  bool started_ = false;
  bool entered_ = false;  // a pass has been rendered at least once
  bool atEnd_ = false;
};

// Closeness under which two moments on a timeline count as the same (18 × 1/60 s is 0.3 s).
constexpr double kTweenEpsilon = 1e-6;

}  // namespace qv
