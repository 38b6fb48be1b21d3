/*
 * Keeps a resting tile's count of higher-floor probes over it: the first one blocks touch and
 * brings up the shadow, and the last to leave undoes both. Outside TileState::Floor neither
 * callback does anything.
 */
#include "board/item_tile_collision_check.h"

#include "board/item_tile.h"
#include "platform/core/game_object.h"
#include "platform/physics/collider2d.h"

namespace qv {

namespace {
ItemTile* ProbeTile(Collider2D& other) {
  if (!other.CompareTag(ItemTileCollisionCheck::kTag)) return nullptr;
  auto* check = other.gameObject()->GetComponent<ItemTileCollisionCheck>();
  return check ? check->itemTile : nullptr;
}
}  // namespace

void ItemTileCollisionCheck::OnTriggerEnter2D(Collider2D& other) {
  if (!itemTile || itemTile->itemTileState != TileState::Floor) return;
  ItemTile* above = ProbeTile(other);
  if (!above || itemTile->floorIndex >= above->floorIndex) return;
  ++_countCollision;
  itemTile->ToggleTileInteraction(false);
  itemTile->ToggleShadowVisibility(true);
}

void ItemTileCollisionCheck::OnTriggerExit2D(Collider2D& other) {
  if (!itemTile || itemTile->itemTileState != TileState::Floor) return;
  ItemTile* above = ProbeTile(other);
  if (!above) return;
  if (itemTile->floorIndex < above->floorIndex) --_countCollision;
  // With two tiles on top, the first exit leaves 1 and the tile stays blocked; the second brings 0
  // and frees it.
  if (_countCollision <= 0) {
    itemTile->ToggleTileInteraction(true);
    itemTile->ToggleShadowVisibility(false);
  }
}

}  // namespace qv
