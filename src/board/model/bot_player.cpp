// The bot's strategy: finish a triple when it can, build pairs while the tray has room, dig where a
// tap frees most tiles, and spend helps only when the next tap would fill the tray.
#include "board/model/bot_player.h"

#include <array>

namespace qv::model {
namespace {

// Plays the tile game automatically to measure how hard a level is. PlayBotDeals derives one seed
// per deal, PlayBotGame plays each deal to its end, and the results are averaged. Inside a game,
// ChooseBotTap picks a tile from the present board and reports whether the tap leaves room, and
// the game loop answers an unsafe choice with a help while any are left. One random generator
// serves a game's deal, shuffles and revive, so its seed fixes the whole game.
uint64_t SplitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Whether the hint's tiles would finish a triple in the tray.
bool HintMatches(const BoardModel& board, const std::vector<int>& tiles) {
  std::array<int, kKindCount + 1> count{};
  for (int t : tiles) {
    const int k = board.kind(t);
    // Hint tiles are counted on top of the tray: with one tile of a kind in the tray and two in
    // the hint, the second makes 1 + 2 = 3.
    if (board.TrayCount(k) + ++count[static_cast<size_t>(k)] >= 3) return true;
  }
  return false;
}

}  // namespace

uint64_t BotDealSeed(uint64_t seed, int level, int deal) {
  // The level sits above the low 20 bits, so level 3, deal 5 gives 3 * 1048576 + 5, and pairs stay
  // distinct while the deal is below 2^20.
  return SplitMix(SplitMix(seed) ^ SplitMix(static_cast<uint64_t>(level) << 20 ^ static_cast<uint64_t>(deal)));
}

BotChoice ChooseBotTap(const BoardModel& board, int avoid) {
  const std::vector<int> free = board.FreeTiles();
  if (free.empty()) return {};
  const int s = static_cast<int>(board.tray().size());
  std::array<int, kKindCount + 1> freeCount{};
  std::array<int, kKindCount + 1> freeGain{};
  for (int t : free) {
    ++freeCount[static_cast<size_t>(board.kind(t))];
    freeGain[static_cast<size_t>(board.kind(t))] += board.Uncovers(t);
  }
  // A kind the tray can finish now: the fewer taps it needs, the better.
  int bestKind = 0, bestPriority = 0, bestGain = -1;
  for (int k = 1; k <= kKindCount; ++k) {
    const int f = freeCount[static_cast<size_t>(k)];
    if (f == 0) continue;
    const int inTray = board.TrayCount(k);
    int priority = 0;
    // The limits keep the missing tiles within seven slots: two more fit from five, three more
    // from four. Equal priorities are settled by how many tiles the kind's free tiles uncover.
    if (inTray == 2) priority = 3;
    else if (inTray == 1 && f >= 2 && s <= 5) priority = 2;
    else if (inTray == 0 && f >= 3 && s <= 4) priority = 1;
    if (priority > bestPriority || (priority == bestPriority && priority > 0 && freeGain[static_cast<size_t>(k)] > bestGain)) {
      bestKind = k;
      bestPriority = priority;
      bestGain = freeGain[static_cast<size_t>(k)];
    }
  }
  int bestTile = -1;
  double bestScore = -1e9;
  for (int t : free) {
    // Keeps the bot from repeating a tap it has just undone, unless that tile is the sole free
    // one.
    if (t == avoid && free.size() > 1) continue;
    const int k = board.kind(t);
    double score = 0;
    if (bestPriority > 0) {
      if (k != bestKind) continue;
      score = board.Uncovers(t);
    } else {
      // Dig: free what lies below, and prefer kinds already started.
      const int inTray = board.TrayCount(k);
      // A tile that frees two and lies over four scores 3 * 2 + 0.5 * 4 = 8, and 12 if one of its
      // kind is in the tray.
      score = 3.0 * board.Uncovers(t) + 0.5 * static_cast<double>(board.layout().below[static_cast<size_t>(t)].size());
      if (inTray == 1) score += 4.0;
      if (inTray == 0 && freeCount[static_cast<size_t>(k)] >= 2) score += 2.0;
    }
    if (score > bestScore) {
      bestScore = score;
      bestTile = t;
    }
  }
  // With no kind to finish, a tap at five tiles still leaves a slot; at six it takes the last one,
  // so the choice is unsafe.
  return {bestTile, bestPriority > 0 || s < kTrayCapacity - 1};
}

BotGame PlayBotGame(const std::shared_ptr<const BoardLayout>& layout, const std::vector<int>& kinds, int level,
                    uint64_t seed, const BotOptions& options) {
  BotGame game;
  ModelRandom rng(seed);
  auto dealt = BoardModel::Deal(layout, kinds, level, DifficultyRecord{}, rng);
  if (!dealt) return game;
  BoardModel& board = *dealt;
  game.sides = board.entrySides();
  // Recorded before the first move, because a shuffle changes the kinds.
  for (int t = 0; t < board.tileCount(); ++t) game.firstKinds.push_back(board.kind(t));

  int helpsLeft = options.helps;
  bool reviveLeft = options.revive;
  bool shuffledSinceTap = false;
  int avoid = -1;
  // Every step removes a tile or spends a help, so the game ends; the cap is a guard only.
  for (int step = 0; step < 100000; ++step) {
    if (board.outcome() == Outcome::Won) break;
    if (board.outcome() == Outcome::Lost) {
      if (!reviveLeft) break;
      reviveLeft = false;
      game.revived = true;
      board.Revive(rng);
      continue;
    }
    const BotChoice choice = ChooseBotTap(board, avoid);
    if (choice.tile < 0) break;
    // Helps go in order: a hint that finishes a triple, then one shuffle between taps, then undo.
    // Each costs one help whatever it achieves, which bounds the loop.
    if (!choice.safe && helpsLeft > 0) {
      const std::vector<int> hint = board.HintTiles();
      if (!hint.empty() && HintMatches(board, hint)) {
        board.Hint();
      } else if (!shuffledSinceTap && board.tilesOnBoard() > 1) {
        board.Shuffle(rng);
        shuffledSinceTap = true;
      } else {
        avoid = board.undoOrder().empty() ? -1 : board.undoOrder().back();
        board.Undo();
      }
      --helpsLeft;
      ++game.helpsUsed;
      continue;
    }
    board.Tap(choice.tile);
    ++game.taps;
    shuffledSinceTap = false;
    avoid = -1;
  }
  game.won = board.outcome() == Outcome::Won;
  game.tilesLeft = board.tilesOnBoard() + static_cast<int>(board.tray().size());
  return game;
}

BotSummary PlayBotDeals(const std::shared_ptr<const BoardLayout>& layout, const std::vector<int>& kinds, int level,
                        int deals, uint64_t seed, const BotOptions& options) {
  BotSummary sum;
  long left = 0, helps = 0, revives = 0;
  for (int d = 0; d < deals; ++d) {
    const BotGame g = PlayBotGame(layout, kinds, level, BotDealSeed(seed, level, d), options);
    ++sum.deals;
    if (g.won) ++sum.wins;
    else left += g.tilesLeft;
    helps += g.helpsUsed;
    revives += g.revived ? 1 : 0;
  }
  if (sum.deals > 0) {
    sum.winRate = static_cast<double>(sum.wins) / sum.deals;
    sum.helpsUsed = static_cast<double>(helps) / sum.deals;
    sum.revives = static_cast<double>(revives) / sum.deals;
  }
  const int losses = sum.deals - sum.wins;
  if (losses > 0) sum.tilesLeftOnLoss = static_cast<double>(left) / losses;
  return sum;
}

}  // namespace qv::model
