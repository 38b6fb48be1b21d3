// Showing or hiding one trigger area among 300, overlaps worked out and told.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/physics/box_collider2d.h"
#include "platform/physics/physics2d.h"

namespace {

using namespace qv;

struct Counter : Component {
  int n = 0;
  void OnTriggerEnter2D(Collider2D&) override { ++n; }
  void OnTriggerExit2D(Collider2D&) override { ++n; }
};

// Tiles on three floors over a 10x10 grid: each area overlaps a handful of others, as on a board.
std::vector<BoxCollider2D*> MakeBoard() {
  std::vector<BoxCollider2D*> areas;
  for (int i = 0; i < 300; ++i) {
    const int floor = i / 100, cell = i % 100;
    const float shift = 0.6f * static_cast<float>(floor);
    GameObject* o = GameObject::Create("tile");
    o->SetLocalPosition({static_cast<float>(cell % 10) * 1.2f + shift, static_cast<float>(cell / 10) * 1.2f + shift, 0});
    areas.push_back(o->AddComponent<BoxCollider2D>(Vec2{1.2f, 1.2f}));
    areas.back()->SetTrigger(true);
    o->AddComponent<Counter>();
  }
  return areas;
}

// Hide then show one area in the middle of the board; each iteration is one hide and one show.
void BM_TriggerHideShow(benchmark::State& state) {
  log::SetConsoleLevel(log::Level::Error);
  Engine engine;
  std::vector<BoxCollider2D*> areas = MakeBoard();
  engine.physics().Step();
  BoxCollider2D* probe = areas[155];
  for (auto _ : state) {
    probe->SetEnabled(false);  // its exits are told at once
    probe->SetEnabled(true);
    engine.physics().Step();   // its enters are worked out in the physics step
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TriggerHideShow)->Unit(benchmark::kMicrosecond);

// Moving one area by a little (a tile's hover) and settling its overlaps.
void BM_TriggerMove(benchmark::State& state) {
  log::SetConsoleLevel(log::Level::Error);
  Engine engine;
  std::vector<BoxCollider2D*> areas = MakeBoard();
  engine.physics().Step();
  GameObject* obj = areas[155]->gameObject();
  const Vec3 at = obj->localPosition();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    obj->SetLocalPosition(at + Vec3{flip ? 0.7f : 0.f, 0, 0});
    engine.physics().Step();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TriggerMove)->Unit(benchmark::kMicrosecond);

}  // namespace
