// The tray: where a tile lands, sliding, matching (also of tiles still in flight), win and loss.
#include <algorithm>

#include "board/board_controller.h"
#include "board/game_level_manager.h"
#include "board/item_tile.h"
#include "board/item_tile_slot.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/tween/transform_tweens.h"
#include "state/game_helper.h"

namespace qv {

void GameLevelManager::UpdateSlotGo(GameObject* trayGroup) {
  // Checked before anything changes, so a bad group leaves the current tray in use.
  if (!trayGroup || trayGroup->childCount() < 2) {
    log::Error("GameLevelManager:UpdateSlotGo => the tray group needs the tray background and the cells' parent");
    return;
  }
  if (slotBG) slotBG->SetActive(false);
  slotBG = trayGroup->child(0);
  slotParentTranform = trayGroup->child(1);
}

void GameLevelManager::ShowTilesSlot() {
  CallAfterWait(
      [this] {
        // The background is looked up when the wait ends, not when it begins, so a tray swapped in
        // by UpdateSlotGo meanwhile is the one shown.
        if (!slotBG) return;
        if (GameObject* group = slotBG->parent()) group->SetActive(true);
        const Vec2 own = slotBG->localScale();
        DOScale(slotBG, own, 0.25f).SetEase(Ease::OutQuart).From(0.5f);
      },
      1.0);
}

// Searches from the right and answers the place just after the last tile of the same kind, or the
// end if there is none. This keeps equal kinds side by side: in a tray A A B, a new A gets index 2
// and a new C gets index 3.
int GameLevelManager::GetIndexToAddTileInSlot(const ItemTile& tile) const {
  for (int i = static_cast<int>(_listTilesSlot.size()) - 1; i >= 0; --i) {
    const ItemTile* t = _listTilesSlot[static_cast<size_t>(i)]->itemTile;
    if (t && t->itemData && tile.itemData && t->itemData->itemType == tile.itemData->itemType) return i + 1;
  }
  return static_cast<int>(_listTilesSlot.size());
}

void GameLevelManager::AddTileToSlot(ItemTile& tile) {
  if (!IsSlotHaveFreeSpace() || !slotParentTranform) return;
  const int i = GetIndexToAddTileInSlot(tile);
  GameObject* cellObj = Templates::Instantiate(itemTileSlotPrefab, slotParentTranform);
  ItemTileSlot* cell = cellObj ? cellObj->GetComponent<ItemTileSlot>() : nullptr;
  if (!cell) {
    log::Errorf("GameLevelManager:AddTileToSlot => the cell template '{}' has no ItemTileSlot", itemTileSlotPrefab);
    if (cellObj) GameObject::Destroy(cellObj);
    return;
  }
  // The cell stands at its final place at once. The tile joins it next and then flies to the
  // cell's local origin, so the parent has to be set before MoveTileToSlot.
  cellObj->SetLocalPosition(Vec3{ItemTileSlot::CellX(i), 0, 0});
  tile.gameObject()->SetParent(cellObj, true);
  tile.gameObject()->SetLocalScale(tile._defaultScale);
  cell->SetItemTile(&tile);
  tile.MoveTileToSlot(i);
  // The same cell goes into both lists: here in the order of the moves, below in the order shown.
  _listTilesUndo.push_back(cell);
  // The cell counts from this moment, while its tile is still flying. Quick taps therefore can't
  // put more than seven tiles into the tray.
  _listTilesSlot.insert(_listTilesSlot.begin() + i, cell);
  RearrangeSlotTilesPosition(0.01);
}

// The order is read when the delay ends, so overlapping calls all lead to the tray as it stands
// then.
void GameLevelManager::RearrangeSlotTilesPosition(double delaySeconds) {
  CallAfterWait(
      [this] {
        for (size_t i = 0; i < _listTilesSlot.size(); ++i) _listTilesSlot[i]->SetPositionInSlot(static_cast<int>(i));
      },
      delaySeconds);
}

// Takes the first three cells of the kind from the left, including those whose tile is still in
// flight. Tiles without a kind never match.
std::vector<ItemTileSlot*> GameLevelManager::GetMatchedTilesFromSlot(const ItemTile& tile) const {
  std::vector<ItemTileSlot*> out;
  for (ItemTileSlot* cell : _listTilesSlot) {
    if (out.size() == 3) break;
    if (cell->itemTile && cell->itemTile->itemData && tile.itemData &&
        cell->itemTile->itemData->itemType == tile.itemData->itemType)
      out.push_back(cell);
  }
  return out;
}

// Compares asset pointers, not item types; this works as long as kinds come from the shared
// assets, one per type.
int GameLevelManager::SlotTilesCountWithItemData(const ItemData* kind) const {
  return static_cast<int>(std::count_if(_listTilesSlot.begin(), _listTilesSlot.end(), [kind](const ItemTileSlot* c) {
    return c->itemTile && c->itemTile->itemData == kind;
  }));
}

// Looks at the floors only. A tile in flight already hangs under its cell, so it no longer counts
// as on the board.
bool GameLevelManager::CheckIfGameWon() const {
  for (const GameObject* floor : listFloors)
    if (floor && floor->childCount() > 0) return false;
  return true;
}

// A full tray is not lost while it holds a triple whose last tile has yet to land: A A A B C D E
// goes on, A A B B C D E is lost.
bool GameLevelManager::CheckIfGameLost() const {
  if (IsSlotHaveFreeSpace()) return false;
  for (const ItemTileSlot* cell : _listTilesSlot)
    if (cell->itemTile && SlotTilesCountWithItemData(cell->itemTile->itemData) == 3) return false;
  return true;
}

// Only takes the cell out of the lists; what happens to its object is up to the caller. A cell
// that is not listed changes nothing.
void GameLevelManager::RemoveSlot(ItemTileSlot* slot) {
  std::erase(_listTilesSlot, slot);
  std::erase(_listTilesUndo, slot);
}

void GameLevelManager::OnTileMoveToSlotFinished(ItemTile& tile) {
  // A tile whose triple was already matched while it flew is no longer in the tray: it only lands.
  const bool inTray = std::any_of(_listTilesSlot.begin(), _listTilesSlot.end(),
                                  [&tile](const ItemTileSlot* c) { return c->itemTile == &tile; });
  const std::vector<ItemTileSlot*> matched = inTray ? GetMatchedTilesFromSlot(tile) : std::vector<ItemTileSlot*>{};
  if (matched.size() == 3) {
    for (ItemTileSlot* cell : matched) {
      // The cell leaves the lists before its match animation, so its room is free at once and the
      // other two tiles, if still flying, are not matched again when they land.
      RemoveSlot(cell);
      cell->SetItemSlotMatch3();
    }
    // Waits 0.3 seconds before closing the gap, as long as On3TilesMatched takes to shrink a tile
    // away.
    RearrangeSlotTilesPosition(0.3);
    if (CheckIfGameWon()) {
      GameHelper::PlaySound("tile_all_matched");
      // Set ahead of the 0.8 second wait, so a hint or shuffle that ends in between can't take the
      // blocker down.
      winPending_ = true;
      ToggleBlocker(true);
      CallAfterWait(
          [this] {
            if (Controller()) Controller()->OnGameWin();
          },
          0.8);
    }
    GameHelper::PlaySound("tile_match_3");
    GameHelper::PlaySound("tile_move_to_slot_finish");
    if (Controller()) Controller()->OnTilesSuccessfulMatch();
  } else {
    GameHelper::PlaySound("tile_move_to_slot_finish");
    // Tiles tapped quickly all land in a tray already full: one check (and one warning) decides for them.
    if (static_cast<int>(_listTilesSlot.size()) >= kSlotCount && !IsHeld(BlockerHold::FullTrayCheck)) {
      HoldInteraction(BlockerHold::FullTrayCheck);
      GameHelper::PlaySound("tile_slot_full");
      CallAfterWait(
          [this] {
            // The tray is judged again after the second, because a triple may have been completed
            // by then.
            if (CheckIfGameLost()) {
              // The lose popup takes the blocker down as it opens.
              lossConfirmed_ = true;
              int& n = holds_[static_cast<int>(BlockerHold::FullTrayCheck)];
              if (n > 0) --n;
              if (Controller()) Controller()->OnGameLose();
            } else {
              ReleaseInteraction(BlockerHold::FullTrayCheck);
            }
          },
          1.0);
    }
  }
  if (Controller()) Controller()->OnTileMoveToSlotFinished(tile);
}

}  // namespace qv
