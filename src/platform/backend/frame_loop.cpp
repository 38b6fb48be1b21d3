#include "platform/backend/frame_loop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/backend/backend.h"
#include "platform/core/engine.h"
#include "platform/core/stop_signal.h"

namespace qv {
namespace {
using Clock = std::chrono::steady_clock;
// A real-time frame never advances the game by more than this, so a stall (a dragged window,
// a breakpoint) does not jump the game ahead.
constexpr double kMaxRealDt = 0.1;
}  // namespace

int FrameLoop::Run(Engine& engine, Backend& backend, const FrameLoopOptions& options, BeforeFrame beforeFrame) {
  const bool realTime = backend.realTime();
  const double fixed = options.fixedStep > 0 ? options.fixedStep : 1.0 / 60;
  const auto framePeriod = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(realTime ? 1.0 / std::max(1.0, options.targetFps) : fixed));
  const bool sleeps = realTime ? !backend.pacedByDisplay() : !options.fastForward;

  auto last = Clock::now();
  auto deadline = last + framePeriod;
  bool first = true;
  while (backend.PollEvents()) {
    // SIGINT / SIGTERM end the run with the conventional status.
    if (StopSignal::Pending()) return StopSignal::ExitCode();
    if (beforeFrame)
      if (std::optional<int> code = beforeFrame()) return *code;

    double dt = fixed;
    if (realTime) {
      const auto now = Clock::now();
      dt = first ? fixed : std::clamp(std::chrono::duration<double>(now - last).count(), 0.0, kMaxRealDt);
      last = now;
    }
    first = false;
    const auto workStart = Clock::now();
    engine.Step(dt);
    backend.RenderFrame();
    engine.AddFrameWork(std::chrono::duration<double>(Clock::now() - workStart).count());

    if (sleeps) {
      const auto now = Clock::now();
      if (deadline > now) {
        std::this_thread::sleep_until(deadline);
        deadline += framePeriod;
      } else {
        // Behind: start again from now rather than rushing to catch up.
        deadline = now + framePeriod;
      }
    }
  }
  return 0;
}

}  // namespace qv
