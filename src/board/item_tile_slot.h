// One cell of the tray: carries one tile and slides to its place.
#pragma once

#include <functional>

#include "platform/core/component.h"

namespace qv {

class ItemTile;

class ItemTileSlot : public Component {
 public:
  static constexpr float kSlideSeconds = 0.2f;

  ItemTile* itemTile = nullptr;

  void SetItemTile(ItemTile* tile) { itemTile = tile; }
  // Local place of cell `index` under the tray's cell parent.
  static float CellX(int index);
  void SetPositionInSlot(int index);
  // The match animation; the cell and its tile are destroyed when it ends.
  void SetItemSlotMatch3();
  void OnDestroy() override;
};

}  // namespace qv
