/*
 * Slides a tray cell to its place and ends it, together with its tile, after a match.
 */
#include "board/item_tile_slot.h"

#include "board/item_tile.h"
#include "platform/core/game_object.h"
#include "platform/tween/transform_tweens.h"

namespace qv {

// Index 0 gives -3.6, 3 gives 0 and 6 gives 3.6, so seven cells lie centred.
float ItemTileSlot::CellX(int index) { return ItemTile::TileSize * static_cast<float>(index) - 3.6f; }

void ItemTileSlot::SetPositionInSlot(int index) {
  if (itemTile) itemTile->UpdateSortingLayerOrder(index * 10);
  Tween::Kill(gameObject());
  DOLocalMove(gameObject(), Vec3{CellX(index), 0, 0}, kSlideSeconds).SetEase(Ease::OutQuad);
}

void ItemTileSlot::SetItemSlotMatch3() {
  if (!itemTile) {
    GameObject::Destroy(gameObject());
    return;
  }
  // Held weakly, as the cell may be gone before the match animation ends.
  WeakRef<GameObject> self(gameObject());
  itemTile->On3TilesMatched([self] {
    if (GameObject* o = self.get()) GameObject::Destroy(o);
  });
}

void ItemTileSlot::OnDestroy() {
  // The tile is a child of the cell: its tweens die with it.
  Tween::Kill(gameObject());
}

}  // namespace qv
