// Levels are handed out one at a time from a shared counter; each thread writes only its rows.
#include "board/model/bot_sweep.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "board/model/level_template.h"

namespace qv::model {

// Runs the bot on level files, either one file or a range of levels shared among threads. Both
// paths load the template, build its layout and make one trial deal before the real games start.
// In the sweep, a level that fails any of these keeps its row with readable false, so the rows
// match the range one to one.
bool PlayLevelFile(const std::string& path, int level, int deals, uint64_t seed, const BotOptions& options,
                   BotSummary& out, std::string& error) {
  LevelTemplate tpl;
  std::vector<TemplateIssue> issues;
  if (!LoadLevelTemplate(path, tpl, issues)) {
    error = issues.empty() ? "cannot read " + path : issues.front().message;
    return false;
  }
  auto layout = BoardLayout::Build(tpl, level == 1, &error);
  if (!layout) return false;
  ModelRandom probe(seed);
  // Without this trial, a refused deal would come back from PlayBotGame as an empty game and count
  // as a loss.
  if (!BoardModel::Deal(layout, tpl.kinds, level, {}, probe, &error)) return false;
  out = PlayBotDeals(layout, tpl.kinds, level, deals, seed, options);
  return true;
}

std::vector<SweepRow> SweepLevels(const std::string& dir, const SweepOptions& options) {
  const int first = options.firstLevel, last = std::max(options.firstLevel, options.lastLevel);
  // Sized before the threads start, so no write moves the rows. A last level below the first is
  // raised to it, giving one row.
  std::vector<SweepRow> rows(static_cast<size_t>(last - first + 1));
  std::atomic<int> next{first}, done{0};
  std::mutex progressLock;
  auto work = [&] {
    for (int level; (level = next++) <= last;) {
      SweepRow& row = rows[static_cast<size_t>(level - first)];
      row.level = level;
      LevelTemplate tpl;
      std::vector<TemplateIssue> issues;
      if (LoadLevelTemplate(LevelTemplatePath(dir, level), tpl, issues)) {
        auto layout = BoardLayout::Build(tpl, level == 1);
        // A template the engine refuses to deal counts as unreadable.
        ModelRandom probe(options.seed);
        if (layout && BoardModel::Deal(layout, tpl.kinds, level, {}, probe)) {
          row.readable = true;
          row.tiles = static_cast<int>(layout->cells.size());
          row.floors = layout->floorCount;
          row.kinds = static_cast<int>(tpl.kinds.size());
          // Both runs use the same seed and so the same deals, which makes plain and helped
          // results comparable.
          row.plain = PlayBotDeals(layout, tpl.kinds, level, options.deals, options.seed, {});
          if (options.withHelped) row.helped = PlayBotDeals(layout, tpl.kinds, level, options.deals, options.seed, options.helped);
        }
      }
      const int d = ++done;
      if (options.progress) {
        std::lock_guard lock(progressLock);
        options.progress(d, last - first + 1);
      }
    }
  };
  // hardware_concurrency may return 0, hence the floor of one thread.
  const int threads = options.threads > 0 ? options.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (int i = 0; i < std::min(threads, last - first + 1); ++i) pool.emplace_back(work);
  // The threads use this function's locals by reference, so they must finish before it returns.
  for (auto& t : pool) t.join();
  return rows;
}

}  // namespace qv::model
