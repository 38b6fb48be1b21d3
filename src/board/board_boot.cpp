/*
 * Connects the board to the rest of the app and exposes its state to automation. Boot registers
 * the board's templates and scene, then the dump section and the tile locator; UseLevelFile can
 * point a level number at a file of its own. Dump and the locator look up the current level and
 * controller on each call, so they can be registered before any board is open. Both identify a
 * tile by indexShowTile, so an index read from the dump can be used for a tap.
 */
#include "board/board_boot.h"

#include "board/board_templates.h"
#include "board/game_level_manager.h"
#include "board/item_tile.h"
#include "board/item_tile_slot.h"
#include "board/level_play_scene.h"
#include "board/level_template.h"
#include "board/star_group.h"
#include "frame/popups/app_popups_manager.h"
#include "platform/automation/script_driver.h"
#include "platform/automation/state_dump.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/input/input_system.h"

#include <cmath>
#include "state/game_helper.h"

namespace qv {

void BoardBoot::Boot() {
  BoardTemplates::EnsureSortingLayers();
  BoardTemplates::Register();
  LevelTemplate::RegisterAll();
  GameBoardManager::RegisterScene();
  RegisterAutomation();
}

void BoardBoot::RegisterAutomation() {
  AddDumpSection("board", [] { return Dump(); });
  // Three answers: an empty optional when no level exists, a null object when the tile is unknown
  // or inactive, and otherwise the tile's object.
  ScriptDriver::SetTileLocator([](long long index) -> std::optional<GameObject*> {
    GameLevelManager* level = GameLevelManager::Instance;
    if (!level) return std::nullopt;
    for (ItemTile* tile : level->AllTiles())
      if (tile->indexShowTile == index) return tile->gameObject()->activeInHierarchy() ? tile->gameObject() : nullptr;
    // The cast makes the optional hold a null pointer, which differs from the empty optional
    // above: the level is there, the tile is not.
    return static_cast<GameObject*>(nullptr);
  });
}

bool BoardBoot::UseLevelFile(const std::filesystem::path& file, int level, int& levelOut, std::string& error) {
  // Loaded here to check the file and learn its number. On failure levelOut and the level to play
  // stay untouched.
  const auto data = LevelTemplate::Load(file, 0, error);
  if (!data) return false;
  // Zero or a negative `level` means the file's own number: a file numbered 7 plays as 7 by
  // default, but as 12 when 12 is asked for.
  levelOut = level > 0 ? level : data->level;
  LevelTemplate::RegisterFile(levelOut, file);
  LevelPlayScene::SetLevelToPlay(levelOut);
  return true;
}

nlohmann::ordered_json BoardBoot::Dump() {
  using json = nlohmann::ordered_json;
  GameLevelManager* level = GameLevelManager::Instance;
  BoardController* c = BoardController::Instance();
  json out;
  out["level"] = c ? c->levelPlaying() : 0;
  out["gameState"] = std::string(NameOf(GameHelper::gameState));
  // Without a level the section ends after level, gameState and loaded; readers must not expect
  // the other keys.
  if (!level) {
    out["loaded"] = false;
    return out;
  }
  // A refused level reports false here, yet the remaining keys are still written.
  out["loaded"] = !level->refused();
  json tiles = json::array();
  for (ItemTile* t : level->AllTiles()) {
    json tj;
    tj["index"] = t->indexShowTile;
    tj["indexOnMap"] = t->indexOnMap;
    tj["floor"] = t->floorIndex;
    tj["cell"] = {t->posTile.x, t->posTile.y};
    // Kind 0 stands for a tile without item data.
    tj["kind"] = t->itemData ? t->itemData->number() : 0;
    tj["state"] = std::string(NameOf(t->itemTileState));
    tj["covering"] = t->coveringCount();
    tj["interactable"] = t->IsInteractable();
    tj["shadow"] = t->IsShadowShown();
    tj["tutorial"] = t->IsTutorialTile();
    const GameObject* parent = t->gameObject()->parent();
    // A tile's place is judged by its parent: a parent with an ItemTileSlot means the tray, and so
    // does having no parent at all.
    const bool onFloor = parent && parent->GetComponent<ItemTileSlot>() == nullptr;
    tj["place"] = onFloor ? "floor" : "tray";
    tj["layer"] = t->sortingLayerName();
    // Where a finger would touch it, in screen pixels (outside drivers pick their taps by it).
    const Vec3 at = t->gameObject()->position();
    const Vec2 px = Engine::Get().input().WorldToScreen({at.x, at.y});
    tj["screen"] = {std::lround(px.x), std::lround(px.y)};
    tiles.push_back(std::move(tj));
  }
  out["tiles"] = std::move(tiles);
  // An empty cell is written as -1 rather than skipped, so an entry's position in the array is
  // still its cell's position.
  auto indices = [](const std::vector<ItemTileSlot*>& cells) {
    json a = json::array();
    for (const ItemTileSlot* s : cells) a.push_back(s->itemTile ? s->itemTile->indexShowTile : -1);
    return a;
  };
  out["tray"] = indices(level->listTilesSlot());
  // Runs parallel to "tray", but marks an empty cell with 0 instead of -1.
  json trayKinds = json::array();
  for (const ItemTileSlot* s : level->listTilesSlot())
    trayKinds.push_back(s->itemTile && s->itemTile->itemData ? s->itemTile->itemData->number() : 0);
  out["trayKinds"] = std::move(trayKinds);
  out["undo"] = indices(level->listTilesUndo());
  out["tilesOnBoard"] = level->TilesOnBoard().size();
  // These keys appear only while a level-play scene with a star group is open, so readers have to
  // treat them as optional.
  if (LevelPlayScene* host = LevelPlayScene::Current(); host && host->starGroup()) {
    out["score"] = host->starGroup()->score();
    out["stars"] = host->starGroup()->CurrentStarsCount();
    out["blocker"] = host->interactionBlockerShown();
    out["tutorialPanel"] = host->IsTutorialPanelVisible();
    out["helpButtons"] = {{"undo", host->HelpButtonSequence(HelpType::Undo)},
                          {"hint", host->HelpButtonSequence(HelpType::Hint)},
                          {"shuffle", host->HelpButtonSequence(HelpType::Shuffle)}};
    out["highlightPanel"] = host->isHighlightPanelVisible();
    json popups = json::array();
    if (AppPopupsManager* m = AppPopupsManager::Instance())
      for (int id : m->ShowingPopupIds()) popups.push_back(AppPopupsManager::PopupIdName(id));
    out["showingPopups"] = std::move(popups);
  }
  out["helpUsedCount"] = level->helpUsedCount;
  json sides = json::array();
  for (StartMoveType side : GameHelper::ListStartMoveType) sides.push_back(std::string(NameOf(side)));
  out["entrySides"] = std::move(sides);
  json kinds = json::array();
  for (const ItemData* k : level->listItemDataOnMaps) kinds.push_back(k->number());
  out["kinds"] = std::move(kinds);
  // With no controller the count is taken for the template's own level, although "level" above
  // then reads 0.
  out["difficulty"] = {{"added", level->kindsAdded},
                       {"removed", level->kindsRemoved},
                       {"count", GameHelper::GetLevelDifficultyCount(c ? c->levelPlaying() : level->templateLevel)}};
  return out;
}

}  // namespace qv
