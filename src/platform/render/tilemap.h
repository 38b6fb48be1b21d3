// A layout grid: square cells at integer coordinates (x to the right, y up), each holding a marker or not.
#pragma once

#include <cstddef>
#include <set>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/component.h"

namespace qv {

// A rectangle of cell coordinates: the lowest x and y, and how many columns and rows.
struct CellBounds {
  int x = 0, y = 0, width = 0, height = 0;
  int xMax() const { return x + width - 1; }  // the highest used column
  int yMax() const { return y + height - 1; }
  bool operator==(const CellBounds&) const = default;
};

class Tilemap : public Component {
 public:
  // Markers
  void SetTile(int x, int y, bool marker = true);
  bool HasTile(int x, int y) const { return cells_.count({x, y}) != 0; }
  void ClearAllTiles() { cells_.clear(); }
  size_t tileCount() const { return cells_.size(); }

  // The rectangle the markers use; all zero for a grid without markers.
  CellBounds cellBounds() const;

  // Template data: {"cells": [[x, y], ...]}. Entries that are not two integers are skipped with a
  // log line naming `source`; false when the data has no cell list at all.
  bool LoadJson(const nlohmann::json& data, std::string_view source);
  // Lets object templates carry grids as components of type "Tilemap".
  static void RegisterFactory();

 private:
  std::set<std::pair<int, int>> cells_;
};

}  // namespace qv
