// One engine frame (updates, routines, tweens, triggers) with a board's worth of moving objects.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/physics/box_collider2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/time/routine.h"
#include "platform/tween/ease.h"
#include "platform/tween/transform_tweens.h"

namespace {

using namespace qv;

// A component with an Update and a routine that wakes every few frames, like a tile's idle checks.
struct Ticker : Component {
  int ticks = 0;
  void Update(float) override { ++ticks; }
  void Start() override { StartRoutine(Loop()); }
  Routine Loop() {
    for (;;) {
      co_await Seconds(0.05);
      ++ticks;
    }
  }
};

// 300 objects, each with a sprite, a ticking component and a looping move and scale; 300 trigger
// areas on them (state.range(0) == 1: the areas ride on the moving objects, 0: they stand still).
void BM_EngineFrameStep(benchmark::State& state) {
  log::SetConsoleLevel(log::Level::Error);
  Engine engine;
  const bool movingTriggers = state.range(0) == 1;
  for (int i = 0; i < 300; ++i) {
    const float x = static_cast<float>(i % 15) * 1.2f - 9, y = static_cast<float>(i / 15) * 1.2f - 12;
    GameObject* tile = GameObject::Create("tile");
    tile->SetLocalPosition({x, y, 0});
    tile->AddComponent<SpriteRenderer>()->sortingOrder = i;
    tile->AddComponent<Ticker>();
    DOMove(tile, Vec3{x + 0.5f, y + 0.5f, 0}, 1.f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InOutQuad);
    DOScale(tile, 1.1f, 0.7f).SetLoops(-1, LoopType::Yoyo);
    GameObject* area = GameObject::Create("probe", movingTriggers ? tile : nullptr);
    if (!movingTriggers) area->SetLocalPosition({x, y, 0});
    area->AddComponent<BoxCollider2D>(Vec2{1.2f, 1.2f})->SetTrigger(true);
  }
  for (int i = 0; i < 3; ++i) engine.Step(1.0 / 60);  // starts, first overlaps
  for (auto _ : state) engine.Step(1.0 / 60);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineFrameStep)->Arg(0)->Arg(1)->ArgName("movingTriggers")->Unit(benchmark::kMicrosecond);

}  // namespace
