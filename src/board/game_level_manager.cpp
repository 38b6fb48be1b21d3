// Level set-up: entry sides, reading the grids, dealing the kinds, making the tiles, handing over.
#include "board/game_level_manager.h"

#include <algorithm>
#include <limits>

#include "board/board_controller.h"
#include "board/item_tile.h"
#include "frame/app_delegate.h"
#include "platform/assets/templates.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/tilemap.h"
#include "state/extension_methods.h"
#include "state/game_helper.h"

namespace qv {

// The newest manager becomes the instance. Floors are switched on because the tiles are created
// under them.
void GameLevelManager::Awake() {
  Instance = this;
  for (GameObject* floor : listFloors)
    if (floor) floor->SetActive(true);
}

// Clears the pointer only if it is still this object, so an old manager destroyed late can't wipe
// out its successor.
void GameLevelManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

BoardController* GameLevelManager::Controller() const { return BoardController::Instance(); }
// Without a controller the template's own level number is used, so level set-up still has a number
// to work with.
int GameLevelManager::LevelPlaying() const { return Controller() ? Controller()->levelPlaying() : templateLevel; }

// The lifecycle object outlives the scene.
void GameLevelManager::CallAfterWaitOnLifecycle(std::function<void()> fn, double seconds) {
  AppDelegate::Host().CallAfterWait(std::move(fn), seconds);
}

// A. Entry sides

void GameLevelManager::UpdateListMoveType() {
  // Draws the four sides without putting any back, then deals them to the grids in turn. With six
  // grids the fifth and sixth repeat the first two, and neighbouring grids never share a side.
  auto& sides = GameHelper::ListStartMoveType;
  sides.clear();
  std::vector<StartMoveType> left{StartMoveType::Top, StartMoveType::Bottom, StartMoveType::Right, StartMoveType::Left};
  std::vector<StartMoveType> order;
  for (int i = 0; i < 4; ++i) {
    const int pick = Engine::Get().RandomRange(0, static_cast<int>(left.size()));
    order.push_back(left[static_cast<size_t>(pick)]);
    left.erase(left.begin() + pick);
  }
  for (size_t i = 0; i < listTileMaps.size(); ++i) sides.push_back(order[i % 4]);
}

// B. Reading the layout

void GameLevelManager::ReadDataTileMap() {
  _listTilesData.clear();
  int running = 0;
  for (size_t f = 0; f < listTileMaps.size(); ++f) {
    const Tilemap* grid = listTileMaps[f];
    // A missing or empty grid is skipped, but f still counts it, so floorIndex keeps matching the
    // position in listFloors.
    if (!grid || grid->tileCount() == 0) continue;
    const CellBounds b = grid->cellBounds();
    // Both ends are inclusive: yMax and xMax are the last row and column to look at.
    for (int y = b.y; y <= b.yMax(); ++y) {
      for (int x = b.x; x <= b.xMax(); ++x) {
        if (!grid->HasTile(x, y)) continue;
        TileData cell;
        cell.floorIndex = static_cast<int>(f);
        cell.posTile = {x, y};
        // Starts at 1 and runs on across all floors.
        cell.indexOnMap = ++running;
        _listTilesData.push_back(cell);
      }
    }
  }
  if (tileMapGroup) tileMapGroup->SetActive(false);
  GenerateItemData();
}

// C, D. Dealing the kinds

void GameLevelManager::GenerateItemData() {
  const int n = static_cast<int>(_listTilesData.size());
  // Must be taken before kinds are added or removed: the difficulty test, the tiles-per-kind ratio
  // and the removal limit all compare against this starting count.
  _initialNoOfItems = static_cast<int>(listItemDataOnMaps.size());
  // Kinds are dealt in threes, so any other total is refused: 40 tiles would need 2 more. The
  // return comes before the played count is raised, so a refused layout isn't counted as a play.
  if (n % 3 != 0) {
    log::Errorf("Number of Tiles {} Must  be multiple of 3, need {} tiles more!", n, 3 - n % 3);
    _listTilesData.clear();
    refused_ = true;
    return;
  }
  const int level = LevelPlaying();
  // A stored count (edited, or a server copy) may already be at the top of its range; it stays there.
  const int played = GameHelper::GetLevelPlayedCount(level);
  // Raised before RemoveExtraItems reads it, so the current attempt counts too.
  GameHelper::SetLevelPlayedCount(level, played < std::numeric_limits<int>::max() ? played + 1 : played, false);

  kindsAdded.clear();
  kindsRemoved.clear();
  // Adding comes first because the removal takes kinds from the end of the list and its limit
  // includes the ones added.
  if (CanMakeLevelDifficult()) AddExtraItems();
  RemoveExtraItems();
  // Stops before the deal below, where an empty list would mean a remainder by zero.
  if (listItemDataOnMaps.empty()) {
    log::Errorf("GameLevelManager:GenerateItemData => level {} has no tile kinds left to deal", level);
    _listTilesData.clear();
    refused_ = true;
    return;
  }

  // A copy is shuffled, so listItemDataOnMaps keeps its order.
  std::vector<const ItemData*> kinds = listItemDataOnMaps;
  ExtensionMethods::Shuffle(kinds);
  std::vector<const ItemData*> pool;
  pool.reserve(static_cast<size_t>(n));
  // Each step adds three of one kind and goes round the kinds again when they run out: 12 tiles
  // with 3 kinds make 4 triples, the first kind twice. With more kinds than triples, the last ones
  // aren't used.
  for (int i = 0; i < n / 3; ++i) {
    const ItemData* kind = kinds[static_cast<size_t>(i) % kinds.size()];
    pool.insert(pool.end(), 3, kind);
  }
  // Each draw leaves the pool, so the places are random while every kind keeps a total divisible
  // by three.
  for (TileData& cell : _listTilesData) {
    const int pick = Engine::Get().RandomRange(0, static_cast<int>(pool.size()));
    cell.itemData = pool[static_cast<size_t>(pick)];
    pool.erase(pool.begin() + pick);
  }

  // Level 1 gets three more tiles of one kind at x = 0, -1 and -2, on the second floor or on the
  // only one. They are added after the deal, so they don't upset the triples, and must stay last
  // because GenerateTiles finds them by position.
  if (level == 1) {
    const int pick = Engine::Get().RandomRange(0, static_cast<int>(listItemDataOnMaps.size()));
    const ItemData* kind = listItemDataOnMaps[static_cast<size_t>(pick)];
    const int floor = std::min<int>(1, static_cast<int>(listFloors.size()) - 1);
    for (int i = 0; i < 3; ++i) {
      TileData cell;
      cell.floorIndex = floor;
      cell.posTile = {-i, 0};
      cell.itemData = kind;
      cell.indexOnMap = 100 + i;
      _listTilesData.push_back(cell);
    }
    _listItemTilesTutorial.clear();
  }
  GenerateTiles();
}

// E. Making the tiles

void GameLevelManager::GenerateTiles() {
  const int m = static_cast<int>(_listTilesData.size());
  log::Infof("GameLevelManager:FloorGenerateItemTileDatas ItemDatas => {}", m);
  const int level = LevelPlaying();
  const bool tutorialDue = level == 1 && GameHelper::CanShowLevelTutorial(1);
  made_.clear();
  made_.reserve(static_cast<size_t>(m));
  for (int k = 0; k < m; ++k) {
    const TileData& cell = _listTilesData[static_cast<size_t>(k)];
    // A cell whose floor doesn't exist is left out, for example when there are more grids than
    // floors.
    if (cell.floorIndex < 0 || cell.floorIndex >= static_cast<int>(listFloors.size())) continue;
    GameObject* obj = Templates::Instantiate(itemTilePrefab, listFloors[static_cast<size_t>(cell.floorIndex)]);
    ItemTile* tile = obj ? obj->GetComponent<ItemTile>() : nullptr;
    if (!tile) {
      log::Errorf("GameLevelManager:GenerateTiles => the tile template '{}' has no ItemTile", itemTilePrefab);
      if (obj) GameObject::Destroy(obj);
      continue;
    }
    // The tile's index is its place in _listTilesData, so skipped cells leave gaps instead of
    // shifting the later numbers.
    tile->InitTile(k, cell);
    obj->SetName(std::to_string(k));
    made_.emplace_back(tile);
    // The last three cells are the ones GenerateItemData appended for level 1.
    if (tutorialDue && k >= m - 3) {
      _listItemTilesTutorial.push_back(tile);
      tile->SetItemTileTut();
    }
  }
  // Both delays grow with the number of floors: with 3 floors the sound comes after 0.36 s and
  // play starts after 1.17 s.
  const double floors = static_cast<double>(listFloors.size());
  CallAfterWait([] { GameHelper::PlaySound("level_appear"); }, floors * 0.04 * 3);
  CallAfterWait([this] { GameLevelReadyToPlay(); }, floors * 0.04 + 1.05);
}

// F. Handing over

void GameLevelManager::GameLevelReadyToPlay() {
  // Raising the tray to "TutUI" puts it in front of the tutorial dim; OnTutorialTileMovedToSlot
  // puts it back.
  if (LevelPlaying() == 1 && GameHelper::CanShowLevelTutorial(1) && !_listItemTilesTutorial.empty()) {
    SetTrayLayer("TutUI");
    ShowHandGuideForTutorialTile();
  }
  if (Controller()) Controller()->SetStartPlayingGame();
}

// The tray background and what is drawn on it (its wells) change layer together.
void GameLevelManager::SetTrayLayer(const std::string& layer) {
  if (!slotBG) return;
  for (SpriteRenderer* sr : slotBG->GetComponentsInChildren<SpriteRenderer>(true)) sr->sortingLayerName = layer;
}

// Views

std::vector<ItemTile*> GameLevelManager::AllTiles() const {
  // Covers the tiles made by GenerateTiles wherever they are now; entries that no longer yield a
  // tile are skipped.
  std::vector<ItemTile*> out;
  out.reserve(made_.size());
  for (const auto& t : made_)
    if (ItemTile* tile = t.get()) out.push_back(tile);
  return out;
}

// Looks only at the floors' direct children, so a tile moved to another parent drops out here
// while AllTiles still lists it. Tiles waiting to be destroyed are left out.
std::vector<ItemTile*> GameLevelManager::TilesOnBoard() const {
  std::vector<ItemTile*> out;
  for (GameObject* floor : listFloors) {
    if (!floor) continue;
    for (const auto& child : floor->children())
      if (!child->destroyPending())
        if (auto* tile = child->GetComponent<ItemTile>()) out.push_back(tile);
  }
  return out;
}

// The interaction blocker

void GameLevelManager::ToggleBlocker(bool show) {
  blockerShown_ = show;
  if (Controller()) Controller()->ToggleInteractionBlocker(show, true);
}

// Holds are counted for each reason, so the same reason can be held several times and needs as
// many releases.
void GameLevelManager::HoldInteraction(BlockerHold why) {
  ++holds_[static_cast<int>(why)];
  ToggleBlocker(true);
}

// The blocker goes only when every reason is back at zero; an extra release stops at zero and
// can't cancel a later hold. While a level end is pending the count still drops, but the blocker
// stays.
void GameLevelManager::ReleaseInteraction(BlockerHold why) {
  int& n = holds_[static_cast<int>(why)];
  if (n > 0) --n;
  if (IsLevelEndPending()) return;
  for (int h : holds_)
    if (h > 0) return;
  ToggleBlocker(false);
}

// Level-1 tutorial

void GameLevelManager::ShowHandGuideForTutorialTile() {
  if (_listItemTilesTutorial.empty()) return;
  // The hand is created once and then moved from tile to tile; it points at the first tile still
  // in the list.
  if (!_goHandPointer) {
    GameObject* parent = Controller() ? Controller()->handParent() : nullptr;
    _goHandPointer = Templates::Instantiate("Mix/HandPointer", parent);
    if (!_goHandPointer) return;
  }
  const Vec3 at = _listItemTilesTutorial.front()->gameObject()->position();
  _goHandPointer->SetPosition(Vec3{at.x, at.y, 0});
}

// Each tile that reaches the tray leaves the list and the hand moves on to the next. After the
// last one the hand is destroyed, the tutorial hidden and the tray returned to its normal layer.
void GameLevelManager::OnTutorialTileMovedToSlot(ItemTile& tile) {
  std::erase(_listItemTilesTutorial, &tile);
  if (!_listItemTilesTutorial.empty()) {
    ShowHandGuideForTutorialTile();
    return;
  }
  if (_goHandPointer) GameObject::Destroy(_goHandPointer);
  // Cleared so that a later call makes a new hand instead of using the destroyed one.
  _goHandPointer = nullptr;
  if (Controller()) Controller()->HideTutorialLevel(1);
  SetTrayLayer("Default");
}

}  // namespace qv
