// One tile of the board: flies in, rests on its floor, lifts under a finger, flies to the tray,
// vanishes in a match, flies back on undo. Free exactly while no tile of a higher floor lies over it.
#pragma once

#include <string>

#include "board/tile_data.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/tween/sequence.h"
#include "state/app_default_enums.h"

namespace qv {

class BoxCollider2D;
class GameLevelManager;
class ItemTileCollisionCheck;
class SpriteRenderer;

class ItemTile : public Component {
 public:
  static constexpr float TileSize = 1.2f;

  // ---- Wired by the tile template ---------------------------------------------------------------
  GameObject* goContent = nullptr;
  SpriteRenderer* bg = nullptr;
  SpriteRenderer* icon = nullptr;
  SpriteRenderer* shadow = nullptr;
  ItemTileCollisionCheck* tileCollider = nullptr;
  BoxCollider2D* _touchCollider2D = nullptr;

  // ---- Life on the board -------------------------------------------------------------------------
  void InitTile(int index, const TileData& cell);
  void ShowTile();
  void OnTileTap();
  void MoveTileToSlot(int slotIndex);
  void On3TilesMatched(std::function<void()> completion);
  void ApplyUndo();
  void ApplyUndoWithoutAnimation();
  void SetItemTile_Shuffle(const ItemData* kind);
  void ApplyHint();
  void SetItemTileTut();

  // ---- Look and touch ----------------------------------------------------------------------------
  void ToggleTileInteraction(bool on);
  void ToggleShadowVisibility(bool visible);
  void UpdateSortingLayerName(const std::string& name);
  void UpdateSortingLayerOrder(int order);
  void SetLayerNameFloor();
  void SetLayerNameMove();
  void UpdateIconSprite();
  void OnThemeUpdate() { UpdateIconSprite(); }
  // The probe: shown while the tile rests on its floor (it then counts the tiles over it).
  void ShowProbe(bool shown);

  // ---- Read-only ---------------------------------------------------------------------------------
  bool IsInteractable() const;
  bool IsTutorialTile() const { return _isTutorialTile; }
  bool IsShadowShown() const;
  const std::string& sortingLayerName() const;
  int sortingOrder() const;
  // Tiles of higher floors lying over this one now.
  int coveringCount() const;
  // Resting place under its floor object.
  Vec3 RestingPosition() const;
  // The flight into the tray is still running.
  bool IsFlyingToSlot() const { return moveToSlot_Sequence.IsActive(); }

  // ---- Data --------------------------------------------------------------------------------------
  int indexOnMap = 0;
  int indexShowTile = 0;
  int floorIndex = 0;
  TilePos posTile;
  const ItemData* itemData = nullptr;
  TileState itemTileState = TileState::Start;
  Vec2 _defaultScale{1, 1};
  float _pZ = 0;
  bool _isTutorialTile = false;
  bool _isMouseDown = false;
  bool isCheckTouchCount = false;
  Sequence moveShuffle_Sequence;
  Sequence moveToSlot_Sequence;

  // Component
  void Awake() override;
  void OnDestroy() override;
  void Update(float dt) override;
  void OnPointerEnter() override;
  void OnPointerExit() override;
  void OnPointerDown() override;
  void OnPointerUp() override;
  void OnPointerUpAsButton() override;

 private:
  void Drop();
  float RandomTilt() const;
  void KillTweens();
  void UndoCompletion();
  uint64_t themeListener_ = 0;
  bool tappedOnRelease_ = false;  // this release's tap already ran
};

}  // namespace qv
