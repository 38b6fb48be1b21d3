// One frame of the real board scene with 300 tiles resting on their floors: the engine's step
// (updates, routines, tweens, triggers) and the draw list the renderer is given.
#include <benchmark/benchmark.h>

#include <memory>

#include "board/board_boot.h"
#include "board/level_play_scene.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/prefs/memory_pref_store.h"
#include "platform/render/renderer2d.h"
#include "state/game_helper.h"

namespace {

using namespace qv;

const char* kLevel = QV_ASSETS_DIR "/../tests/data/levels/large300.json";

struct Board {
  EngineConfig Config() {
    EngineConfig c;
    c.headless = true;
    c.seed = 11;
    return c;
  }
  Engine engine{Config()};
  Board() {
    log::SetConsoleLevel(log::Level::Error);
    GameHelper::UseStore(std::make_shared<MemoryPrefStore>());
    GameHelper::LoadRecordsAtLaunch();
    BoardBoot::Boot();
    int level = 0;
    std::string error;
    BoardBoot::UseLevelFile(kLevel, 150, level, error);
    LevelPlayScene::SetLevelToPlay(level);
    engine.scenes().LoadSceneNow("LevelPlay");  // the board scene playing LevelToPlay()
    for (int i = 0; i < 240; ++i) engine.Step(1.0 / 60);  // the tiles fly in and land
  }
};

void BM_BoardFrame300(benchmark::State& state) {
  Board b;
  const bool draw = state.range(0) == 1;
  for (auto _ : state) {
    b.engine.Step(1.0 / 60);
    if (draw) benchmark::DoNotOptimize(b.engine.renderer().BuildDrawList());
  }
  const auto dump = BoardBoot::Dump();
  state.counters["tiles"] = dump.contains("tiles") ? static_cast<double>(dump["tiles"].size()) : 0;
}
BENCHMARK(BM_BoardFrame300)->Arg(0)->Arg(1)->ArgName("drawList")->Unit(benchmark::kMicrosecond);

}  // namespace
