// One frame of the board scene during play with a 300-tile level: the engine step (the controller,
// the tiles, the star meter, tweens, the help bar's animations) and the draw-list build, headless.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "board/board_boot.h"
#include "board/game_board_manager.h"
#include "board/game_level_manager.h"
#include "board/level_template.h"
#include "frame/frame_boot.h"
#include "platform/core/app_paths.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/prefs/memory_pref_store.h"
#include "platform/render/renderer2d.h"
#include "state/game_helper.h"

namespace {

using namespace qv;

// Three floors of 10 × 10 cells, the upper ones offset by half a cell: 300 tiles of 12 kinds.
std::filesystem::path WriteLevel(const std::filesystem::path& dir) {
  nlohmann::json floors = nlohmann::json::array();
  for (int f = 0; f < 3; ++f) {
    nlohmann::json rows = nlohmann::json::array();
    for (int r = 0; r < 10; ++r) rows.push_back(std::string(10, 'X'));
    const double off = f == 1 ? 0.5 : 0;
    floors.push_back({{"origin", {-5, -5}}, {"offset", {off, off}}, {"rows", rows}});
  }
  nlohmann::json kinds = nlohmann::json::array();
  for (int k = 1; k <= 12; ++k) kinds.push_back(k);
  const nlohmann::json level = {{"format", 1}, {"level", 150}, {"kinds", kinds}, {"floors", floors}};
  const auto file = dir / "Level150.json";
  std::ofstream(file) << level.dump();
  return file;
}

void BM_BoardSceneFrame(benchmark::State& state) {
  log::SetConsoleLevel(log::Level::Error);
  const auto dir = std::filesystem::temp_directory_path() / ("qv-board-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  AppPaths::SetDataDir(dir);
  EngineConfig config;
  config.headless = true;
  config.seed = 1;
  Engine engine(config);
  GameHelper::UseStore(std::make_shared<MemoryPrefStore>());
  GameHelper::LoadRecordsAtLaunch();
  BootFrame(engine);
  BoardBoot::Boot();
  LevelTemplate::RegisterFile(150, WriteLevel(dir));
  GameHelper::SetLevel(150);
  engine.scenes().LoadSceneNow(GameBoardManager::kSceneName);
  for (int i = 0; i < 120; ++i) {  // the tiles land, the board opens
    engine.Step(1.0 / 60);
    engine.renderer().BuildDrawList();
  }
  const auto* level = GameLevelManager::Instance;
  if (!level || level->AllTiles().size() != 300 || GameHelper::gameState != GameState::Playing) {
    state.SkipWithError("the 300-tile level did not start");
    return;
  }
  for (auto _ : state) {
    engine.Step(1.0 / 60);
    engine.renderer().BuildDrawList();
  }
  state.SetItemsProcessed(state.iterations());
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BoardSceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
