/*
 * Moves a playhead along a timeline of delay and loop passes and turns each move into Render
 * calls. Advance and Complete go through GotoTime, which captures start values once the delay is
 * over and hands the move to Walk, where it is split at pass boundaries. Setters and callbacks can
 * kill the tween midway, so killed is tested again after them.
 */
#include "platform/tween/tween_core.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

double TweenCore::totalLength() const {
  if (infinite()) return std::numeric_limits<double>::max();
  return delay + static_cast<double>(std::max(0.f, duration)) * passes();
}

void TweenCore::EnsureStarted() {
  if (started_) return;
  started_ = true;
  Startup();
}

void TweenCore::Advance(double dt) {
  if (killed || finished) return;
  GotoTime(position_ + dt);
  if (!killed && atEnd_) Finish();
}

void TweenCore::Finish() { finished = true; }

void TweenCore::GotoTime(double time, bool callbacks) {
  if (killed) return;
  if (TargetGone()) {
    Kill();  // its objects are gone: die without touching them
    return;
  }
  const double total = totalLength();
  // Snapping to the exact total lets the end test below succeed despite rounding, and cuts off
  // overshoot: 0.31 on a 0.3 timeline becomes 0.3.
  if (!infinite() && time > total - kTweenEpsilon) time = total;
  if (time < kTweenEpsilon) time = 0;
  const double from = position_;
  // The first move must render even when time is still 0, since position_ starts there too.
  if (entered_ && time == from) return;
  position_ = time;
  if (!started_) {
    if (time < delay - kTweenEpsilon) return;  // still waiting out the delay
    EnsureStarted();
    if (killed) return;
  }
  const double a = std::max(0.0, from - delay);
  const double b = std::max(0.0, time - delay);
  const bool entering = !entered_;
  entered_ = true;
  Walk(a, b, entering, callbacks);
  if (killed) return;
  if (callbacks && onUpdate) onUpdate();
  if (killed) return;
  const bool end = !infinite() && time >= total;
  // atEnd_ makes onComplete run once per arrival; moving back off the end rearms it.
  if (end && !atEnd_) {
    atEnd_ = true;
    if (callbacks && onComplete) onComplete();
  } else if (!end) {
    atEnd_ = false;
  }
}

void TweenCore::Walk(double a, double b, bool entering, bool callbacks) {
  const double dur = duration;
  if (dur <= 0) {
    Render(0, 0, entering, callbacks);
    return;
  }
  if (a == b && !entering) return;
  const bool forward = b >= a;
  const long long last = infinite() ? std::numeric_limits<long long>::max() : passes() - 1;
  // The pass a moment belongs to; a moment on a boundary ends the earlier pass when moving
  // forward and starts the later one when moving back.
  auto passAt = [&](double x) {
    const double q = x / dur, r = std::round(q);
    long long k;
    if (std::fabs(x - r * dur) < kTweenEpsilon) {
      k = static_cast<long long>(r);
      // A forward move that leaves a boundary thus begins in the earlier pass, so the next one
      // still gets its Rewind.
      if (forward && k > 0) --k;
    } else {
      k = static_cast<long long>(std::floor(q));
    }
    return std::clamp(k, 0LL, last);
  };
  const long long ia = passAt(a), ib = passAt(b);
  for (long long i = ia;; i += forward ? 1 : -1) {
    double sa = i == ia ? a - static_cast<double>(i) * dur : (forward ? 0 : dur);
    double sb = i == ib ? b - static_cast<double>(i) * dur : (forward ? dur : 0);
    sa = std::clamp(sa, 0.0, dur);
    sb = std::clamp(sb, 0.0, dur);
    if (dur - sb < kTweenEpsilon) sb = dur;
    if (sb < kTweenEpsilon) sb = 0;
    const bool reversed = loopType == LoopType::Yoyo && (i % 2 == 1);
    const double ca = reversed ? dur - sa : sa;
    const double cb = reversed ? dur - sb : sb;
    bool includeStart = entering;
    if (i != ia) {
      // A restart pass begins afresh; a yoyo pass begins where the last one ended.
      includeStart = loopType == LoopType::Restart;
      if (loopType == LoopType::Restart && forward) Rewind();
    }
    Render(ca, cb, includeStart, callbacks);
    if (killed || i == ib) return;
  }
}

void TweenCore::Complete() {
  if (killed || finished) return;
  double end = totalLength();
  if (infinite()) {
    // The end of the next forward pass.
    const double local = std::max(0.0, position_ - delay);
    long long k = static_cast<long long>(std::floor(local / duration + kTweenEpsilon));
    // An odd yoyo pass runs backward, so the one after it is taken: 0.7 s into 0.5 s passes gives
    // k = 2 and an end at 1.5 s plus the delay.
    if (loopType == LoopType::Yoyo && k % 2 == 1) ++k;
    end = delay + static_cast<double>(k + 1) * duration;
  }
  GotoTime(end);
  if (killed) return;
  // GotoTime sees no end on an infinite tween, so its onComplete runs here.
  if (infinite() && onComplete) onComplete();
  if (!killed) Finish();
}

void TweenCore::Kill() { killed = true; }

}  // namespace qv
