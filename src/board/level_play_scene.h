// The level-play scene: a board with its background, top bar with the level and the star meter, the
// tray, the help buttons and the interaction blocker, playing one level template. It is the board
// controller of tests, tools and `quorvel --level-file`, and the seed the board scene grows from.
#pragma once

#include <string>
#include <vector>

#include "board/board_controller.h"
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace qv {

class Button;
class GameLevelManager;
class Label;
class LevelFit;
class StarGroup;

class LevelPlayScene : public Component, public BoardController {
 public:
  static constexpr const char* kSceneName = "LevelPlay";

  // The level the scene plays when it loads (`quorvel --level N`, tests).
  static void SetLevelToPlay(int level) { levelToPlay_ = level; }
  static int LevelToPlay() { return levelToPlay_; }
  // Registers the scene "LevelPlay".
  static void RegisterScene();
  // Builds the scene's objects in the current scene and loads the level.
  static LevelPlayScene* Build(int level);
  static LevelPlayScene* Current() { return current_; }

  // ---- Help buttons (stock from the player record) -----------------------------------------------
  void TapUndo();
  void TapHint();
  void TapShuffle();
  // The revive the lose screen offers once per attempt.
  bool Revive();
  bool isReviveDone() const { return _isReviveDone; }

  // ---- The tutorial panel (the panel's own look comes with the tutorial) ----------------------------
  void SetTutorialPanelVisible(bool on);

  // ---- Parts -----------------------------------------------------------------------------------------
  GameLevelManager* levelManager() const { return _levelManager; }
  StarGroup* starGroup() const { return starGroup_; }
  bool interactionBlockerShown() const;
  int movedTilesCount() const { return _movedTilesCount; }
  // Calls made by the engine, counted (tests, the dump).
  int winCalls = 0, loseCalls = 0, matchCalls = 0;

  // ---- BoardController -------------------------------------------------------------------------------
  int levelPlaying() const override { return levelPlaying_; }
  const std::vector<const ItemData*>& allItems() const override;
  GameObject* goSlot() const override { return goSlot_; }
  bool IsTutorialPanelVisible() const override { return tutorialPanelVisible_; }
  bool IsShowingAnyPopup() const override;
  GameObject* handParent() const override { return boardRoot_; }
  void SetStartPlayingGame() override;
  void OnTileMoveToSlotFinished(ItemTile& tile) override;
  void OnTilesSuccessfulMatch() override;
  void ShowVelkinEffect(ItemTile& tile) override;
  void OnGameWin() override;
  void OnGameLose() override;
  void OnHintCompletion() override;
  void OnReviveSuccessful() override;
  void HideTutorialLevel(int level) override;
  void ToggleInteractionBlocker(bool show, bool transparent) override;

  void Awake() override;
  void OnDestroy() override;
  void Update(float dt) override;

 private:
  void BuildWorld();
  void BuildHud();
  void LoadGameLevel();
  void FitLevel();
  void UpdateButtons();
  float CanvasToWorld() const;

  static inline int levelToPlay_ = 1;
  static inline LevelPlayScene* current_ = nullptr;

  int levelPlaying_ = 1;
  GameLevelManager* _levelManager = nullptr;
  StarGroup* starGroup_ = nullptr;
  LevelFit* lvlFit_ = nullptr;
  GameObject* boardRoot_ = nullptr;
  GameObject* goSlot_ = nullptr;
  GameObject* background_ = nullptr;
  GameObject* tutorialDim_ = nullptr;
  Label* txtLevel_ = nullptr;
  std::vector<Label*> helpBadges_;
  std::vector<Button*> helpButtons_;
  float topBarUnits_ = 0;     // canvas units of the top bar's height
  float bottomBarUnits_ = 0;  // canvas units of the bottom bar's height
  bool tutorialPanelVisible_ = false;
  bool _isReviveDone = false;
  int _movedTilesCount = 0;
  int lastThemeShown_ = -1;
};

}  // namespace qv
