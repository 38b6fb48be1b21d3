// The fast rules model of one level: the deal, covering by tile squares, the tray, matching, win and
// loss, and the help tools, with no engine objects. Bots and tools play thousands of deals on it.
//
//   auto layout = BoardLayout::Build(tpl, level == 1);
//   ModelRandom rng(seed);
//   auto board = BoardModel::Deal(layout, tpl.kinds, level, {}, rng, &error);
//   board->Tap(board->FreeTiles()[0]);
//
// Flights take no time here: a tap lands at once, so a tray never holds an unmatched triple.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "board/model/level_template.h"

namespace qv::model {

inline constexpr int kTrayCapacity = 7;
inline constexpr int kKindCount = 20;  // the kinds of a theme, 1…20

enum class EntrySide : int { Top = 0, Left = 1, Right = 2, Bottom = 3 };
enum class TilePlace : int { Floor, Tray, Matched };
enum class Outcome : int { Playing, Won, Lost };

// The game's random draws, made the way the engine makes them (a 64-bit Mersenne Twister).
class ModelRandom {
 public:
  explicit ModelRandom(uint64_t seed) : engine_(seed) {}
  // An int in [min, max); min when the range is empty.
  int Range(int min, int max);
  // Fisher–Yates from the last index down, as the list shuffle of the game does.
  template <class T>
  void Shuffle(std::vector<T>& list) {
    for (size_t i = list.size(); i-- > 0;) {
      const size_t j = std::uniform_int_distribution<size_t>(0, i)(engine_);
      std::swap(list[i], list[j]);
    }
  }
  std::mt19937_64& engine() { return engine_; }

 private:
  std::mt19937_64 engine_;
};

// One cell of the level: where it is and who lies over it.
struct LayoutCell {
  int floor = 0;
  int x = 0, y = 0;
  int indexOnMap = 0;
  double px = 0, py = 0;  // the square's centre in cells, floor offset included
};

// The geometry of a template, shared by every deal of it.
class BoardLayout {
 public:
  // Cells in reading order; on level 1 the three tutorial cells follow (floor 1, (0,0), (-1,0),
  // (-2,0), numbers 100…102). Null with `error` set when level 1 has fewer than two floors.
  static std::shared_ptr<const BoardLayout> Build(const LevelTemplate& tpl, bool withTutorialCells,
                                                  std::string* error = nullptr);
  // Squares of side one cell overlap when they share more than an edge.
  static bool Overlap(const LayoutCell& a, const LayoutCell& b);

  std::vector<LayoutCell> cells;
  std::vector<std::vector<int>> above;  // cells of higher floors overlapping each cell
  std::vector<std::vector<int>> below;  // cells of lower floors each cell overlaps
  int floorCount = 0;
  int templateCellCount = 0;  // without the tutorial cells
};

// The per-level record the adaptive difficulty reads (the played count already raised).
struct DifficultyRecord {
  int playedCount = 1;
  int failedCount = 0;
  int difficultyCount = 0;
};

struct DifficultyResult {
  std::vector<int> kinds;
  int added = 0, removed = 0;
  bool countWritten = false;
  int difficultyCount = 0;  // the value written when countWritten
};

// Adds kinds on some levels' first contact and removes them after failures and replays.
DifficultyResult AdjustKinds(const std::vector<int>& templateKinds, int level, int cellCount,
                             const DifficultyRecord& record, ModelRandom& rng);

class BoardModel {
 public:
  // Deals the kinds: entry sides, the difficulty changes, the shuffled kind list taken in triples,
  // one random pool entry per cell in reading order, then level 1's own triple. Empty with
  // `error` set when the cell count is not a multiple of 3 or no kind is left.
  static std::optional<BoardModel> Deal(std::shared_ptr<const BoardLayout> layout, const std::vector<int>& kinds,
                                        int level, const DifficultyRecord& record, ModelRandom& rng,
                                        std::string* error = nullptr);
  // A board with the kinds given per cell (reading order), for replaying a deal made elsewhere.
  static BoardModel FromKinds(std::shared_ptr<const BoardLayout> layout, std::vector<int> kindByCell);

  // What the board shows
  const BoardLayout& layout() const { return *layout_; }
  int tileCount() const { return static_cast<int>(kind_.size()); }
  int kind(int tile) const { return kind_[static_cast<size_t>(tile)]; }
  TilePlace place(int tile) const { return place_[static_cast<size_t>(tile)]; }
  int covering(int tile) const { return covering_[static_cast<size_t>(tile)]; }
  bool IsFree(int tile) const { return place(tile) == TilePlace::Floor && covering(tile) == 0; }
  std::vector<int> FreeTiles() const;
  // Tiles on the floors: lowest floor first, each floor in its own order (reading order, then the
  // tiles undo brought back).
  std::vector<int> BoardOrder() const;
  int tilesOnBoard() const { return onBoard_; }
  int matchedTiles() const { return matched_; }
  const std::vector<int>& tray() const { return tray_; }       // left to right
  const std::vector<int>& undoOrder() const { return undo_; }  // oldest first
  int TrayCount(int kind) const { return trayCount_[static_cast<size_t>(kind)]; }
  Outcome outcome() const { return outcome_; }
  const std::vector<EntrySide>& entrySides() const { return sides_; }
  const DifficultyResult& difficulty() const { return difficulty_; }
  // Tiles that lose their last cover when `tile` leaves (what a player sees from the geometry).
  int Uncovers(int tile) const;

  // Playing: false when the move is refused (not playing, not free, tray full, nothing to undo).
  bool Tap(int tile);
  bool Undo();
  void UndoAll();
  void Shuffle(ModelRandom& rng);
  std::vector<int> HintTiles() const;  // the hint AI's choice, 0 to 3 tiles
  // Sends the hint's tiles to the tray; refused (empty) while the tray is full.
  std::vector<int> Hint();
  // After a loss: every tray tile back to the board, a shuffle, play again.
  bool Revive(ModelRandom& rng);
  // Replays a shuffle made elsewhere (the engine's own draws): the board tile takes `kind`.
  void ReplaceKind(int tile, int kind);

 private:
  explicit BoardModel(std::shared_ptr<const BoardLayout> layout, std::vector<int> kinds);
  void SendToTray(int tile);
  void ReturnToFloor(int tile);
  void RemoveFromTray(int tile);

  std::shared_ptr<const BoardLayout> layout_;
  std::vector<int> kind_;
  std::vector<TilePlace> place_;
  std::vector<int> covering_;
  std::vector<std::vector<int>> floorChildren_;
  std::vector<int> tray_, undo_;
  std::array<int, kKindCount + 1> trayCount_{};
  int onBoard_ = 0;
  int matched_ = 0;
  Outcome outcome_ = Outcome::Playing;
  std::vector<EntrySide> sides_;
  DifficultyResult difficulty_;
};

// The entry side of every floor: a random order of the four sides, repeated from floor 4.
std::vector<EntrySide> ChooseEntrySides(int floorCount, ModelRandom& rng);

}  // namespace qv::model
