// Uniform grid of world cells: finds the areas near a rectangle without looking at all of them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/physics/collider2d.h"

namespace qv {

class SpatialHash {
 public:
  using CellRange = Collider2D::CellRange;

  explicit SpatialHash(float cellSize) : cellSize_(cellSize) {}

  float cellSize() const { return cellSize_; }
  // The cells a world rectangle touches; areas spanning too many cells are marked large.
  CellRange RangeOf(const Rect& r) const;

  void Insert(Collider2D* c, const CellRange& range);
  void Remove(Collider2D* c, const CellRange& range);
  // Appends every area filed in the range's cells plus every large area, each once.
  void Candidates(const CellRange& range, std::vector<Collider2D*>& out);
  void Clear();

 private:
  static uint64_t Key(int x, int y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
  }
  // The areas filed in a cell; nullptr when none ever were. Lookups run for every moved area every
  // frame, so cells live in an open-addressed table (a modulo per lookup cost more than the rest).
  std::vector<Collider2D*>* FindCell(uint64_t key);
  std::vector<Collider2D*>& CellFor(uint64_t key);
  size_t SlotOf(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_); }
  void Grow();

  struct Slot {
    uint64_t key = 0;
    uint32_t cell = 0;  // index in cellLists_ + 1; 0: free
  };

  float cellSize_;
  unsigned stamp_ = 0;
  // Cells once used keep their slot (empty) until Clear: a board touches a bounded set of cells.
  std::vector<Slot> slots_;
  int shift_ = 64;
  std::vector<std::vector<Collider2D*>> cellLists_;
  std::vector<Collider2D*> large_;
};

}  // namespace qv
