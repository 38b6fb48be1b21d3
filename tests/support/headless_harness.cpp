/*
 * Runs the engine in a temporary data folder and moves it only when a test asks for frames or
 * input. Taps and pointer events are turned into one-line scripts for RunScript, which alternates
 * the driver's commands with Frame until the driver reports an exit code, so input also advances
 * game time. Process-wide state is reset before the engine is built and again after it is
 * destroyed, which keeps tests in one process apart.
 */
#include "support/headless_harness.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <sstream>
#include <system_error>

#include "platform/automation/script.h"
#include "platform/automation/script_driver.h"
#include "platform/automation/state_dump.h"
#include "platform/core/app_paths.h"
#include "platform/core/app_pause.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/reachability.h"
#include "platform/core/scene_manager.h"
#include "platform/render/renderer2d.h"
#include "platform/render/software_render.h"
#include "platform/time/game_clock.h"
#include "platform/time/wall_clock.h"

namespace qv {
namespace {
// Together with the process id this gives each harness its own folder, even when several live in
// one process: the names end in -1, -2 and so on.
std::atomic<int> gHarnessCount{0};

void ResetProcessState() {
  // What a previous test in this process may have left behind.
  Reachability::SetForcedOffline(false);
  AppPause::Reset();
  ScriptDriver::SetTileLocator(nullptr);
}
}  // namespace

HeadlessHarness::HeadlessHarness(const HarnessOptions& options) {
  ResetProcessState();
  log::ClearRecent();
  dataDir_ = std::filesystem::temp_directory_path() /
             ("qv-harness-" + std::to_string(::getpid()) + "-" + std::to_string(++gHarnessCount));
  std::error_code ec;
  // Process ids are reused, so a run that was killed may have left a folder of this name. The
  // error_code overload does not throw.
  std::filesystem::remove_all(dataDir_, ec);
  // Set before the engine is constructed, so that paths looked up during its start already lead to
  // the test folder.
  AppPaths::SetDataDir(dataDir_);

  EngineConfig config;
  config.seed = options.seed;
  config.headless = true;
  config.screenWidth = options.screenWidth;
  config.screenHeight = options.screenHeight;
  engine_ = std::make_unique<Engine>(config);
  if (options.pinWallClock) engine_->wallClock().SetFixed(options.wallClockUnix);
}

HeadlessHarness::~HeadlessHarness() {
  // Destroyed by hand because members otherwise outlive the destructor body, and the engine would
  // then shut down after its folder was removed.
  engine_.reset();
  ResetProcessState();
  // A destructor that throws ends the process, so a failed removal is ignored.
  std::error_code ec;
  std::filesystem::remove_all(dataDir_, ec);
}

// Scenes

void HeadlessHarness::LoadScene(const std::string& name) { engine_->scenes().LoadSceneNow(name); }

void HeadlessHarness::Build(std::function<void()> builder, const std::string& sceneName) {
  engine_->scenes().Register(sceneName, std::move(builder));
  engine_->scenes().LoadSceneNow(sceneName);
}

// Time

void HeadlessHarness::Frame() {
  engine_->Step(kFrame);
  engine_->renderer().BuildDrawList();
}

void HeadlessHarness::Advance(double seconds) {
  // Rounds to the nearest frame, since the division can land just below a whole number and
  // truncation would lose a frame. 0.02 s is 1.2 frames and steps one; 0.005 s is 0.3 and steps
  // none.
  const long long frames = std::llround(seconds / kFrame);
  for (long long i = 0; i < frames; ++i) Frame();
}

void HeadlessHarness::Frames(int count) {
  for (int i = 0; i < count; ++i) Frame();
}

double HeadlessHarness::time() const { return engine_->gameClock().time(); }

void HeadlessHarness::AdvanceWallClock(double seconds) { engine_->wallClock().Advance(seconds); }

// Input

bool HeadlessHarness::Tap(std::string_view nameOrPath) {
  return RunScript("tap " + std::string(nameOrPath)).exitCode == ScriptDriver::kExitOk;
}

bool HeadlessHarness::TapTile(long long index) {
  return RunScript("tap-tile " + std::to_string(index)).exitCode == ScriptDriver::kExitOk;
}

// A failure is not returned by the pointer calls; it can be read from lastError() until the next
// script runs.
void HeadlessHarness::PointerDown(Vec2 p) { RunScript("pointer down " + std::to_string(p.x) + " " + std::to_string(p.y)); }
void HeadlessHarness::PointerMove(Vec2 p) { RunScript("pointer move " + std::to_string(p.x) + " " + std::to_string(p.y)); }
void HeadlessHarness::PointerUp(Vec2 p) { RunScript("pointer up " + std::to_string(p.x) + " " + std::to_string(p.y)); }

HeadlessHarness::ScriptRun HeadlessHarness::RunScript(std::string_view text) {
  ScriptRun run;
  std::string error;
  std::optional<Script> script = Script::Parse(text, "script", &error);
  // A parse error returns before any frame, so game time has not moved.
  if (!script) {
    run.exitCode = ScriptDriver::kExitFailed;
    run.err = error;
    lastError_ = error;
    return run;
  }
  std::ostringstream out, err;
  ScriptDriver driver(*engine_, std::move(*script), [this](const std::string& path) { return Screenshot(path); });
  driver.SetStreams(&out, &err);
  // The frame loop's order: the driver's commands, then one frame, until the script is over.
  for (;;) {
    // Asked before each frame, so no extra frame runs once the script is over.
    if (std::optional<int> code = driver.BeforeFrame()) {
      run.exitCode = *code;
      break;
    }
    Frame();
  }
  run.out = out.str();
  run.err = err.str();
  // Overwritten by every script, so a run that writes no errors also clears an older message.
  lastError_ = run.err;
  return run;
}

// Lookup and state

GameObject* HeadlessHarness::Find(std::string_view nameOrPath) { return ScriptDriver::FindActive(nameOrPath); }

nlohmann::ordered_json HeadlessHarness::Dump() { return StateDump::Build(*engine_); }

bool HeadlessHarness::Screenshot(const std::filesystem::path& png) {
  return SoftwareRender::SavePng(engine_->renderer(), engine_->screenWidth(), engine_->screenHeight(), png.string());
}

}  // namespace qv
