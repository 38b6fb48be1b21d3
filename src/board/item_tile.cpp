/*
 * Runs a single tile from its entrance on the board to its match in the tray, with itemTileState
 * deciding when it accepts input: only a tile at rest on its floor can be tapped. A tap or a hint
 * hands the tile to GameLevelManager, which puts it under a tray cell and calls MoveTileToSlot;
 * the landing is reported back and may set off a match. Undo leads the other way, from the cell to
 * the resting place. The tile's own object carries the position, while goContent carries scale and
 * tilt, so the two can be animated side by side.
 */
#include "board/item_tile.h"

#include "board/board_controller.h"
#include "board/game_level_manager.h"
#include "board/item_tile_collision_check.h"
#include "frame/app_events_listener.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/input/input_system.h"
#include "platform/physics/box_collider2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/tween/transform_tweens.h"
#include "state/app_helper.h"
#include "state/game_helper.h"

namespace qv {

namespace {

// Fetched anew on each use and possibly null; the helpers below then answer false or level 0.
BoardController* Controller() { return BoardController::Instance(); }
bool TutorialPanelVisible() { return Controller() && Controller()->IsTutorialPanelVisible(); }
bool AnyPopupShowing() { return Controller() && Controller()->IsShowingAnyPopup(); }
int LevelPlaying() { return Controller() ? Controller()->levelPlaying() : 0; }
const Vec3 kProbePlace{0, 0, 0.5f};

}  // namespace

// Wake

void ItemTile::Awake() {
  themeListener_ = AppEventsListener::eventThemeUpdated.AddListener(this, [this] { OnThemeUpdate(); });
  // Remembered at wake because the tray code sets this scale again each time the tile changes its
  // parent.
  _defaultScale = gameObject()->localScale();
  if (_touchCollider2D) _touchCollider2D->SetEnabled(true);
  itemTileState = TileState::Start;
  // The probe stays off until the entrance is over; ShowTile turns it on.
  ShowProbe(false);
}

// The listener captures this tile, so it must not outlive it.
void ItemTile::OnDestroy() { AppEventsListener::eventThemeUpdated.RemoveListener(themeListener_); }

// Life on the board

void ItemTile::InitTile(int index, const TileData& cell) {
  indexOnMap = cell.indexOnMap;
  floorIndex = cell.floorIndex;
  posTile = cell.posTile;
  itemData = cell.itemData;
  indexShowTile = index;
  // Gives each map index its own depth: index 0 rests at 800, index 25 at 775.
  _pZ = 800.f - static_cast<float>(indexOnMap);
  UpdateIconSprite();
  // Lower rows draw over higher ones, and within a row the right tile over the left: x 2, y -3
  // gives 2 + 60 + 400 = 462. UndoCompletion repeats this formula, so the two must stay the same.
  UpdateSortingLayerOrder(posTile.x - 20 * posTile.y + 400);
  SetLayerNameFloor();
  ShowTile();
}

// Computed from the cell instead of being read off the object, so entrance and undo end at the
// same spot. It is local to the floor, so the tile has to be a child of its floor.
Vec3 ItemTile::RestingPosition() const { return {TileSize * posTile.x, TileSize * posTile.y, _pZ}; }

void ItemTile::ShowTile() {
  itemTileState = TileState::StartToFloor;
  Vec3 start = RestingPosition();
  const auto& sides = GameHelper::ListStartMoveType;
  // Each floor enters from its own side; a floor beyond the list comes from the top.
  const StartMoveType side =
      floorIndex < static_cast<int>(sides.size()) ? sides[static_cast<size_t>(floorIndex)] : StartMoveType::Top;
  switch (side) {
    case StartMoveType::Top: start.y += 20; break;
    case StartMoveType::Bottom: start.y -= 20; break;
    case StartMoveType::Left: start.x -= 12; break;
    case StartMoveType::Right: start.x += 12; break;
  }
  gameObject()->SetLocalPosition(start);
  // Upper floors start a little later: floor index 3 waits 0.12 seconds and arrives after 1.12.
  // Until then the state keeps taps out.
  DOLocalMove(gameObject(), RestingPosition(), 1.0f)
      .SetEase(Ease::InBack)
      .SetDelay(0.04f * static_cast<float>(floorIndex))
      .OnComplete([this] {
        itemTileState = TileState::Floor;
        ShowProbe(true);
      });
}

void ItemTile::OnTileTap() {
  if (GameHelper::gameState != GameState::Playing || AnyPopupShowing() || itemTileState != TileState::Floor) return;
  if (TutorialPanelVisible()) {
    if (LevelPlaying() != 1 || !_isTutorialTile) return;
    if (GameLevelManager::Instance) GameLevelManager::Instance->OnTutorialTileMovedToSlot(*this);
  }
  GameHelper::PlaySound("tile_tap");
  GameLevelManager* level = GameLevelManager::Instance;
  // Room is checked before any state changes, so a refused tile stays on its floor and can be
  // tapped again.
  if (!level || !level->IsSlotHaveFreeSpace()) {
    log::Info("Can not move to slot, It's Full!");
    return;
  }
  // Set before the tile is handed over, so a second tap during the flight is refused.
  itemTileState = TileState::MoveToSlot;
  ShowProbe(false);
  SetLayerNameMove();
  ToggleTileInteraction(false);
  ToggleShadowVisibility(false);
  level->AddTileToSlot(*this);
}

float ItemTile::RandomTilt() const { return Engine::Get().RandomRange(10.f, 15.f); }

// Position tweens run on the tile's object, scale and tilt tweens on goContent, so both have to be
// stopped.
void ItemTile::KillTweens() {
  Tween::Kill(gameObject());
  if (goContent) Tween::Kill(goContent);
}

void ItemTile::MoveTileToSlot(int slotIndex) {
  KillTweens();
  // Ten steps per cell, so tiles further right draw on top: cell 3 gets order 30.
  UpdateSortingLayerOrder(slotIndex * 10);
  SetLayerNameMove();
  moveToSlot_Sequence = Sequence::Create();
  // The content swells and tilts for 0.1 seconds, then settles until 0.3, just when the tile
  // reaches the origin of its cell.
  moveToSlot_Sequence.Insert(0, DOScale(goContent, 1.3f, 0.1f).SetEase(Ease::OutQuad))
      .Insert(0, DOLocalRotate(goContent, RandomTilt(), 0.1f))
      .Insert(0, DOLocalMove(gameObject(), Vec3{0, 0, 0}, 0.3f).SetEase(Ease::OutQuad))
      .InsertCallback(0.1f, [] { GameHelper::PlaySound("tile_move_to_slot"); })
      .Insert(0.1f, DOScale(goContent, 1.0f, 0.2f).SetEase(Ease::InQuad))
      .Insert(0.1f, DOLocalRotate(goContent, 0, 0.2f).SetEase(Ease::InQuad))
      .OnComplete([this] {
        // The state changes before the report, because the level may match this tile within that
        // call.
        itemTileState = TileState::Slot;
        if (GameLevelManager::Instance) GameLevelManager::Instance->OnTileMoveToSlotFinished(*this);
      });
}

void ItemTile::On3TilesMatched(std::function<void()> completion) {
  // A tile matched while still flying finishes its way to the cell inside the match animation,
  // so the two never pull the picture in opposite directions.
  const bool flying = moveToSlot_Sequence.IsActive();
  // Whether the tile was flying has to be read before this line, which ends that sequence.
  KillTweens();
  Sequence s = Sequence::Create();
  if (flying) s.Insert(0, DOLocalMove(gameObject(), Vec3{0, 0, 0}, 0.2f).SetEase(Ease::OutQuad));
  s.Insert(0, DOScale(goContent, 1.1f, 0.1f).SetEase(Ease::OutQuad))
      .Insert(0, DOLocalRotate(goContent, RandomTilt(), 0.1f))
      .InsertCallback(0.1f,
                      [this] {
                        if (Controller()) Controller()->ShowVelkinEffect(*this);
                      })
      .Insert(0.1f, DOScale(goContent, 0.0f, 0.2f).SetEase(Ease::InQuad))
      .Insert(0.1f, DOLocalRotate(goContent, 0, 0.2f).SetEase(Ease::InQuad))
      .OnComplete(std::move(completion));
}

// The tile must already hang under its floor, because the flight goes to a place local to it.
// State and touch come back only on arrival at 0.2 seconds, so it can't be tapped in mid-air.
void ItemTile::ApplyUndo() {
  KillTweens();
  UpdateSortingLayerOrder(0);
  SetLayerNameMove();
  Sequence s = Sequence::Create();
  s.Insert(0, DOScale(goContent, 1.1f, 0.05f).SetEase(Ease::OutQuad))
      .Insert(0, DOLocalRotate(goContent, RandomTilt(), 0.05f))
      .Insert(0, DOLocalMove(gameObject(), RestingPosition(), 0.2f).SetEase(Ease::OutQuad))
      .Insert(0.05f, DOScale(goContent, 1.0f, 0.1f).SetEase(Ease::InQuad))
      .Insert(0.05f, DOLocalRotate(goContent, 0, 0.1f).SetEase(Ease::InQuad))
      .OnComplete([this] {
        itemTileState = TileState::Floor;
        UndoCompletion();
      });
}

void ItemTile::ApplyUndoWithoutAnimation() {
  KillTweens();
  // Scale and tilt are reset by hand, because a tween stopped halfway would leave the content
  // swollen or crooked.
  goContent->SetLocalScale(1.0f);
  goContent->SetLocalRotation(0);
  gameObject()->SetLocalPosition(RestingPosition());
  itemTileState = TileState::Floor;
  UndoCompletion();
}

// Turns touch and probe back on and restores the drawing order and layer the tile had before its
// move. Both kinds of undo end here.
void ItemTile::UndoCompletion() {
  ToggleTileInteraction(true);
  UpdateSortingLayerOrder(posTile.x - 20 * posTile.y + 400);
  SetLayerNameFloor();
  ShowProbe(true);
}

void ItemTile::SetItemTile_Shuffle(const ItemData* kind) {
  // The kind changes at once, the picture only after 0.1 seconds, when the content has shrunk to
  // nothing. Matching and hints thus see the new kind before the player does.
  itemData = kind;
  // Stops only an earlier shuffle; a flight of the tile itself goes on.
  if (moveShuffle_Sequence.IsActive()) moveShuffle_Sequence.Kill();
  moveShuffle_Sequence = Sequence::Create();
  moveShuffle_Sequence.Insert(0, DOScale(goContent, 0.0f, 0.1f).SetEase(Ease::OutQuad))
      .Insert(0, DOLocalRotate(goContent, RandomTilt(), 0.1f))
      .InsertCallback(0.1f, [this] { UpdateIconSprite(); })
      .Insert(0.1f, DOScale(goContent, 1.0f, 0.2f).SetEase(Ease::InQuad))
      .Insert(0.1f, DOLocalRotate(goContent, 0, 0.2f).SetEase(Ease::InQuad))
      .OnComplete([this] {
        // A tile already on its way to the tray keeps its flight's layer.
        if (itemTileState == TileState::Floor) SetLayerNameFloor();
        if (tileCollider) tileCollider->gameObject()->SetLocalPosition(kProbePlace);
      });
}

// Does what a tap does but without its checks on game state, popups and free room, so the caller
// has to make sure the tile is on a floor and the tray has space. Touch is not consulted either,
// which lets a hint take covered tiles.
void ItemTile::ApplyHint() {
  ShowProbe(false);
  SetLayerNameMove();
  ToggleTileInteraction(false);
  ToggleShadowVisibility(false);
  itemTileState = TileState::MoveToSlot;
  if (GameLevelManager::Instance) GameLevelManager::Instance->AddTileToSlot(*this);
}

void ItemTile::SetItemTileTut() {
  // From here on the layer choices for resting, moving and hovering use their tutorial names.
  _isTutorialTile = true;
  UpdateSortingLayerName("Tut");
}

// Look and touch

void ItemTile::ShowProbe(bool shown) {
  if (tileCollider) tileCollider->gameObject()->SetActive(shown);
}

void ItemTile::ToggleTileInteraction(bool on) {
  if (tileCollider) tileCollider->gameObject()->SetLocalPosition(kProbePlace);
  if (_touchCollider2D) _touchCollider2D->SetEnabled(on);
}

void ItemTile::ToggleShadowVisibility(bool visible) {
  if (shadow) shadow->gameObject()->SetActive(visible);
}

void ItemTile::UpdateSortingLayerName(const std::string& name) {
  for (SpriteRenderer* r : {bg, icon, shadow})
    if (r) r->sortingLayerName = name;
  if (tileCollider) tileCollider->gameObject()->SetLocalPosition(kProbePlace);
}

void ItemTile::UpdateSortingLayerOrder(int order) {
  for (SpriteRenderer* r : {bg, icon, shadow})
    if (r) r->sortingOrder = order;
}

void ItemTile::SetLayerNameFloor() {
  // A press begun earlier is forgotten, so its release can't tap the tile.
  _isMouseDown = false;
  // Layer names count from one: floor index 0 is "Floor1".
  UpdateSortingLayerName(_isTutorialTile ? "Tut" : "Floor" + std::to_string(floorIndex + 1));
}

void ItemTile::SetLayerNameMove() { UpdateSortingLayerName(_isTutorialTile ? "TutMove" : "Move"); }

void ItemTile::UpdateIconSprite() {
  if (!icon || !itemData) return;
  std::string theme(NameOf(GameHelper::CurrentTheme()));
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : theme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The file is named after the kind's number, in a folder named after the lower-case theme.
  auto texture = AppHelper::LoadSprite(AppHelper::ImagesPath + "Themes/" + theme + "/", std::to_string(itemData->number()));
  // A missing picture leaves the icon empty; the face keeps its size either way.
  const Vec2 size = icon->drawSize();
  icon->sprite.texture = texture;
  icon->sprite.rect = {};
  icon->size = size;
  icon->SetEnabled(texture != nullptr);
}

// The touch collider doubles as the mark of a free tile, and the hint search relies on it.
bool ItemTile::IsInteractable() const { return _touchCollider2D && _touchCollider2D->enabled(); }
bool ItemTile::IsShadowShown() const { return shadow && shadow->gameObject()->activeSelf(); }
const std::string& ItemTile::sortingLayerName() const { return bg->sortingLayerName; }
int ItemTile::sortingOrder() const { return bg->sortingOrder; }
int ItemTile::coveringCount() const { return tileCollider ? tileCollider->_countCollision : 0; }

// Pointer

void ItemTile::OnPointerEnter() {
  if (GameHelper::gameState != GameState::Playing || AnyPopupShowing() || itemTileState != TileState::Floor) return;
  // Tutorial tiles are pressed while the tutorial panel shows, so they lift under it too.
  if (TutorialPanelVisible() && !_isTutorialTile) return;
  // Without a finger down, passing over a tile must not lift it.
  if (Engine::Get().input().touchCount() < 1) return;
  if (LevelPlaying() == 1 && GameHelper::CanShowLevelTutorial(1) && !_isTutorialTile) return;
  UpdateSortingLayerName(_isTutorialTile ? "TutHover" : "Hover");
  DOScale(goContent, 1.1f, 0.1f).SetEase(Ease::Linear);
}

void ItemTile::Drop() {
  SetLayerNameFloor();
  DOScale(goContent, 1.0f, 0.1f).SetEase(Ease::Linear);
}

void ItemTile::OnPointerExit() {
  // The layer name serves as the mark of a lifted tile; searching for "Hover" also finds
  // "TutHover".
  if (sortingLayerName().find("Hover") != std::string::npos) Drop();
}

void ItemTile::OnPointerDown() {
  _isMouseDown = true;
  tappedOnRelease_ = false;
}

void ItemTile::OnPointerUp() {
  if (_isMouseDown) {
    _isMouseDown = false;
    // Tells OnPointerUpAsButton that this release has been dealt with.
    tappedOnRelease_ = true;
    OnTileTap();
  }
  // After an accepted tap the layer is already a moving one, so the flight is left alone; a
  // refused tap is still on the hover layer and drops back.
  if (sortingLayerName().find("Hover") != std::string::npos) Drop();
}

void ItemTile::OnPointerUpAsButton() {
  log::Info("ItemTile: OnMouseUpAsButton!");
  // The release already tapped: a refused tap (full tray) must not sound and log twice.
  if (tappedOnRelease_) {
    // Used up here, so it can't swallow a later release.
    tappedOnRelease_ = false;
    return;
  }
  OnTileTap();
}

void ItemTile::Update(float) {
  if (Engine::Get().input().touchCount() > 0) {
    // Remembers that a finger was down, so the drop below runs once, in the first frame without
    // touches, and puts back a tile that no pointer event has lowered.
    isCheckTouchCount = true;
  } else if (isCheckTouchCount) {
    isCheckTouchCount = false;
    if (sortingLayerName() == "Hover") Drop();
  }
}

}  // namespace qv
