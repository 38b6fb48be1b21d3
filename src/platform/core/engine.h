// The running engine: clocks, scenes, the frame step and the modules it drives, in a fixed order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace qv {

class Component;
class GameObject;
class SceneManager;
class GameClock;
class WallClock;
class RoutineRunner;
class TweenManager;
class Physics2D;
class InputSystem;
class Renderer2D;

struct EngineConfig {
  uint64_t seed = 0;          // 0: seeded from the wall clock
  bool headless = true;
  int screenWidth = 540;      // pixels
  int screenHeight = 960;
};

class Engine {
 public:
  explicit Engine(const EngineConfig& config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this process; there is one at a time.
  static Engine& Get();
  static Engine* Current();

  // One frame: Start, input, Update, routines, tweens, triggers, destruction, scene changes.
  void Step(double dt);
  uint64_t frameCount() const { return frameCount_; }
  const EngineConfig& config() const { return config_; }

  // Modules
  SceneManager& scenes() { return *scenes_; }
  GameClock& gameClock() { return *gameClock_; }
  WallClock& wallClock() { return *wallClock_; }
  RoutineRunner& routines() { return *routines_; }
  TweenManager& tweens() { return *tweens_; }
  Physics2D& physics() { return *physics_; }
  InputSystem& input() { return *input_; }
  Renderer2D& renderer() { return *renderer_; }

  // The one random source of the game: every random draw goes through it, so --seed repeats a run.
  std::mt19937_64& random() { return random_; }
  uint64_t seed() const { return seed_; }
  // A float in [min, max) and an int in [min, max).
  float RandomRange(float min, float max);
  int RandomRange(int min, int max);

  // Screen size in pixels (the window's drawable size, or the headless size).
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  void SetScreenSize(int w, int h);

  // Runs `fn` at the very start of the next frames' step, before input; used by drivers.
  using FrameHook = std::function<void()>;
  void AddPreFrameHook(FrameHook fn) { preFrameHooks_.push_back(std::move(fn)); }

  // Time spent working on frames (step and draw, not the wait for the next one; in a window the draw
  // includes handing the frame to the display), as the frame loop measures it; Take returns what
  // gathered since the last Take and starts again.
  struct FrameWork {
    uint64_t frames = 0;
    double seconds = 0;
  };
  void AddFrameWork(double seconds) {
    ++frameWork_.frames;
    frameWork_.seconds += seconds;
  }
  FrameWork TakeFrameWork() { return std::exchange(frameWork_, FrameWork{}); }

 private:
  friend class Component;
  friend class GameObject;
  friend class SceneManager;

  // Component bookkeeping
  void ComponentEnabled(Component* c);
  void ComponentDisabled(Component* c);
  void QueueStart(Component* c);
  void QueueDestroy(GameObject* obj);
  void QueueDestroy(Component* c);
  void RunStarts();
  void RunUpdates(float dt);
  void FlushDestroyed();
  void DestroyNow(GameObject* obj);
  void DestroyNow(Component* c);

  EngineConfig config_;
  uint64_t seed_ = 0;
  std::mt19937_64 random_;
  uint64_t frameCount_ = 0;
  FrameWork frameWork_;
  int screenWidth_ = 540;
  int screenHeight_ = 960;

  std::unique_ptr<GameClock> gameClock_;
  std::unique_ptr<WallClock> wallClock_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<RoutineRunner> routines_;
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<Physics2D> physics_;
  std::unique_ptr<InputSystem> input_;
  std::unique_ptr<Renderer2D> renderer_;

  std::vector<Component*> updateList_;  // enabled components, in enable order; holes are nullptr
  bool updateListHoles_ = false;
  std::vector<WeakRef<Component>> startQueue_;
  std::vector<WeakRef<GameObject>> destroyObjects_;
  std::vector<WeakRef<Component>> destroyComponents_;
  std::vector<FrameHook> preFrameHooks_;
};

}  // namespace qv
