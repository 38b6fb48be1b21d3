// Uniform grid of world cells: finds the areas near a rectangle without looking at all of them.
#pragma once

#include <cstdint>
#include <unordered_map>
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

  float cellSize_;
  unsigned stamp_ = 0;
  std::unordered_map<uint64_t, std::vector<Collider2D*>> cells_;
  std::vector<Collider2D*> large_;
};

}  // namespace qv
