// A sensible player on the rules model. It sees what a player sees — the free tiles' kinds, the
// tray, and from the drawing which tiles lie over which — never the kinds of covered tiles.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "board/model/board_model.h"

namespace qv::model {

struct BotOptions {
  int helps = 0;        // Undo, Hint and Shuffle uses allowed in one game, together
  bool revive = false;  // one revive after the first loss
};

struct BotGame {
  bool won = false;
  int tilesLeft = 0;  // on the floors and in the tray at the end
  int helpsUsed = 0;
  bool revived = false;
  int taps = 0;
  std::vector<EntrySide> sides;
  std::vector<int> firstKinds;  // the deal, by cell
};

struct BotSummary {
  int deals = 0;
  int wins = 0;
  double winRate = 0;
  double tilesLeftOnLoss = 0;  // average over the lost games
  double helpsUsed = 0;        // average over all games
  double revives = 0;          // share of games that used the revive
};

// The seed of deal `deal` of `level` in a run with `seed`: the same three numbers, the same deal.
uint64_t BotDealSeed(uint64_t seed, int level, int deal);

// Chooses the next tile to tap; -1 when nothing is free. `completes` tells whether the tap takes a
// kind towards a triple the tray can still hold (false: it only fills the tray).
struct BotChoice {
  int tile = -1;
  bool safe = false;
};
BotChoice ChooseBotTap(const BoardModel& board, int avoid = -1);

// One first attempt of `level` on the deal made from `seed`.
BotGame PlayBotGame(const std::shared_ptr<const BoardLayout>& layout, const std::vector<int>& kinds, int level,
                    uint64_t seed, const BotOptions& options);
BotSummary PlayBotDeals(const std::shared_ptr<const BoardLayout>& layout, const std::vector<int>& kinds, int level,
                        int deals, uint64_t seed, const BotOptions& options);

}  // namespace qv::model
