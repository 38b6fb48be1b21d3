// The bot on the rules model: one playthrough of a 150-tile level, and the sweep of every level
// (2730 × 20 deals, plain and helped) on two threads, as a small machine would run it.
#include <benchmark/benchmark.h>

#include <string>

#include "board/model/bot_player.h"
#include "board/model/bot_sweep.h"
#include "board/model/level_template.h"

namespace {

using namespace qv::model;

const std::string kLevels = std::string(QV_ASSETS_DIR) + "/Resources/Prefabs/Levels";

// Level 1551: 150 tiles on 7 floors, 10 kinds.
struct Level150 {
  LevelTemplate tpl;
  std::shared_ptr<const BoardLayout> layout;
  Level150() {
    std::vector<TemplateIssue> issues;
    // The issues are collected but not read here. BM_BotPlaythrough150Tiles instead checks that
    // there is a layout and that it has 150 cells before it plays.
    LoadLevelTemplate(LevelTemplatePath(kLevels, 1551), tpl, issues);
    layout = BoardLayout::Build(tpl, false);
  }
};

// Deals are numbered from 0 on every call, so a run with the same iteration count plays the same
// sequence of deals and its win rate can be compared between builds.
void BM_BotPlaythrough150Tiles(benchmark::State& state) {
  // A function-local static: the file is read and the layout built on the first call only, outside
  // the timed loop, and then shared by both argument runs.
  static const Level150 level;
  if (!level.layout || level.layout->cells.size() != 150) {
    state.SkipWithError("level 1551 is not a 150-tile level");
    return;
  }
  // The argument fills both options: 0 gives {0, false} and 3 gives {3, true}.
  const BotOptions options{static_cast<int>(state.range(0)), state.range(0) > 0};
  uint64_t deal = 0;
  int wins = 0;
  for (auto _ : state) {
    const BotGame g = PlayBotGame(level.layout, level.tpl.kinds, 1551, BotDealSeed(1, 1551, static_cast<int>(deal++)), options);
    wins += g.won;
    benchmark::DoNotOptimize(g.taps);
  }
  // deal went up once per iteration, so it is also the number of games played: 30 wins in 120
  // games give 0.25.
  state.counters["win_rate"] = static_cast<double>(wins) / static_cast<double>(deal);
}
BENCHMARK(BM_BotPlaythrough150Tiles)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

// Times the layout build and the deal together. The template is read once beforehand, and the seed
// goes up from 1 so that each iteration deals with a differently seeded generator.
void BM_DealAndLayout150Tiles(benchmark::State& state) {
  static const Level150 level;
  uint64_t seed = 0;
  for (auto _ : state) {
    auto layout = BoardLayout::Build(level.tpl, false);
    ModelRandom rng(++seed);
    auto board = BoardModel::Deal(layout, level.tpl.kinds, 1551, {}, rng);
    benchmark::DoNotOptimize(board);
  }
}
BENCHMARK(BM_DealAndLayout150Tiles)->Unit(benchmark::kMicrosecond);

void BM_SweepAllLevels20Deals(benchmark::State& state) {
  SweepOptions o;
  o.deals = 20;
  o.threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const auto rows = SweepLevels(kLevels, o);
    benchmark::DoNotOptimize(rows.data());
  }
}
// One pass is long enough to measure by itself. Wall time is used because the default CPU time
// covers the main thread and would miss work done on the sweep's own threads.
BENCHMARK(BM_SweepAllLevels20Deals)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
