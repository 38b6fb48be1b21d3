/*
 * Keeps tweens and callbacks in one list sorted by time and plays them from a moving playhead. The
 * building calls place entries and stretch the duration. Render then turns a move of the playhead
 * into a local time for the tweens it reaches and fires the callbacks it crosses, forwards or
 * backwards. Kill and Finish pass on to the tweens held.
 */
#include "platform/tween/sequence_core.h"

#include <algorithm>

#include "platform/core/log.h"

namespace qv {

SequenceCore::SequenceCore() {
  // A sequence's times are meant literally; an ease would bend every placement in it.
  ease = Ease::Linear;
}

bool SequenceCore::CanBuild(const char* operation) const {
  // A nested sequence is closed too, since its parent has already counted its length.
  if (played() || nested) {
    log::Warnf("Sequence:{} => ignored: the sequence has already started or is nested", operation);
    return false;
  }
  return true;
}

void SequenceCore::Place(Entry entry) {
  // upper_bound lands behind entries of equal time, which keeps them in the order they were
  // placed.
  auto at = std::upper_bound(entries_.begin(), entries_.end(), entry.time,
                             [](double t, const Entry& e) { return t < e.time; });
  entries_.insert(at, std::move(entry));
}

bool SequenceCore::Insert(double time, const std::shared_ptr<TweenCore>& tween) {
  if (!CanBuild("Insert")) return false;
  if (!tween || tween.get() == this) {
    log::Warn("Sequence:Insert => ignored: no tween");
    return false;
  }
  // A tween has one driver and must join before it first plays, so its start is still open.
  if (tween->killed || tween->finished || tween->nested || tween->played()) {
    log::Warn("Sequence:Insert => ignored: the tween is already playing, nested or over");
    return false;
  }
  if (tween->infinite()) {
    // A sequence must be able to end; a nested endless tween plays once.
    log::Warn("Sequence:Insert => an endless tween plays once inside a sequence");
    tween->loops = 1;
  }
  time = std::max(0.0, time);
  tween->nested = true;
  lastInsertTime_ = time;
  // The length is read here once, after endless loops were cut to 1, so delay and loops must be
  // set before insertion. A tween of length 0.25 placed at 0.5 stretches a duration of 0.6 to
  // 0.75.
  duration = std::max(duration, static_cast<float>(time + tween->totalLength()));
  Place({time, tween, nullptr});
  return true;
}

bool SequenceCore::InsertCallback(double time, std::function<void()> fn) {
  if (!CanBuild("InsertCallback") || !fn) return false;
  time = std::max(0.0, time);
  duration = std::max(duration, static_cast<float>(time));
  Place({time, nullptr, std::move(fn)});
  return true;
}

bool SequenceCore::AppendInterval(double seconds) {
  if (!CanBuild("AppendInterval")) return false;
  // An interval leaves no entry; it just moves the end, where the next Append goes.
  duration += static_cast<float>(std::max(0.0, seconds));
  return true;
}

void SequenceCore::Kill() {
  // Also ends a Render in progress, whose loops test this flag before each entry, so a callback
  // may kill its own sequence.
  killed = true;
  for (auto& e : entries_)
    if (e.tween) e.tween->Kill();
}

void SequenceCore::Finish() {
  finished = true;
  for (auto& e : entries_)
    if (e.tween) e.tween->Finish();
}

bool SequenceCore::HasTarget(const void* key) const {
  if (!key) return false;
  if (link.key == key) return true;
  for (const auto& e : entries_)
    if (e.tween && !e.tween->killed && e.tween->HasTarget(key)) return true;
  return false;
}

bool SequenceCore::TargetGone() const {
  if (link.gone()) return true;
  int total = 0, alive = 0;
  CountTargets(total, alive);
  // One living target keeps the sequence going, and one made only of callbacks has no targets to
  // lose. A link that is gone ends it regardless.
  return total > 0 && alive == 0;
}

// Adds to the counters rather than setting them, so nested sequences sum up; the caller starts
// them at zero.
void SequenceCore::CountTargets(int& total, int& alive) const {
  for (const auto& e : entries_)
    if (e.tween) e.tween->CountTargets(total, alive);
}

void SequenceCore::Render(double from, double to, bool includeStart, bool callbacks) {
  if (ease != Ease::Linear && duration > 0) {
    from = duration * EvaluateEase(ease, static_cast<float>(from / duration));
    to = duration * EvaluateEase(ease, static_cast<float>(to / duration));
  }
  constexpr double eps = kTweenEpsilon;
  // Tested after easing, because a curve can turn back: with Flash, going from 0.4 to 0.5 of the
  // time moves the playhead from 0.8 to 0.5 of the duration.
  if (to >= from) {
    // Forward: in placement order, so a tween placed later starts from what earlier ones left.
    for (size_t i = 0; i < entries_.size() && !killed; ++i) {
      Entry& e = entries_[i];
      if (e.time > to + eps) break;
      if (e.callback) {
        // The window excludes from and includes to, so a callback at 0.5 fires in the step 0.4 to
        // 0.5 and not again in 0.5 to 0.6. includeStart adds the starting point itself.
        if (callbacks && (e.time > from + eps || (includeStart && e.time >= from - eps))) e.callback();
        continue;
      }
      if (e.tween->killed) continue;
      // Tweens already passed are clamped to their end. One placed at 0.1 with length 0.2 gets
      // 0.15 when the playhead is at 0.25, and 0.2 from 0.3 on.
      e.tween->GotoTime(std::clamp(to - e.time, 0.0, e.tween->totalLength()), callbacks);
    }
  } else {
    // Backwards runs last to first, so where tweens share a property the earliest one writes last
    // and its value stands.
    for (size_t i = entries_.size(); i-- > 0 && !killed;) {
      Entry& e = entries_[i];
      // Not reached yet. Entries before `to` are not skipped, since a tween that began earlier may
      // still be under way there.
      if (e.time > from + eps) continue;
      if (e.callback) {
        if (callbacks && e.time >= to - eps && (e.time < from - eps || (includeStart && e.time <= from + eps)))
          e.callback();
        continue;
      }
      if (e.tween->killed) continue;
      e.tween->GotoTime(std::clamp(to - e.time, 0.0, e.tween->totalLength()), callbacks);
    }
  }
}

void SequenceCore::Rewind() {
  // Reverse order leaves the start value of the earliest tween in place; unstarted tweens are left
  // alone and no callbacks fire.
  for (size_t i = entries_.size(); i-- > 0 && !killed;) {
    Entry& e = entries_[i];
    if (e.tween && !e.tween->killed && e.tween->started()) e.tween->GotoTime(0, false);
  }
}

}  // namespace qv
