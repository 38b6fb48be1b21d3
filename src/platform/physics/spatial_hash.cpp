#include "platform/physics/spatial_hash.h"

#include <algorithm>
#include <cmath>

namespace qv {
namespace {
// Above this many cells an area is scanned by every query instead (a full-screen area, say).
constexpr long long kMaxCells = 256;
constexpr double kMaxCoord = 1 << 28;

void EraseOne(std::vector<Collider2D*>& v, Collider2D* c) {
  auto it = std::find(v.begin(), v.end(), c);
  if (it == v.end()) return;
  *it = v.back();
  v.pop_back();
}
}  // namespace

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

void SpatialHash::Insert(Collider2D* c, const CellRange& range) {
  if (range.large) {
    large_.push_back(c);
    return;
  }
  for (int x = range.x0; x <= range.x1; ++x)
    for (int y = range.y0; y <= range.y1; ++y) cells_[Key(x, y)].push_back(c);
}

void SpatialHash::Remove(Collider2D* c, const CellRange& range) {
  if (range.large) {
    EraseOne(large_, c);
    return;
  }
  for (int x = range.x0; x <= range.x1; ++x)
    for (int y = range.y0; y <= range.y1; ++y)
      if (auto it = cells_.find(Key(x, y)); it != cells_.end()) EraseOne(it->second, c);
}

void SpatialHash::Candidates(const CellRange& range, std::vector<Collider2D*>& out) {
  const unsigned stamp = ++stamp_;
  if (!range.large)
    for (int x = range.x0; x <= range.x1; ++x)
      for (int y = range.y0; y <= range.y1; ++y) {
        auto it = cells_.find(Key(x, y));
        if (it == cells_.end()) continue;
        for (Collider2D* c : it->second)
          if (c->queryStamp_ != stamp) {
            c->queryStamp_ = stamp;
            out.push_back(c);
          }
      }
  out.insert(out.end(), large_.begin(), large_.end());
}

void SpatialHash::Clear() {
  cells_.clear();
  large_.clear();
}

}  // namespace qv
