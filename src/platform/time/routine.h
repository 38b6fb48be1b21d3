// Routines: C++20 coroutines run by the engine on a component, resumed between frames.
//
//   Routine Blink(GameObject* o) {
//     co_await Seconds(0.3);   // game time
//     co_await NextFrame();
//     co_await Until([&] { return ready; });
//     co_await OtherRoutine(); // runs the inner routine to its end
//   }
//
// GCC 12 destroys a temporary with a destructor inside a co_await expression twice, so
// `co_await Until([sp] {...})` with a by-value shared_ptr capture corrupts memory. Capture by
// reference, or name the awaiter first: `auto w = Until(...); co_await w;`.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/handle.h"

namespace qv {

class Component;
using RoutineId = unsigned long long;

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    Handle continuation;  // the routine waiting for this one, if any
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  ~Routine();

  // Awaiting a routine runs it inside the awaiting one.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept;
  void await_resume() const noexcept {}

  Handle release() { Handle h = h_; h_ = {}; return h; }
  bool valid() const { return static_cast<bool>(h_); }

 private:
  Handle h_;
};

// What a suspended routine waits for.
struct RoutineWait {
  enum class Kind { None, Frame, GameTime, RealTime, Condition } kind = Kind::None;
  double until = 0;
  uint64_t frame = 0;
  std::function<bool()> condition;
};

// Awaitables
struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) noexcept;
  void await_resume() const noexcept {}
};
WaitAwaiter Seconds(double gameSeconds);
WaitAwaiter RealSeconds(double unscaledSeconds);
WaitAwaiter NextFrame();
WaitAwaiter Until(std::function<bool()> condition);

// Runs every routine of every component; owned by the engine.
class RoutineRunner {
 public:
  ~RoutineRunner();
  RoutineId Start(Component* owner, Routine routine);
  void Stop(RoutineId id);
  void StopAll(const Component* owner);
  // Resumes the routines whose wait is over.
  void Step();
  size_t count() const;

  // Used by the awaitables of the routine currently running.
  struct Entry;
  static Entry* Running();
  static void SetWait(RoutineWait wait, std::coroutine_handle<> innermost);
  static void SetInnermost(std::coroutine_handle<> h);

  struct Entry {
    RoutineId id = 0;
    WeakRef<Component> owner;
    Routine::Handle root;
    std::coroutine_handle<> innermost;
    RoutineWait wait;
    bool finished = false;
    bool stopped = false;
  };

 private:
  bool Resume(Entry& e);  // false once the routine is over
  void Compact();

  std::vector<std::unique_ptr<Entry>> entries_;
  RoutineId nextId_ = 1;
  int depth_ = 0;  // nested Step or Start calls that iterate entries_
};

// Calls `fn` after `seconds` of game time, on the component.
RoutineId CallAfterWait(Component* owner, std::function<void()> fn, double seconds);

}  // namespace qv
