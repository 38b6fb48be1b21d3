// The board's object templates made in code: one tile, one tray cell, the tutorial hand, the match
// effect; and the sorting layers the board draws on.
#pragma once

#include <string>
#include <vector>

namespace qv {

class BoardTemplates {
 public:
  // Tile art: the face is drawn a little under one cell wide, so neighbours keep a thin gap and a
  // tile fits the tray's wells.
  static constexpr float kFaceUnits = 1.14f;
  static constexpr float kIconUnits = 1.03f;
  // Probes are a hair smaller than a cell, so tiles that only touch never count as covering.
  static constexpr float kProbeUnits = 1.16f;

  // "Board/ItemTile", "Board/ItemTileSlot", "Mix/HandPointer", "Board/VelkinEffect".
  static void Register();
  // The board's sorting layers, lowest first; added to the project's list where missing.
  static const std::vector<std::string>& SortingLayerNames();
  static void EnsureSortingLayers();
};

}  // namespace qv
