// The rules of one level on plain lists; every operation is the tray's and the help tools' own order.
#include "board/model/board_model.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace qv::model {
namespace {

// Squares that merely touch do not overlap; the margin absorbs rounding of fractional offsets.
constexpr double kTouchMargin = 1e-6;

// Kinds count from 1, so arrays indexed by kind have kKindCount + 1 entries and leave entry 0
// unused.
bool ValidKind(int k) { return k >= 1 && k <= kKindCount; }

// The reduction table of the adaptive difficulty: failed and played limits per level range,
// strongest reduction first.
int Reduction(int level, int failed, int played) {
  struct Row {
    int f, p;
  };
  static constexpr Row kUpTo100[4] = {{4, 14}, {2, 8}, {1, 5}, {0, 2}};
  static constexpr Row kUpTo250[4] = {{9, 29}, {4, 14}, {2, 8}, {1, 5}};
  static constexpr Row kUpTo500[4] = {{24, 49}, {4, 14}, {2, 8}, {1, 5}};
  static constexpr Row kAbove500[4] = {{49, 99}, {24, 49}, {9, 29}, {4, 14}};
  // The upper bounds are inclusive: level 100 still uses the first table, level 101 the second.
  const Row* rows = level <= 100 ? kUpTo100 : level <= 250 ? kUpTo250 : level <= 500 ? kUpTo500 : kAbove500;
  for (int i = 0; i < 4; ++i) {
    // Either limit alone is enough, and it must be exceeded, not just reached. At level 50 with 3
    // failures and 4 plays, row 0 fails (3 > 4, 4 > 14) and row 1 matches on 3 > 2, giving a
    // reduction of 3.
    if (failed > rows[i].f || played > rows[i].p) return 4 - i;
  }
  return 0;
}

}  // namespace

// The upper end is excluded, so Range(0, 4) gives 0 to 3 and a list's size can be passed directly.
// An empty range returns min without drawing from the engine.
int ModelRandom::Range(int min, int max) {
  if (max <= min) return min;
  return std::uniform_int_distribution<int>(min, max - 1)(engine_);
}

// Cells are unit squares, so they overlap when their positions differ by less than 1 on both axes.
// A half-cell offset overlaps; neighbours exactly 1 apart do not.
bool BoardLayout::Overlap(const LayoutCell& a, const LayoutCell& b) {
  return std::fabs(a.px - b.px) < 1.0 - kTouchMargin && std::fabs(a.py - b.py) < 1.0 - kTouchMargin;
}

// A cell's index in the layout is also the tile's index in BoardModel, and above and below hold
// such indices. Returns null only when the tutorial cells have no second floor to go on.
std::shared_ptr<const BoardLayout> BoardLayout::Build(const LevelTemplate& tpl, bool withTutorialCells,
                                                      std::string* error) {
  auto layout = std::make_shared<BoardLayout>();
  layout->floorCount = static_cast<int>(tpl.floors.size());
  int number = 0;
  for (size_t f = 0; f < tpl.floors.size(); ++f) {
    const auto& floor = tpl.floors[f];
    for (const auto& [x, y] : floor.cells) {
      layout->cells.push_back({static_cast<int>(f), x, y, ++number, x + floor.offsetX, y + floor.offsetY});
    }
  }
  // Taken before the tutorial cells are added, so Deal's rule of three and its random deal cover
  // the template's cells alone.
  layout->templateCellCount = number;
  if (withTutorialCells) {
    if (tpl.floors.size() < 2) {
      if (error) *error = "level 1 needs at least two floors";
      return nullptr;
    }
    const auto& floor = tpl.floors[1];
    for (int i = 0; i < 3; ++i) {
      // Adds three cells in a row on the second floor, at x 0, -1 and -2, numbered 100 to 102.
      // They have to stay at the end of the list, where Deal gives them their own kind.
      layout->cells.push_back({1, -i, 0, 100 + i, -i + floor.offsetX, floor.offsetY});
    }
  }
  const size_t n = layout->cells.size();
  layout->above.assign(n, {});
  layout->below.assign(n, {});
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      const auto& a = layout->cells[i];
      const auto& b = layout->cells[j];
      // Cells of one floor never cover each other. Across floors every overlap counts, not just
      // that of the next floor up, so a tile can be held down from two floors above.
      if (a.floor == b.floor || !Overlap(a, b)) continue;
      const size_t lo = a.floor < b.floor ? i : j;
      const size_t hi = lo == i ? j : i;
      layout->above[lo].push_back(static_cast<int>(hi));
      layout->below[hi].push_back(static_cast<int>(lo));
    }
  }
  return layout;
}

// Puts the four sides in random order and repeats that order over the floors, so the fifth floor
// enters from the same side as the first.
std::vector<EntrySide> ChooseEntrySides(int floorCount, ModelRandom& rng) {
  std::vector<EntrySide> left{EntrySide::Top, EntrySide::Bottom, EntrySide::Right, EntrySide::Left};
  std::vector<EntrySide> order;
  for (int i = 0; i < 4; ++i) {
    const int pick = rng.Range(0, static_cast<int>(left.size()));
    order.push_back(left[static_cast<size_t>(pick)]);
    left.erase(left.begin() + pick);
  }
  std::vector<EntrySide> sides;
  for (int f = 0; f < floorCount; ++f) sides.push_back(order[static_cast<size_t>(f % 4)]);
  return sides;
}

// Adds kinds on every third level from 6 on, then removes some for a player who struggles. Level 9
// with 5 kinds, 45 cells, 3 failures and no plays: the ratio 9 adds 2 kinds if that many are
// unused, making 7; the reduction is 3 and the limit 7 - 5 + 1 = 3, so 4 kinds remain and
// difficultyCount is 2 - 3 = -1.
DifficultyResult AdjustKinds(const std::vector<int>& templateKinds, int level, int cellCount,
                             const DifficultyRecord& record, ModelRandom& rng) {
  DifficultyResult out;
  out.kinds = templateKinds;
  const int k0 = static_cast<int>(templateKinds.size());
  const bool harder = level >= 6 && level % 3 == 0 && k0 < kKindCount;
  int written = 0;
  if (harder) {
    const double ratio = k0 > 0 ? static_cast<double>(cellCount) / k0 : 0.0;
    const int wanted = ratio <= 6 ? 1 : ratio <= 10 ? 2 : 3;
    // Never asks for more kinds than are unused, which is also what lets the redraw loop below
    // end.
    const int canAdd = std::min(wanted, kKindCount - static_cast<int>(out.kinds.size()));
    for (int i = 0; i < canAdd; ++i) {
      int kind = 0;
      do {
        kind = rng.Range(0, kKindCount) + 1;
      } while (std::find(out.kinds.begin(), out.kinds.end(), kind) != out.kinds.end());
      out.kinds.push_back(kind);
    }
    out.added = std::max(canAdd, 0);
    written = canAdd;
    out.countWritten = true;
    out.difficultyCount = canAdd;
  }
  const int r = Reduction(level, record.failedCount, record.playedCount);
  // A reduction can undo whatever was added plus one of the template's own kinds, or two above
  // level 1000, however bad the record is.
  const int limit = static_cast<int>(out.kinds.size()) - k0 + 1 + (level > 1000 ? 1 : 0);
  const int n = std::min(r, limit);
  if (n > 0) {
    // Removes from the back, so added kinds go first and then the template's last ones.
    for (int i = 0; i < n && !out.kinds.empty(); ++i) out.kinds.pop_back();
    out.removed = n;
    out.countWritten = true;
    out.difficultyCount = (harder ? written : 0) - n;
  }
  return out;
}

// Expects one kind per layout cell. All tiles start on their floors, so each one's cover count is
// simply the number of tiles above it.
BoardModel::BoardModel(std::shared_ptr<const BoardLayout> layout, std::vector<int> kinds)
    : layout_(std::move(layout)), kind_(std::move(kinds)) {
  const size_t n = kind_.size();
  place_.assign(n, TilePlace::Floor);
  covering_.assign(n, 0);
  floorChildren_.assign(static_cast<size_t>(std::max(layout_->floorCount, 1)), {});
  for (size_t i = 0; i < n; ++i) {
    floorChildren_[static_cast<size_t>(layout_->cells[i].floor)].push_back(static_cast<int>(i));
    covering_[i] = static_cast<int>(layout_->above[i].size());
  }
  onBoard_ = static_cast<int>(n);
  tray_.reserve(kTrayCapacity);
}

std::optional<BoardModel> BoardModel::Deal(std::shared_ptr<const BoardLayout> layout, const std::vector<int>& kinds,
                                           int level, const DifficultyRecord& record, ModelRandom& rng,
                                           std::string* error) {
  if (!layout) {
    if (error) *error = "no layout";
    return std::nullopt;
  }
  // Random draws follow a fixed order: sides, added kinds, shuffle, tile picks, tutorial kind.
  // Moving one changes the board that a given seed deals.
  auto sides = ChooseEntrySides(layout->floorCount, rng);
  const int n = layout->templateCellCount;
  if (n % 3 != 0) {
    // For 32 cells the remainder is 2, so the message asks for 1 more.
    if (error) *error = fmt::format("Number of Tiles {} Must  be multiple of 3, need {} tiles more!", n, 3 - n % 3);
    return std::nullopt;
  }
  for (int k : kinds) {
    if (!ValidKind(k)) {
      if (error) *error = fmt::format("unknown kind {}", k);
      return std::nullopt;
    }
  }
  DifficultyResult diff = AdjustKinds(kinds, level, n, record, rng);
  if (diff.kinds.empty()) {
    if (error) *error = "no kind left to deal";
    return std::nullopt;
  }
  std::vector<int> shuffled = diff.kinds;
  rng.Shuffle(shuffled);
  std::vector<int> pool;
  pool.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n / 3; ++i) {
    // Hands out whole triples in turn, so every kind's count divides by three and the board can be
    // cleared. With 12 cells and 3 kinds there are 4 triples: the first shuffled kind gets 6
    // tiles, the others 3 each.
    const int k = shuffled[static_cast<size_t>(i) % shuffled.size()];
    pool.insert(pool.end(), 3, k);
  }
  std::vector<int> dealt;
  dealt.reserve(layout->cells.size());
  for (int i = 0; i < n; ++i) {
    const int pick = rng.Range(0, static_cast<int>(pool.size()));
    dealt.push_back(pool[static_cast<size_t>(pick)]);
    pool.erase(pool.begin() + pick);
  }
  if (static_cast<int>(layout->cells.size()) > n) {
    // The tutorial cells share one kind, so they form a triple of their own and leave the counts
    // divisible by three.
    const int k = diff.kinds[static_cast<size_t>(rng.Range(0, static_cast<int>(diff.kinds.size())))];
    while (dealt.size() < layout->cells.size()) dealt.push_back(k);
  }
  BoardModel board(std::move(layout), std::move(dealt));
  board.sides_ = std::move(sides);
  board.difficulty_ = std::move(diff);
  return board;
}

// Accepts any list: missing entries and unknown kinds become 1, surplus entries are dropped.
// Unlike Deal, it does not check for triples.
BoardModel BoardModel::FromKinds(std::shared_ptr<const BoardLayout> layout, std::vector<int> kindByCell) {
  kindByCell.resize(layout->cells.size(), 1);
  for (int& k : kindByCell) k = ValidKind(k) ? k : 1;
  return BoardModel(std::move(layout), std::move(kindByCell));
}

std::vector<int> BoardModel::FreeTiles() const {
  std::vector<int> out;
  for (const auto& floor : floorChildren_) {
    for (int t : floor) {
      if (covering_[static_cast<size_t>(t)] == 0) out.push_back(t);
    }
  }
  return out;
}

std::vector<int> BoardModel::BoardOrder() const {
  std::vector<int> out;
  out.reserve(static_cast<size_t>(onBoard_));
  for (const auto& floor : floorChildren_) out.insert(out.end(), floor.begin(), floor.end());
  return out;
}

// Counts tiles for which this one is the last cover. That holds only while the tile itself is on
// its floor; otherwise the remaining cover is some other tile.
int BoardModel::Uncovers(int tile) const {
  int n = 0;
  for (int b : layout_->below[static_cast<size_t>(tile)]) {
    if (place_[static_cast<size_t>(b)] == TilePlace::Floor && covering_[static_cast<size_t>(b)] == 1) ++n;
  }
  return n;
}

// Moves a tile that is on its floor into a tray with room. It does not ask whether the tile is
// free, because Hint also sends covered ones; callers check the rest.
void BoardModel::SendToTray(int tile) {
  const auto t = static_cast<size_t>(tile);
  auto& floor = floorChildren_[static_cast<size_t>(layout_->cells[t].floor)];
  floor.erase(std::find(floor.begin(), floor.end(), tile));
  place_[t] = TilePlace::Tray;
  --onBoard_;
  for (int b : layout_->below[t]) {
    if (place_[static_cast<size_t>(b)] == TilePlace::Floor) --covering_[static_cast<size_t>(b)];
  }
  // Right of the last tile of its kind, else at the right end.
  const int k = kind_[t];
  // Keeps equal kinds side by side: with kinds 1, 1, 2 in the tray, a new 1 goes to position 2,
  // giving 1, 1, 1, 2.
  size_t at = tray_.size();
  for (size_t i = tray_.size(); i-- > 0;) {
    if (kind_[static_cast<size_t>(tray_[i])] == k) {
      at = i + 1;
      break;
    }
  }
  tray_.insert(tray_.begin() + static_cast<std::ptrdiff_t>(at), tile);
  // Records the order of sending, which the grouping in the tray does not keep.
  undo_.push_back(tile);
  ++trayCount_[static_cast<size_t>(k)];

  // Arrival: a triple vanishes; an empty board after a match wins; a full tray without one loses.
  if (trayCount_[static_cast<size_t>(k)] >= 3) {
    int removed = 0;
    for (size_t i = 0; i < tray_.size() && removed < 3;) {
      const int other = tray_[i];
      if (kind_[static_cast<size_t>(other)] == k) {
        // The index stays put after an erase because the next tile slides into this position.
        // Matched tiles leave the undo list too, so they can't come back.
        tray_.erase(tray_.begin() + static_cast<std::ptrdiff_t>(i));
        undo_.erase(std::find(undo_.begin(), undo_.end(), other));
        place_[static_cast<size_t>(other)] = TilePlace::Matched;
        ++removed;
      } else {
        ++i;
      }
    }
    trayCount_[static_cast<size_t>(k)] -= 3;
    matched_ += 3;
    if (onBoard_ == 0) outcome_ = Outcome::Won;
  } else if (static_cast<int>(tray_.size()) >= kTrayCapacity) {
    outcome_ = Outcome::Lost;
  }
}

// Keeps the tray, the undo list and the count per kind in step. Place and cover counts are left to
// the caller.
void BoardModel::RemoveFromTray(int tile) {
  tray_.erase(std::find(tray_.begin(), tray_.end(), tile));
  undo_.erase(std::find(undo_.begin(), undo_.end(), tile));
  --trayCount_[static_cast<size_t>(kind_[static_cast<size_t>(tile)])];
}

void BoardModel::ReturnToFloor(int tile) {
  const auto t = static_cast<size_t>(tile);
  RemoveFromTray(tile);
  place_[t] = TilePlace::Floor;
  ++onBoard_;
  floorChildren_[static_cast<size_t>(layout_->cells[t].floor)].push_back(tile);
  // Counted afresh, since this tile's cover count isn't updated while it is in the tray and tiles
  // above may have left or returned meanwhile.
  int over = 0;
  for (int a : layout_->above[t]) {
    if (place_[static_cast<size_t>(a)] == TilePlace::Floor) ++over;
  }
  covering_[t] = over;
  for (int b : layout_->below[t]) {
    if (place_[static_cast<size_t>(b)] == TilePlace::Floor) ++covering_[static_cast<size_t>(b)];
  }
}

bool BoardModel::Tap(int tile) {
  // The range test comes before IsFree so that no bad index reaches it.
  if (outcome_ != Outcome::Playing || tile < 0 || tile >= tileCount() || !IsFree(tile)) return false;
  if (static_cast<int>(tray_.size()) >= kTrayCapacity) return false;
  SendToTray(tile);
  return true;
}

bool BoardModel::Undo() {
  if (outcome_ != Outcome::Playing || undo_.empty()) return false;
  // Takes back the latest tile still in the tray; tiles matched since are skipped because they
  // have left the list.
  ReturnToFloor(undo_.back());
  return true;
}

// Ignores the outcome, unlike Undo, so Revive can empty the tray of a lost board.
void BoardModel::UndoAll() {
  while (!undo_.empty()) ReturnToFloor(undo_.back());
}

// Deals the kinds of the tiles on the board out again among those same tiles. Tray tiles stay as
// they are and the number of each kind is unchanged. New kinds are collected first and written
// afterwards, so no pick reads one already changed.
void BoardModel::Shuffle(ModelRandom& rng) {
  const std::vector<int> tiles = BoardOrder();
  std::vector<int> left = tiles;
  std::vector<int> kinds;
  kinds.reserve(tiles.size());
  for (size_t i = 0; i < tiles.size(); ++i) {
    const int pick = rng.Range(0, static_cast<int>(left.size()));
    kinds.push_back(kind_[static_cast<size_t>(left[static_cast<size_t>(pick)])]);
    left.erase(left.begin() + pick);
  }
  for (size_t i = 0; i < tiles.size(); ++i) kind_[static_cast<size_t>(tiles[i])] = kinds[i];
}

std::vector<int> BoardModel::HintTiles() const {
  // Free and all tiles by kind, highest first; kinds in the order they were first met.
  std::array<std::vector<int>, kKindCount + 1> freeOf, allOf;
  std::vector<int> freeKinds, allKinds;
  for (size_t f = floorChildren_.size(); f-- > 0;) {
    const auto& floor = floorChildren_[f];
    for (size_t i = floor.size(); i-- > 0;) {
      const int t = floor[i];
      const auto k = static_cast<size_t>(kind_[static_cast<size_t>(t)]);
      if (covering_[static_cast<size_t>(t)] == 0) {
        if (freeOf[k].empty()) freeKinds.push_back(static_cast<int>(k));
        freeOf[k].push_back(t);
      }
      if (allOf[k].empty()) allKinds.push_back(static_cast<int>(k));
      allOf[k].push_back(t);
    }
  }
  const size_t s = tray_.size();
  auto kindAt = [&](size_t i) { return static_cast<size_t>(kind_[static_cast<size_t>(tray_[i])]); };
  if (s > 0) {
    std::array<bool, kKindCount + 1> seen{};
    for (size_t i = 0; i < s; ++i) {
      const size_t k = kindAt(i);
      if (seen[k]) break;
      seen[k] = true;
      const int inTray = trayCount_[k];
      // One tile completes a pair and needs one slot; a single tile needs two free partners and
      // two slots, hence the different size limits.
      if (inTray == 2 && s <= 6 && !freeOf[k].empty()) return {freeOf[k][0]};
      if (inTray == 1 && s <= 5 && freeOf[k].size() >= 2) return {freeOf[k][0], freeOf[k][1]};
    }
  }
  // A new triple needs three slots. One made of free tiles is preferred; failing that, covered
  // tiles are taken as well.
  if (s <= 4) {
    for (int k : freeKinds) {
      const auto& l = freeOf[static_cast<size_t>(k)];
      if (l.size() >= 3) return {l[0], l[1], l[2]};
    }
    for (int k : allKinds) {
      const auto& l = allOf[static_cast<size_t>(k)];
      if (l.size() >= 3) return {l[0], l[1], l[2]};
    }
    return {};
  }
  if (s == 5) {
    for (size_t i = 0; i < s; ++i) {
      const auto& l = allOf[kindAt(i)];
      // With two slots left, picks two partners for a kind already in the tray, from the end of
      // the list, so the lowest ones, covered or not.
      if (l.size() >= 2) return {l[l.size() - 1], l[l.size() - 2]};
    }
    return {};
  }
  std::array<bool, kKindCount + 1> seen{};
  for (size_t i = 0; i < s; ++i) {
    const size_t k = kindAt(i);
    if (seen[k]) return {};
    seen[k] = true;
    // With one slot left, only a kind that already has two in the tray can be completed.
    if (trayCount_[k] == 2 && !allOf[k].empty()) return {allOf[k].back()};
  }
  return {};
}

std::vector<int> BoardModel::Hint() {
  if (outcome_ != Outcome::Playing || static_cast<int>(tray_.size()) >= kTrayCapacity) return {};
  // The list is fixed before anything moves, because sending a tile changes the floors and cover
  // counts it was chosen from.
  std::vector<int> tiles = HintTiles();
  std::vector<int> sent;
  for (int t : tiles) {
    // Never leave a tile between board and tray.
    if (outcome_ != Outcome::Playing || static_cast<int>(tray_.size()) >= kTrayCapacity) break;
    SendToTray(t);
    sent.push_back(t);
  }
  return sent;
}

void BoardModel::ReplaceKind(int tile, int kind) {
  // Only tiles on a floor may change kind; changing one in the tray would put the tray's count per
  // kind out of step.
  if (tile < 0 || tile >= tileCount() || !ValidKind(kind) || place(tile) != TilePlace::Floor) return;
  kind_[static_cast<size_t>(tile)] = kind;
}

bool BoardModel::Revive(ModelRandom& rng) {
  if (outcome_ != Outcome::Lost) return false;
  // Has to come before the shuffle, so that the returned tray tiles get new kinds along with the
  // rest. Matched tiles stay gone.
  UndoAll();
  Shuffle(rng);
  outcome_ = Outcome::Playing;
  return true;
}

}  // namespace qv::model
