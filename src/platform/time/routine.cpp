/*
 * Runs coroutines as per-component routines, resumed from the frame loop. Start runs a routine at
 * once up to its first wait; Step later resumes those whose wait is over. The awaiters know no
 * runner: they leave their wait and the coroutine to resume in the entry that tRunning points to,
 * which Resume sets around each resumption. Stopping only marks an entry, and Compact frees marked
 * entries once no Start or Step is on the stack.
 */
#include "platform/time/routine.h"

#include <algorithm>
#include <cmath>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/time/game_clock.h"

namespace qv {
namespace {
// The entry being resumed on this thread, or null outside Resume; this is how awaiters find where
// to store their wait.
thread_local RoutineRunner::Entry* tRunning = nullptr;
// Absorbs rounding in summed frame times: ten steps of 0.1 give 0.9999999999999999, which must
// still end a wait until 1.0.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

// Routine

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
  if (auto next = h.promise().continuation) {
    // The parent becomes innermost before it runs, so a later Resume does not touch the ended
    // child.
    RoutineRunner::SetInnermost(next);
    return next;
  }
  // No parent: control returns to Resume, which sees the root done.
  return std::noop_coroutine();
}

// The exception is swallowed here and the routine goes on to its final suspend, so a parent
// awaiting it continues as if it had returned normally.
void Routine::promise_type::unhandled_exception() {
  log::Error("Routine:unhandled_exception => a routine threw; it ends here");
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = {};
  }
  return *this;
}

// Frees the frame unless release() handed it to the runner. A temporary awaited by a parent lives
// in the parent's frame, so destroying the root also destroys the routines nested in it.
Routine::~Routine() {
  if (h_) h_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<> parent) noexcept {
  // The awaiting coroutine must itself be a Routine: its handle is rebuilt from a bare address
  // with Routine's promise type.
  h_.promise().continuation = Handle::from_address(parent.address());
  RoutineRunner::SetInnermost(h_);
  return h_;
}

// Awaitables

void WaitAwaiter::await_suspend(std::coroutine_handle<> h) noexcept { RoutineRunner::SetWait(std::move(wait), h); }

// The earliest frame on which a wait may end. Seconds(0) called in frame 10 gets frame 11, so even
// an empty wait gives up the rest of the frame.
static uint64_t NextFrameNumber() { return Engine::Get().frameCount() + 1; }

// The deadline is fixed when this is called, not when the result is awaited. At time scale 0 game
// time stands still and the wait does not end; RealSeconds still does.
WaitAwaiter Seconds(double gameSeconds) {
  RoutineWait w;
  w.kind = RoutineWait::Kind::GameTime;
  w.until = Engine::Get().gameClock().time() + gameSeconds;
  w.frame = NextFrameNumber();
  return {std::move(w)};
}

WaitAwaiter RealSeconds(double unscaledSeconds) {
  RoutineWait w;
  w.kind = RoutineWait::Kind::RealTime;
  w.until = Engine::Get().gameClock().unscaledTime() + unscaledSeconds;
  w.frame = NextFrameNumber();
  return {std::move(w)};
}

WaitAwaiter NextFrame() {
  RoutineWait w;
  w.kind = RoutineWait::Kind::Frame;
  w.frame = NextFrameNumber();
  return {std::move(w)};
}

WaitAwaiter Until(std::function<bool()> condition) {
  RoutineWait w;
  w.kind = RoutineWait::Kind::Condition;
  w.condition = std::move(condition);
  w.frame = NextFrameNumber();
  return {std::move(w)};
}

// RoutineRunner

RoutineRunner::~RoutineRunner() {
  for (auto& e : entries_)
    if (e->root) e->root.destroy();
}

RoutineRunner::Entry* RoutineRunner::Running() { return tRunning; }

void RoutineRunner::SetWait(RoutineWait wait, std::coroutine_handle<> innermost) {
  // Without a running entry there is nowhere to keep the wait, so nothing will resume the
  // coroutine.
  if (!tRunning) {
    log::Error("RoutineRunner:SetWait => a routine waited outside the runner");
    return;
  }
  tRunning->wait = std::move(wait);
  tRunning->innermost = innermost;
}

void RoutineRunner::SetInnermost(std::coroutine_handle<> h) {
  if (tRunning) tRunning->innermost = h;
}

RoutineId RoutineRunner::Start(Component* owner, Routine routine) {
  // Ids count from 1, which leaves 0 to mean that nothing is left running.
  if (!routine.valid()) return 0;
  auto e = std::make_unique<Entry>();
  e->id = nextId_++;
  e->owner = owner;
  e->root = routine.release();
  e->innermost = e->root;
  // Stays valid if the routine starts others: the vector may reallocate, but the entries sit
  // behind unique_ptrs.
  Entry& ref = *e;
  entries_.push_back(std::move(e));
  ++depth_;
  Resume(ref);
  --depth_;
  // Read before compacting: a routine that ended at once is removed there.
  const RoutineId id = ref.finished ? 0 : ref.id;
  if (depth_ == 0) Compact();
  return id;
}

bool RoutineRunner::Resume(Entry& e) {
  // Start can be called from inside a routine, so the outer entry is put back for the waits that
  // follow.
  Entry* saved = tRunning;
  tRunning = &e;
  e.wait = {};
  e.innermost.resume();
  tRunning = saved;
  // The root decides, because an inner routine may end while the outer one goes on.
  if (e.root.done()) e.finished = true;
  return !e.finished;
}

// A routine may stop itself: it runs on to its next suspension, and its frame is freed only when
// depth_ is back to 0.
void RoutineRunner::Stop(RoutineId id) {
  for (auto& e : entries_)
    if (e->id == id) e->stopped = true;
  if (depth_ == 0) Compact();
}

void RoutineRunner::StopAll(const Component* owner) {
  for (auto& e : entries_)
    if (e->owner.getUnchecked() == owner) e->stopped = true;
  if (depth_ == 0) Compact();
}

void RoutineRunner::Step() {
  Engine& engine = Engine::Get();
  const double t = engine.gameClock().time();
  const double rt = engine.gameClock().unscaledTime();
  const uint64_t frame = engine.frameCount();
  ++depth_;
  const size_t n = entries_.size();  // routines started during this step wait for the next
  for (size_t i = 0; i < n; ++i) {
    Entry& e = *entries_[i];
    if (e.finished || e.stopped) continue;
    Component* owner = e.owner.get();
    // A missing or inactive owner ends the routine for good; reactivating the object does not
    // bring it back. Checking this before the wait keeps conditions from being called for an owner
    // that is gone.
    if (!owner || !owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
      e.stopped = true;
      continue;
    }
    if (frame < e.wait.frame) continue;
    bool ready = false;
    switch (e.wait.kind) {
      case RoutineWait::Kind::None:
      case RoutineWait::Kind::Frame: ready = true; break;
      case RoutineWait::Kind::GameTime: ready = t + kTimeEpsilon >= e.wait.until; break;
      case RoutineWait::Kind::RealTime: ready = rt + kTimeEpsilon >= e.wait.until; break;
      case RoutineWait::Kind::Condition: ready = !e.wait.condition || e.wait.condition(); break;
    }
    if (ready) Resume(e);
  }
  --depth_;
  if (depth_ == 0) Compact();
}

void RoutineRunner::Compact() {
  auto dead = [](const std::unique_ptr<Entry>& e) { return e->finished || e->stopped; };
  // Entry does not destroy its coroutine, so the frame must be freed before the entry is erased.
  for (auto& e : entries_)
    if (dead(e) && e->root) {
      e->root.destroy();
      e->root = {};
    }
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), dead), entries_.end());
}

size_t RoutineRunner::count() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                           [](const auto& e) { return !e->finished && !e->stopped; }));
}

// Both parameters are taken by value because they must live in the coroutine frame until the wait
// ends. If the owner is gone or inactive at a step before then, fn is not called.
static Routine WaitThenCall(std::function<void()> fn, double seconds) {
  co_await Seconds(seconds);
  if (fn) fn();
}

RoutineId CallAfterWait(Component* owner, std::function<void()> fn, double seconds) {
  return owner->StartRoutine(WaitThenCall(std::move(fn), seconds));
}

}  // namespace qv
