// The bot over a whole folder of levels, on several threads; the same seed gives the same rows
// whatever the number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/model/bot_player.h"

namespace qv::model {

struct SweepRow {
  int level = 0;
  int tiles = 0, floors = 0, kinds = 0;
  bool readable = false;
  BotSummary plain;   // no helps
  BotSummary helped;  // the helped options, when asked for
};

struct SweepOptions {
  int firstLevel = 1, lastLevel = 2730;
  int deals = 20;
  uint64_t seed = 1;
  bool withHelped = true;
  BotOptions helped{3, true};
  int threads = 0;  // 0: every core
  // Called now and then with the levels done so far (from one thread at a time).
  std::function<void(int done, int total)> progress;
};

std::vector<SweepRow> SweepLevels(const std::string& dir, const SweepOptions& options);

// Plays one level's template file; false with `error` set when it cannot be read or dealt.
bool PlayLevelFile(const std::string& path, int level, int deals, uint64_t seed, const BotOptions& options,
                   BotSummary& out, std::string& error);

}  // namespace qv::model
