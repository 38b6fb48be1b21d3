// Moves of the app to the background and back, reported once per change to the game's hook.
#pragma once

#include <functional>

namespace qv {

class AppPause {
 public:
  // The game's OnApplicationPause: true when the app goes to the background, false on its return.
  using Hook = std::function<void(bool paused)>;
  static void SetOnPause(Hook hook);

  // Backends and the automation driver report here; a repeat of the current state is dropped
  // (a window losing focus and then going to the background is one move).
  static void Report(bool paused);
  static bool paused();
  // Back to the foreground with no hook, telling no one (a fresh run inside one process: tests).
  static void Reset();
};

}  // namespace qv
