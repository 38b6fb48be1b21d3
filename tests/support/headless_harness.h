// Boots the engine headless for a test: fixed seed, own data folder, game time in frames of 1/60 s,
// and taps that go through the automation driver exactly as a script's do.
//
//   HeadlessHarness h;
//   h.Build([] { MakePopup(); });
//   h.Advance(0.8);
//   EXPECT_TRUE(h.Tap("btnClose"));
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/math.h"

namespace qv {

class Engine;
class GameObject;

struct HarnessOptions {
  uint64_t seed = 20260101;
  int screenWidth = 540;
  int screenHeight = 960;
  // The wall clock is pinned here (seconds since 1970) so dates repeat; it moves only by AdvanceWallClock.
  double wallClockUnix = 1767225600;  // 2026-01-01 00:00 UTC
  bool pinWallClock = true;
};

class HeadlessHarness {
 public:
  static constexpr double kFrame = 1.0 / 60;

  explicit HeadlessHarness(const HarnessOptions& options = {});
  ~HeadlessHarness();
  HeadlessHarness(const HeadlessHarness&) = delete;
  HeadlessHarness& operator=(const HeadlessHarness&) = delete;

  Engine& engine() { return *engine_; }
  // A fresh folder for this harness's player data, removed when the harness goes.
  const std::filesystem::path& dataDir() const { return dataDir_; }

  // Scenes: a registered scene by name, or a builder run as the scene "Test" (or the name given).
  void LoadScene(const std::string& name);
  void Build(std::function<void()> builder, const std::string& sceneName = "Test");

  // Game time: whole frames of 1/60 s; Advance(0.8) steps 48 frames. Each frame also builds the
  // draw list, as the headless backend does.
  void Advance(double seconds);
  void Frames(int count);
  double time() const;
  void AdvanceWallClock(double seconds);

  // Input through the automation driver. Tap presses and releases at the object's screen centre and
  // steps the two frames that deliver it; false (reason in lastError) when there is no such object.
  bool Tap(std::string_view nameOrPath);
  bool TapTile(long long index);
  // Raw pointer events, each delivered by one frame.
  void PointerDown(Vec2 screenPx);
  void PointerMove(Vec2 screenPx);
  void PointerUp(Vec2 screenPx);

  // A whole script, run to its end or quit; parse errors give exit code 2 with the message in err.
  struct ScriptRun {
    int exitCode = 0;
    std::string out;  // dumps
    std::string err;  // failures
  };
  ScriptRun RunScript(std::string_view text);
  const std::string& lastError() const { return lastError_; }

  // Lookup and state
  GameObject* Find(std::string_view nameOrPath);  // an active object, as `tap` finds it
  nlohmann::ordered_json Dump();
  bool Screenshot(const std::filesystem::path& png);

 private:
  void Frame();

  std::unique_ptr<Engine> engine_;
  std::filesystem::path dataDir_;
  std::string lastError_;
};

}  // namespace qv
