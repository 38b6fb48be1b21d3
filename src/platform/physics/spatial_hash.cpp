/*
 * Files areas in a grid of square cells, so a query looks only at the cells its rectangle touches
 * plus one shared list of oversized areas. RangeOf turns a rectangle into the cell range that
 * Insert, Remove and Candidates take. Cell lists are found through a hash table probed slot by
 * slot, which CellFor fills and Grow doubles.
 */
#include "platform/physics/spatial_hash.h"

#include <algorithm>
#include <cmath>

namespace qv {
namespace {
// Above this many cells an area is scanned by every query instead (a full-screen area, say).
constexpr long long kMaxCells = 256;
// Cell coordinates within this limit fit an int, so the casts in RangeOf cannot overflow.
constexpr double kMaxCoord = 1 << 28;

void EraseOne(std::vector<Collider2D*>& v, Collider2D* c) {
  auto it = std::find(v.begin(), v.end(), c);
  if (it == v.end()) return;
  *it = v.back();
  v.pop_back();
}
}  // namespace

// Both ends are inclusive: with cells of 2 units, x from 3 to 4 gives cells 1 to 2, since an edge
// on a cell border counts in the next cell.
SpatialHash::CellRange SpatialHash::RangeOf(const Rect& r) const {
  CellRange range;
  const double x0 = std::floor(r.x / cellSize_), x1 = std::floor(r.xMax() / cellSize_);
  const double y0 = std::floor(r.y / cellSize_), y1 = std::floor(r.yMax() / cellSize_);
  range.filed = true;
  if (std::fabs(x0) > kMaxCoord || std::fabs(x1) > kMaxCoord || std::fabs(y0) > kMaxCoord ||
      std::fabs(y1) > kMaxCoord || (x1 - x0 + 1) * (y1 - y0 + 1) > static_cast<double>(kMaxCells)) {
    range.large = true;
    return range;
  }
  range.x0 = static_cast<int>(x0);
  range.x1 = static_cast<int>(x1);
  range.y0 = static_cast<int>(y0);
  range.y1 = static_cast<int>(y1);
  return range;
}

// The empty check must come first: with no slots there is no mask, and SlotOf would shift by 64,
// which is undefined.
std::vector<Collider2D*>* SpatialHash::FindCell(uint64_t key) {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = SlotOf(key);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.cell == 0) return nullptr;
    if (s.key == key) return &cellLists_[s.cell - 1];
  }
}

// The returned reference holds only until the next new cell, which may reallocate cellLists_.
std::vector<Collider2D*>& SpatialHash::CellFor(uint64_t key) {
  if (std::vector<Collider2D*>* cell = FindCell(key)) return *cell;
  // Kept at most half full, so probes stay short and always end at a free slot.
  if ((cellLists_.size() + 1) * 2 > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t i = SlotOf(key);
  while (slots_[i].cell != 0) i = (i + 1) & mask;
  cellLists_.emplace_back();
  slots_[i] = {key, static_cast<uint32_t>(cellLists_.size())};
  return cellLists_.back();
}

void SpatialHash::Grow() {
  const size_t size = slots_.empty() ? 256 : slots_.size() * 2;
  int bits = 0;
  while ((size_t{1} << bits) < size) ++bits;
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(size, Slot{});
  // SlotOf keeps the top bits of the product: 256 slots need 8 bits, so the shift is 56.
  shift_ = 64 - bits;
  const size_t mask = size - 1;
  for (const Slot& s : old) {
    if (s.cell == 0) continue;
    size_t i = SlotOf(s.key);
    while (slots_[i].cell != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

void SpatialHash::Insert(Collider2D* c, const CellRange& range) {
  if (range.large) {
    large_.push_back(c);
    return;
  }
  for (int x = range.x0; x <= range.x1; ++x)
    for (int y = range.y0; y <= range.y1; ++y) CellFor(Key(x, y)).push_back(c);
}

// Needs the same range the area was inserted with, or stale pointers stay in the cells left out.
void SpatialHash::Remove(Collider2D* c, const CellRange& range) {
  if (range.large) {
    EraseOne(large_, c);
    return;
  }
  for (int x = range.x0; x <= range.x1; ++x)
    for (int y = range.y0; y <= range.y1; ++y)
      if (std::vector<Collider2D*>* cell = FindCell(Key(x, y))) EraseOne(*cell, c);
}

void SpatialHash::Candidates(const CellRange& range, std::vector<Collider2D*>& out) {
  const unsigned stamp = ++stamp_;
  if (!range.large)
    for (int x = range.x0; x <= range.x1; ++x)
      for (int y = range.y0; y <= range.y1; ++y) {
        const std::vector<Collider2D*>* cell = FindCell(Key(x, y));
        if (!cell) continue;
        for (Collider2D* c : *cell)
          if (c->queryStamp_ != stamp) {
            c->queryStamp_ = stamp;
            out.push_back(c);
          }
      }
  // Large areas are in no cell, so they need no stamp check.
  out.insert(out.end(), large_.begin(), large_.end());
}

void SpatialHash::Clear() {
  slots_.clear();
  shift_ = 64;
  cellLists_.clear();
  large_.clear();
}

}  // namespace qv
