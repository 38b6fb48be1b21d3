// The shared frame loop: poll events, run the script's next commands, step the engine, draw, pace.
#pragma once

#include <functional>
#include <optional>

namespace qv {

class Engine;
class Backend;

struct FrameLoopOptions {
  double fixedStep = 1.0 / 60;   // seconds per frame when the backend does not follow the real clock
  double targetFps = 60;         // cap for windows whose present does not wait for the display
  bool fastForward = false;      // fixed steps back to back, no sleeping (a script is running headless)
};

class FrameLoop {
 public:
  // Called before each frame; returns an exit code to stop the loop, nothing to go on.
  using BeforeFrame = std::function<std::optional<int>()>;

  // Runs until `beforeFrame` stops it, the player quits (exit code 0) or a stop signal came (128 + it).
  static int Run(Engine& engine, Backend& backend, const FrameLoopOptions& options, BeforeFrame beforeFrame = {});
};

}  // namespace qv
