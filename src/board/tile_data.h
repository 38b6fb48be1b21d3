// One occupied cell of a level, in reading order.
#pragma once

#include "board/item_data.h"

namespace qv {

struct TilePos {
  int x = 0, y = 0;
  bool operator==(const TilePos&) const = default;
};

struct TileData {
  int floorIndex = 0;                // 0 = lowest floor
  TilePos posTile;                   // the cell in its grid
  const ItemData* itemData = nullptr;
  int indexOnMap = 0;                // 1-based reading number; 100…102 for the level-1 tutorial cells
};

}  // namespace qv
