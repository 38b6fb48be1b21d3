/*
 * Forwards the chained building calls to the SequenceCore behind the handle. When that core is
 * gone, or was not registered, the calls do nothing and still return the handle, so chains need no
 * checks.
 */
#include "platform/tween/sequence.h"

#include "platform/tween/sequence_core.h"

namespace qv {

Sequence Sequence::Create() { return Sequence(Register(std::make_shared<SequenceCore>())); }

std::shared_ptr<SequenceCore> Sequence::seq() const {
  // Only Create makes a non-empty Sequence, always around a SequenceCore.
  return std::static_pointer_cast<SequenceCore>(core_.lock());
}

// The current duration is the insertion time: after a 0.3 s tween and a 0.2 s interval, the next
// tween starts at 0.5.
Sequence& Sequence::Append(Tween tween) {
  if (auto s = seq()) s->Insert(s->duration, tween.core());
  return *this;
}

// Callbacks and intervals do not move this time; before any tween is placed it is 0.
Sequence& Sequence::Join(Tween tween) {
  if (auto s = seq()) s->Insert(s->lastInsertTime(), tween.core());
  return *this;
}

Sequence& Sequence::Insert(float time, Tween tween) {
  if (auto s = seq()) s->Insert(time, tween.core());
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  if (auto s = seq()) s->AppendInterval(seconds);
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  if (auto s = seq()) s->InsertCallback(s->duration, std::move(fn));
  return *this;
}

Sequence& Sequence::InsertCallback(float time, std::function<void()> fn) {
  if (auto s = seq()) s->InsertCallback(time, std::move(fn));
  return *this;
}

}  // namespace qv
