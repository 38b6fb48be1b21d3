// Sequence handles: tweens and callbacks placed on one timeline, played as one tween.
//
//   Sequence s = Sequence::Create();
//   s.Insert(0, DOScale(content, 1.3f, 0.1f)).Insert(0, DOLocalMove(tile, {0, 0, 0}, 0.3f));
//   s.InsertCallback(0.1f, [] { PlaySound("tile_move_to_slot"); });
//   s.Insert(0.1f, DOScale(content, 1, 0.2f).SetEase(Ease::InQuad)).OnComplete(done);
//
// The sequence owns what it holds: those tweens are no longer stepped on their own, each captures
// its start value when the playhead first reaches it, and Kill(target) of any of their targets
// kills the whole sequence. A sequence dies silently once every object it animates is destroyed.
#pragma once

#include <functional>

#include "platform/tween/tween.h"

namespace qv {

class SequenceCore;

class Sequence : public Tween {
 public:
  Sequence() = default;
  // A new, empty sequence; it starts with the next engine step like any tween.
  static Sequence Create();

  // Building: only before the sequence plays. Times are seconds from its start.
  Sequence& Append(Tween tween);           // after everything placed so far
  Sequence& Join(Tween tween);             // at the time of the last tween placed
  Sequence& Insert(float time, Tween tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float time, std::function<void()> fn);

  // The options of a tween, chained as a sequence. A sequence runs linearly unless an ease is set.
  Sequence& SetEase(Ease ease) { Tween::SetEase(ease); return *this; }
  Sequence& SetDelay(float seconds) { Tween::SetDelay(seconds); return *this; }
  Sequence& SetLoops(int loops, LoopType type = LoopType::Restart) { Tween::SetLoops(loops, type); return *this; }
  Sequence& OnComplete(std::function<void()> fn) { Tween::OnComplete(std::move(fn)); return *this; }
  Sequence& OnUpdate(std::function<void()> fn) { Tween::OnUpdate(std::move(fn)); return *this; }
  Sequence& SetUnscaled(bool unscaled = true) { Tween::SetUnscaled(unscaled); return *this; }
  Sequence& SetLink(TweenTarget target) { Tween::SetLink(std::move(target)); return *this; }

 private:
  explicit Sequence(Tween handle) : Tween(std::move(handle)) {}
  std::shared_ptr<SequenceCore> seq() const;
};

}  // namespace qv
