// The level engine: reads a level's layout grids, deals the kinds in triples, makes the tiles, runs
// the tray and matching, the help tools and the adaptive difficulty, and tells the board controller
// how the level goes.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "board/config_level_game.h"
#include "board/tile_data.h"
#include "frame/app_manager.h"
#include "platform/time/routine.h"

namespace qv {

class BoardController;
class ItemTile;
class ItemTileSlot;
class Tilemap;

// Why the interaction blocker is up; it comes down when no reason is left and no level end is due.
enum class BlockerHold { Hint = 0, Shuffle = 1, FullTrayCheck = 2, Count = 3 };

class GameLevelManager : public AppManager {
 public:
  static inline GameLevelManager* Instance = nullptr;
  static constexpr int kSlotCount = 7;

  // ---- Set by the level template ----------------------------------------------------------------
  ConfigLevelGame configLevelGame;
  GameObject* tileMapGroup = nullptr;
  GameObject* slotBG = nullptr;
  std::string itemTilePrefab = "Board/ItemTile";
  std::string itemTileSlotPrefab = "Board/ItemTileSlot";
  GameObject* slotParentTranform = nullptr;
  std::vector<const ItemData*> listItemDataOnMaps;
  std::vector<Tilemap*> listTileMaps;
  std::vector<GameObject*> listFloors;
  int templateLevel = 0;  // the number the template was made for

  // ---- Level set-up, in the controller's order ------------------------------------------------------
  void UpdateListMoveType();
  void ReadDataTileMap();
  void GenerateItemData();
  void GenerateTiles();
  void GameLevelReadyToPlay();

  // ---- Tray and matching -----------------------------------------------------------------------------
  void UpdateSlotGo(GameObject* trayGroup);
  void ShowTilesSlot();
  bool IsSlotHaveFreeSpace() const { return static_cast<int>(_listTilesSlot.size()) < kSlotCount; }
  int GetIndexToAddTileInSlot(const ItemTile& tile) const;
  void AddTileToSlot(ItemTile& tile);
  void RearrangeSlotTilesPosition(double delaySeconds);
  std::vector<ItemTileSlot*> GetMatchedTilesFromSlot(const ItemTile& tile) const;
  int SlotTilesCountWithItemData(const ItemData* kind) const;
  bool CheckIfGameWon() const;
  bool CheckIfGameLost() const;
  void OnTileMoveToSlotFinished(ItemTile& tile);

  // ---- Help tools ---------------------------------------------------------------------------------------
  bool CanUndo() const { return !_listTilesUndo.empty(); }
  int AvailableUndoCount() const { return static_cast<int>(_listTilesUndo.size()); }
  void ExecuteHelpUndo();
  void SetUndoAll();
  void ExecuteHelpShuffle();
  void PrepareDataForHintAI();
  std::vector<ItemTile*> TilesByHintAI();
  bool IsHintAvaiable() { return !TilesByHintAI().empty(); }
  void ExecuteHelpHint();
  Routine SetHintIEnumerator(std::vector<ItemTile*> tiles);
  void Revive();
  int helpUsedCount = 0;

  // ---- Adaptive difficulty ----------------------------------------------------------------------------
  bool CanMakeLevelDifficult() const;
  void AddExtraItems();
  void RemoveExtraItems();
  // What the last adjustment did: kinds appended and kinds taken from the end, by name.
  std::vector<std::string> kindsAdded, kindsRemoved;

  // ---- Level-1 tutorial -------------------------------------------------------------------------------
  void ShowHandGuideForTutorialTile();
  void OnTutorialTileMovedToSlot(ItemTile& tile);
  const std::vector<ItemTile*>& tutorialTiles() const { return _listItemTilesTutorial; }
  GameObject* handPointer() const { return _goHandPointer; }

  // ---- The interaction blocker ------------------------------------------------------------------------
  // A hint, a shuffle and a full-tray check each hold the blocker; it is released only when no hold
  // is left and neither a win nor a loss is due, so a release never opens the board in the middle
  // of a level end.
  void HoldInteraction(BlockerHold why);
  void ReleaseInteraction(BlockerHold why);
  bool IsLevelEndPending() const { return winPending_ || lossConfirmed_; }
  bool IsHeld(BlockerHold why) const { return holds_[static_cast<int>(why)] > 0; }

  // ---- Read-only views (dump, tests, tools) ------------------------------------------------------------
  const std::vector<TileData>& tilesData() const { return _listTilesData; }
  const std::vector<ItemTileSlot*>& listTilesSlot() const { return _listTilesSlot; }
  const std::vector<ItemTileSlot*>& listTilesUndo() const { return _listTilesUndo; }
  // Every tile made for this level that still exists, in creation order.
  std::vector<ItemTile*> AllTiles() const;
  // The tiles on the board: floors lowest first, each in child order.
  std::vector<ItemTile*> TilesOnBoard() const;
  int initialNoOfItems() const { return _initialNoOfItems; }
  // True when the level was refused (bad cell count, no kinds): no tiles, never starts.
  bool refused() const { return refused_; }

  // Component
  void Awake() override;
  void OnDestroy() override;

 private:
  // Delayed calls that belong to the application's lifecycle object.
  void CallAfterWaitOnLifecycle(std::function<void()> fn, double seconds);
  BoardController* Controller() const;
  int LevelPlaying() const;
  void ToggleBlocker(bool show);
  void SetTrayLayer(const std::string& layer);
  void RemoveSlot(ItemTileSlot* slot);
  void UndoSlot(ItemTileSlot* slot, bool animated);
  Routine ReviveRoutine();
  Routine HintRoutine(std::vector<WeakRef<ItemTile>> tiles);

  int _initialNoOfItems = 0;
  std::vector<TileData> _listTilesData;
  std::vector<ItemTile*> _listItemTilesTutorial;
  std::vector<ItemTileSlot*> _listTilesSlot;
  std::vector<ItemTileSlot*> _listTilesUndo;
  std::vector<ItemTile*> _listItemTilesShuffle;
  // Free tiles and all tiles on the board by kind, kinds in the order first met.
  std::vector<std::pair<const ItemData*, std::vector<ItemTile*>>> _tilesInteractable, _tilesAll;
  std::vector<WeakRef<ItemTile>> made_;
  GameObject* _goHandPointer = nullptr;
  std::array<int, static_cast<int>(BlockerHold::Count)> holds_{};
  bool blockerShown_ = false;
  bool winPending_ = false;
  bool lossConfirmed_ = false;
  bool refused_ = false;
};

}  // namespace qv
