// The level engine: loading a 300-tile template (read, deal, make the tiles with their probes) and
// one hint question on a 300-tile board.
#include <benchmark/benchmark.h>

#include <memory>

#include "board/board_templates.h"
#include "board/game_level_manager.h"
#include "board/item_tile.h"
#include "board/level_template.h"
#include "platform/assets/templates.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/prefs/memory_pref_store.h"
#include "state/game_helper.h"

namespace {

using namespace qv;

const char* kLevel = QV_ASSETS_DIR "/../tests/data/levels/large300.json";

struct Setup {
  Engine engine;
  Setup() {
    log::SetConsoleLevel(log::Level::Error);
    GameHelper::UseStore(std::make_shared<MemoryPrefStore>());
    GameHelper::LoadRecordsAtLaunch();
    BoardTemplates::EnsureSortingLayers();
    BoardTemplates::Register();
    LevelTemplate::RegisterFile(150, kLevel);
  }
  GameLevelManager* Load() {
    GameObject* root = Templates::Instantiate("Levels/Level150");
    auto* lm = root->GetComponent<GameLevelManager>();
    lm->UpdateListMoveType();
    lm->ReadDataTileMap();
    return lm;
  }
};

void BM_LoadLevel300(benchmark::State& state) {
  Setup s;
  for (auto _ : state) {
    GameLevelManager* lm = s.Load();
    benchmark::DoNotOptimize(lm);
    state.PauseTiming();
    GameObject::Destroy(lm->gameObject());
    s.engine.Step(1.0 / 60);
    state.ResumeTiming();
  }
  state.counters["tiles"] = 300;
}
BENCHMARK(BM_LoadLevel300)->Unit(benchmark::kMillisecond);

// The hint question on a landed board: tray empty (the free-triple search) and tray of five kinds.
void BM_HintQuestion300(benchmark::State& state) {
  Setup s;
  GameLevelManager* lm = s.Load();
  for (int i = 0; i < 90; ++i) s.engine.Step(1.0 / 60);  // the tiles land, probes count their covers
  GameHelper::gameState = GameState::Playing;
  if (state.range(0) > 0) {
    int sent = 0;
    for (ItemTile* t : lm->TilesOnBoard()) {
      if (sent == state.range(0)) break;
      if (!t->IsInteractable() || lm->SlotTilesCountWithItemData(t->itemData) > 0) continue;
      t->ApplyHint();
      ++sent;
    }
  }
  size_t found = 0;
  for (auto _ : state) found = lm->TilesByHintAI().size();
  state.counters["tray"] = static_cast<double>(lm->listTilesSlot().size());
  state.counters["result"] = static_cast<double>(found);
}
BENCHMARK(BM_HintQuestion300)->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);

}  // namespace
