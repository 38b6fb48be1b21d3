// Help tools on the board: undo, undo everything, shuffle, the hint AI and the revive.
#include <algorithm>

#include "board/board_controller.h"
#include "board/game_level_manager.h"
#include "board/item_tile.h"
#include "board/item_tile_slot.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "state/app_default_enums.h"
#include "state/game_helper.h"

namespace qv {

namespace {

using KindMap = std::vector<std::pair<const ItemData*, std::vector<ItemTile*>>>;

// Groups by item type with a linear search, so the kinds stay in the order they are first met, and
// that order decides which triple a hint picks. The type is read unchecked, so a tile needs its
// itemData set before it comes here.
void Append(KindMap& map, ItemTile* tile) {
  const ItemType type = tile->itemData->itemType;
  for (auto& [kind, tiles] : map) {
    if (kind->itemType == type) {
      tiles.push_back(tile);
      return;
    }
  }
  map.push_back({tile->itemData, {tile}});
}

// Returns a reference in every case: a null or absent kind gets one shared empty list, so callers
// can test the size without a null check. The reference holds until the map is next rebuilt.
const std::vector<ItemTile*>& ListOf(const KindMap& map, const ItemData* kind) {
  static const std::vector<ItemTile*> kNone;
  if (!kind) return kNone;
  for (const auto& [k, tiles] : map)
    if (k->itemType == kind->itemType) return tiles;
  return kNone;
}

}  // namespace

// 1, 2. Undo

void GameLevelManager::UndoSlot(ItemTileSlot* slot, bool animated) {
  // The tile moves back under its floor before the undo starts, because both undo variants place
  // it at RestingPosition, which is local to the floor. It also has to be out of the cell before
  // the cell is destroyed below.
  ItemTile* tile = slot->itemTile;
  if (tile && tile->floorIndex >= 0 && tile->floorIndex < static_cast<int>(listFloors.size())) {
    tile->gameObject()->SetParent(listFloors[static_cast<size_t>(tile->floorIndex)], true);
    tile->gameObject()->SetLocalScale(tile->_defaultScale);
    if (animated) tile->ApplyUndo();
    else tile->ApplyUndoWithoutAnimation();
  }
  // Dropping the cell from both lists is what lets the loop in SetUndoAll end.
  RemoveSlot(slot);
  slot->itemTile = nullptr;
  GameObject::Destroy(slot->gameObject());
}

void GameLevelManager::ExecuteHelpUndo() {
  if (_listTilesUndo.empty()) return;
  // The undo list keeps the order of the moves, so its back is the latest one. The tray list can't
  // tell, since a tile may be inserted in its middle beside its own kind.
  UndoSlot(_listTilesUndo.back(), true);
  RearrangeSlotTilesPosition(0.01);
}

void GameLevelManager::SetUndoAll() {
  while (!_listTilesUndo.empty()) UndoSlot(_listTilesUndo.back(), false);
}

// 3. Shuffle

void GameLevelManager::ExecuteHelpShuffle() {
  // Deals the kinds already on the board out again by drawing without replacement, so the count of
  // each kind stays the same and triples still work out. Tiles in the tray are not part of it.
  _listItemTilesShuffle = TilesOnBoard();
  std::vector<ItemTile*> left = _listItemTilesShuffle;
  std::vector<const ItemData*> kinds;
  kinds.reserve(left.size());
  while (!left.empty()) {
    const int pick = Engine::Get().RandomRange(0, static_cast<int>(left.size()));
    kinds.push_back(left[static_cast<size_t>(pick)]->itemData);
    left.erase(left.begin() + pick);
  }
  // Kinds are handed out only after all have been drawn, because this call overwrites the itemData
  // that the drawing loop reads.
  for (size_t i = 0; i < _listItemTilesShuffle.size(); ++i) _listItemTilesShuffle[i]->SetItemTile_Shuffle(kinds[i]);
}

// 4, 5. The hint AI

void GameLevelManager::PrepareDataForHintAI() {
  const std::vector<ItemTile*> board = TilesOnBoard();
  _tilesInteractable.clear();
  _tilesAll.clear();
  // TilesOnBoard lists the lowest floor first, so walking it backwards puts upper tiles at the
  // front of each list and lower ones at the back. The hint relies on this when it takes free[0]
  // or all.back().
  for (auto it = board.rbegin(); it != board.rend(); ++it) {
    ItemTile* tile = *it;
    if (!tile->itemData) continue;
    if (tile->IsInteractable()) Append(_tilesInteractable, tile);
    Append(_tilesAll, tile);
  }
}

// Tries the cheapest help first: finish a kind already in the tray with free tiles, then fall back
// on what the room left in the tray allows. The returned tiles always fit into the free cells.
std::vector<ItemTile*> GameLevelManager::TilesByHintAI() {
  PrepareDataForHintAI();
  std::vector<ItemTile*> result;
  const int s = static_cast<int>(_listTilesSlot.size());
  auto kindAt = [this](size_t i) { return _listTilesSlot[i]->itemTile ? _listTilesSlot[i]->itemTile->itemData : nullptr; };

  if (s > 0) {
    std::vector<const ItemData*> seen;
    for (size_t i = 0; i < _listTilesSlot.size(); ++i) {
      const ItemData* kind = kindAt(i);
      if (std::find(seen.begin(), seen.end(), kind) != seen.end()) break;
      seen.push_back(kind);
      const int inTray = SlotTilesCountWithItemData(kind);
      const auto& free = ListOf(_tilesInteractable, kind);
      // A pair in the tray needs one more tile, hence one free cell (6 + 1 = 7). A single needs
      // two more, hence at most five cells taken (5 + 2 = 7).
      if (inTray == 2 && s <= 6 && !free.empty()) return {free[0]};
      if (inTray == 1 && s <= 5 && free.size() >= 2) return {free[0], free[1]};
    }
  }
  // Three cells are free here (4 + 3 = 7), so a whole new triple fits. Free tiles are preferred;
  // the second loop also accepts covered ones.
  if (s <= 4) {
    for (const auto& [kind, tiles] : _tilesInteractable)
      if (tiles.size() >= 3) return {tiles[0], tiles[1], tiles[2]};
    for (const auto& [kind, tiles] : _tilesAll)
      if (tiles.size() >= 3) return {tiles[0], tiles[1], tiles[2]};
    return result;
  }
  // Two cells are left, so two board tiles join a kind that is already in the tray. Covered tiles
  // count, and they are taken from the back of the list, the lowest floors first.
  if (s == 5) {
    for (size_t i = 0; i < _listTilesSlot.size(); ++i) {
      const auto& all = ListOf(_tilesAll, kindAt(i));
      if (all.size() >= 2) return {all[all.size() - 1], all[all.size() - 2]};
    }
    return result;
  }
  // With six or more cells taken, only a kind with two tiles in the tray can still be completed by
  // a single tile, covered or not.
  log::Info("Tim 1 item mo cho xuong");
  std::vector<const ItemData*> seen;
  for (size_t i = 0; i < _listTilesSlot.size(); ++i) {
    const ItemData* kind = kindAt(i);
    if (std::find(seen.begin(), seen.end(), kind) != seen.end()) return {};
    seen.push_back(kind);
    if (SlotTilesCountWithItemData(kind) == 2) {
      log::Info("countItemData == 2");
      log::Info("itemData:" + (kind ? kind->name : std::string()));
      const auto& all = ListOf(_tilesAll, kind);
      if (!all.empty()) return {all.back()};
    }
  }
  return result;
}

// 6. Using the hint

void GameLevelManager::ExecuteHelpHint() {
  // With the tray already full (a seventh tile still flying in) a hinted tile would have nowhere to go.
  if (!IsSlotHaveFreeSpace()) {
    log::Info("GameLevelManager:ExecuteHelpHint => the tray is full, no hint");
    ReleaseInteraction(BlockerHold::Hint);
    return;
  }
  std::vector<ItemTile*> tiles = TilesByHintAI();
  log::Infof("Tiles Count By Hint AI => {}", tiles.size());
  if (tiles.empty()) {
    // No completion gets scheduled on this path, so the hold has to be given back here.
    ReleaseInteraction(BlockerHold::Hint);
    return;
  }
  // The completion outlives the level on the lifecycle object. When the player left the level within
  // the second, the hint was still used; the next level's board must not be opened by it.
  WeakRef<GameLevelManager> self(this);
  // One second covers the longest hint: three tiles start at about 0.02, 0.32 and 0.62 seconds,
  // and each flies for 0.3, so the last lands near 0.92.
  CallAfterWaitOnLifecycle(
      [self] {
        BoardController* c = BoardController::Instance();
        if (self && c) c->OnHintCompletion();
        else GameHelper::UpdateHelpCountBy(HelpType::Hint, -1);
      },
      1.0);
  StartRoutine(SetHintIEnumerator(std::move(tiles)));
}

// Raw pointers become weak references because the routine runs over many frames and a tile may be
// destroyed between two steps.
Routine GameLevelManager::SetHintIEnumerator(std::vector<ItemTile*> tiles) {
  std::vector<WeakRef<ItemTile>> refs(tiles.begin(), tiles.end());
  return HintRoutine(std::move(refs));
}

Routine GameLevelManager::HintRoutine(std::vector<WeakRef<ItemTile>> tiles) {
  co_await Seconds(0.02);
  for (const WeakRef<ItemTile>& ref : tiles) {
    ItemTile* tile = ref.get();
    // A tile that left the board meanwhile, or a tray that filled up, would strand the tile.
    if (tile && tile->gameObject()->parent() && IsSlotHaveFreeSpace() &&
        std::find(listFloors.begin(), listFloors.end(), tile->gameObject()->parent()) != listFloors.end())
      tile->ApplyHint();
    co_await Seconds(0.3);
  }
}

// 7. Revive

void GameLevelManager::Revive() { StartRoutine(ReviveRoutine()); }

// The order matters: the undo first returns the tray tiles to the board, so the shuffle deals them
// new kinds too. The undo without animation has them back on their floors at once.
Routine GameLevelManager::ReviveRoutine() {
  co_await Seconds(0.1);
  SetUndoAll();
  co_await Seconds(0.1);
  ExecuteHelpShuffle();
  co_await Seconds(0.1);
  // Cleared before the controller hears of it, because the blocker can't come down while a loss is
  // due.
  lossConfirmed_ = false;
  if (BoardController* c = Controller()) c->OnReviveSuccessful();
}

}  // namespace qv
