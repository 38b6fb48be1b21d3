// A timeline of tweens and callbacks placed at times; it owns and plays them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/tween/tween_core.h"

namespace qv {

class SequenceCore final : public TweenCore {
 public:
  SequenceCore();

  // Building: allowed until the sequence first plays, and not once it is itself nested.
  // Places `tween` with its delay and loops at `time`; false (and a log line) when refused.
  bool Insert(double time, const std::shared_ptr<TweenCore>& tween);
  bool InsertCallback(double time, std::function<void()> fn);
  bool AppendInterval(double seconds);
  // Where the last tween was placed (Join puts the next one there too).
  double lastInsertTime() const { return lastInsertTime_; }

  void Kill() override;
  void Finish() override;
  bool HasTarget(const void* key) const override;
  bool TargetGone() const override;
  void CountTargets(int& total, int& alive) const override;

 protected:
  void Render(double from, double to, bool includeStart, bool callbacks) override;
  void Rewind() override;

 private:
  struct Entry {
    double time = 0;
    std::shared_ptr<TweenCore> tween;  // or
    std::function<void()> callback;
  };
  bool CanBuild(const char* operation) const;
  void Place(Entry entry);

  std::vector<Entry> entries_;  // by time, then in the order they were placed
  double lastInsertTime_ = 0;
};

}  // namespace qv
