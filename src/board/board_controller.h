// What the level engine needs from the board scene's controller. GameBoardManager implements it,
// also as the level-play scene of tests, tools and `quorvel --level-file`.
#pragma once

#include <vector>

namespace qv {

class GameObject;
class ItemTile;
struct ItemData;

class BoardController {
 public:
  virtual ~BoardController();

  // The controller of the open board scene, or nullptr (set by the implementer on wake, cleared on disable).
  static BoardController* Instance() { return instance_; }
  static void SetInstance(BoardController* c) { instance_ = c; }

  // ---- What the engine reads -------------------------------------------------------------------
  virtual int levelPlaying() const = 0;
  // Every kind of the game, in a fixed order (the adaptive difficulty draws from it).
  virtual const std::vector<const ItemData*>& allItems() const = 0;
  // The board scene's tray group: the tray background first, the cells' parent second.
  virtual GameObject* goSlot() const = 0;
  virtual bool IsTutorialPanelVisible() const = 0;
  // Any popup showing over the board (taps and the star meter wait for it).
  virtual bool IsShowingAnyPopup() const = 0;
  // Where the tutorial hand lives (the board's canvas, or the board itself).
  virtual GameObject* handParent() const = 0;

  // ---- What the engine tells ------------------------------------------------------------------
  // The tiles have landed: the game state becomes Playing.
  virtual void SetStartPlayingGame() = 0;
  // Every arrival in the tray, after the tray's own handling.
  virtual void OnTileMoveToSlotFinished(ItemTile& tile) = 0;
  // Every matched triple.
  virtual void OnTilesSuccessfulMatch() = 0;
  // 0.1 s into a matched tile's vanishing, at the tile.
  virtual void ShowVelkinEffect(ItemTile& tile) = 0;
  // 0.8 s after the match that emptied the floors; a second call does nothing.
  virtual void OnGameWin() = 0;
  // 1 s after a full tray without a triple; a second call does nothing.
  virtual void OnGameLose() = 0;
  // 1 s after a hint started.
  virtual void OnHintCompletion() = 0;
  // At the end of a revive: the game state becomes Playing again.
  virtual void OnReviveSuccessful() = 0;
  // The third tutorial tile was tapped.
  virtual void HideTutorialLevel(int level) = 0;
  // The transparent full-screen blocker of the popup layer: swallows every touch while shown.
  virtual void ToggleInteractionBlocker(bool show, bool transparent) = 0;

 private:
  static inline BoardController* instance_ = nullptr;
};

}  // namespace qv
