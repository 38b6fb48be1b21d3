// The board scene's controller ("GameBoardScene"): chooses the level, loads its template into the
// level engine, fits the camera and the layout, drives the game state through the level (start,
// pause, ad breaks, win, loss, revive), keeps the top bar and the help bar, the idle help highlight
// and the tutorial panel, and opens the level-end popups.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "board/board_controller.h"
#include "frame/app_manager.h"
#include "platform/core/math.h"
#include "state/app_default_enums.h"

namespace qv {

class AnimationClipCreator;
class Button;
class Canvas;
class GameLevelManager;
class Image;
class Label;
class LevelFit;
class RectTransform;
class StarGroup;
class TutorialManager;

class GameBoardManager : public AppManager, public BoardController {
 public:
  static constexpr const char* kSceneName = "GameBoardScene";
  // The level-play name kept for tools and tests: the same scene, playing LevelToPlay().
  static constexpr const char* kLevelPlaySceneName = "LevelPlay";
  static constexpr float IdleTimeToHeighlightHelpItem = 5.0f;
  static constexpr int kHelpPrice = 100;  // CoinsForHelpAdd

  // ---- Entering the board ----------------------------------------------------------------------
  // Registers "GameBoardScene" (the player's level, or SelectedLevel when chosen manually) and
  // "LevelPlay" (LevelToPlay(), tools and tests).
  static void RegisterScene();
  // The level "LevelPlay" plays (`quorvel --level N`, `--level-file`).
  static void SetLevelToPlay(int level) { levelToPlay_ = level; }
  static int LevelToPlay() { return levelToPlay_; }
  // Builds the board in the current scene for `level` (0: the level rule of the board scene).
  static GameBoardManager* Build(int level = 0);
  // The level the board scene chooses: SelectedLevel when chosen manually, else Level, brought into
  // 1…LevelMax with a log line when the stored value is impossible.
  static int ChooseLevel();
  static GameBoardManager* Current() { return current_; }

  // ---- Buttons ---------------------------------------------------------------------------------
  enum class BoardButton { Pause, RemoveAd, PiggyBank, BuyCoins, Undo, Hint, Shuffle, GotIt };
  void ButtonTapAction(BoardButton button);
  void TapUndo() { ButtonTapAction(BoardButton::Undo); }
  void TapHint() { ButtonTapAction(BoardButton::Hint); }
  void TapShuffle() { ButtonTapAction(BoardButton::Shuffle); }
  // Board buttons only react while the board is playing and no level end, hint, shuffle or full-tray
  // check is pending (the blocker's release can come before a win is decided).
  bool CanTakeBoardInput() const;

  // ---- Level -----------------------------------------------------------------------------------
  void LoadGameLevel();
  void CheckForPopups();
  // Starts the revive the lose popup sold (false when none may run now).
  bool Revive();
  bool isReviveDone() const { return _isReviveDone; }
  int WinStars() const;
  static bool CanShowChapterUnlockPopup(int level);

  // ---- Labels, background, layout ----------------------------------------------------------------
  void OnTotalCoinsUpdated(uint64_t oldCoins, uint64_t newCoins);
  void UpdateCoinsLabel(bool animated);
  void UpdatePiggyBankCoinsLabel(bool animated);
  void UpdateRemoveAdButtonVisibility();
  void UpdateGameBg();
  void OnBannerAdDisplayStatusUpdated();
  void UpdateLayout();
  float bottomPadding() const { return bottomPadding_; }

  // ---- Help buttons and highlight ------------------------------------------------------------------
  void UpdateButtons();
  void UpdateHelpButton(HelpType type);
  static std::string AnimSequanceNameForHelpType(int helpLeft, bool locked, bool canBuyWithCoins, bool highlighted);
  static int UnlockLevelForHelpType(HelpType type);
  void AddHelpType(HelpType type);
  void CreditHelpType(HelpType type, bool withCoins);
  void OnHelpTypeAddSuccessful(HelpType type) { UpdateHelpButton(type); }
  void CheckForHighlighhtingHelpItem();
  void ToggleHighlightHelpItemPanel(bool show);
  void PlayHighllightAnimation(HelpType type);
  bool isHighlightPanelVisible() const;
  int highlightPanelShowCount() const { return _highlightHelpPanelShowCount; }
  float idleTime() const { return _idleTime; }
  // The sequence a help button plays now (tests, the dump).
  std::string HelpButtonSequence(HelpType type) const;

  // ---- Tutorial --------------------------------------------------------------------------------
  void CheckTutorialLevel(int level);
  // Shows or hides the panel as it stands (tests and tools; the level's flow uses the two above).
  void SetTutorialPanelVisible(bool on);
  TutorialManager* tutorial() const { return popupTutorial; }

  // ---- Parts (tests, tools, the dump) ------------------------------------------------------------
  GameLevelManager* levelManager() const { return _levelManager; }
  StarGroup* starGroup() const { return starGroup_; }
  bool interactionBlockerShown() const;
  int movedTilesCount() const { return _movedTilesCount; }
  int tilesMoveFreq() const { return _tilesMoveFreqToShowInterstitialAd; }
  bool levelMissing() const { return levelMissing_; }
  // Calls made by the engine, counted (tests, the dump).
  int winCalls = 0, loseCalls = 0, matchCalls = 0;
  // Scale of the bottom bar and the tray relative to their normal scale (tablets with a banner: 0.9).
  float barsScale() const { return barsScale_; }

  // ---- BoardController ---------------------------------------------------------------------------
  int levelPlaying() const override { return levelPlaying_; }
  const std::vector<const ItemData*>& allItems() const override;
  GameObject* goSlot() const override { return goSlot_; }
  bool IsTutorialPanelVisible() const override;
  bool IsShowingAnyPopup() const override;
  GameObject* handParent() const override;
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
  void Start() override;
  void Update(float dt) override;
  void OnDisable() override;
  void OnDestroy() override;

  // ---- Wired by the scene --------------------------------------------------------------------------
  Canvas* canvas = nullptr;
  LevelFit* lvlFit = nullptr;
  RectTransform* goContent = nullptr;
  GameObject* goTopBar = nullptr;
  GameObject* goBottomBar = nullptr;
  RectTransform* goMiddleContent = nullptr;
  GameObject* goCenterPoint = nullptr;
  GameObject* goTestButtons = nullptr;
  GameObject* imgBg = nullptr;
  Label* txtLevel = nullptr;
  Label* txtTotalCoins = nullptr;
  Label* txtPiggyBankCoins = nullptr;
  GameObject* itemSlotsTranform = nullptr;
  Button *btnPiggyBank = nullptr, *btnPause = nullptr, *btnBuyCoins = nullptr, *btnRemoveAd = nullptr;
  Button *btnUndo = nullptr, *btnHint = nullptr, *btnShuffle = nullptr, *btnGotIt = nullptr;
  StarGroup* starGroup_ = nullptr;
  TutorialManager* popupTutorial = nullptr;
  // Per help type, Undo, Hint, Shuffle.
  std::array<Label*, 3> txtNotif{};
  std::array<Label*, 3> txtBuyWithCoins{};
  std::array<Label*, 3> txtUnlockLevel{};
  std::array<AnimationClipCreator*, 3> clipBtn{};
  GameObject* goHighlightHelpPanel = nullptr;
  GameObject* goDimBgPanel = nullptr;
  Label* txtHighlightHelpItem = nullptr;

 private:
  friend class GameBoardScene;
  void DataInitialization();
  void AnimateButtonsIn();
  void FitLevel();
  void RefitToScreen();
  void OnLevelTemplateMissing();
  void PlaceTutorialInfo();
  void StartAdBreak(std::function<void()> afterAd);
  void DoUndo();
  void DoHint();
  void DoShuffle();
  int HelpIndex(HelpType type) const;
  Button* ButtonForHelpType(HelpType type) const;
  void RepeatHelpTap(HelpType type);
  void LiftHelpButton(HelpType type, bool lift);

  static inline int levelToPlay_ = 1;
  static inline GameBoardManager* current_ = nullptr;

  int levelPlaying_ = 1;
  GameLevelManager* _levelManager = nullptr;
  GameObject* goSlot_ = nullptr;
  GameObject* trayBg_ = nullptr;
  GameObject* boardRoot_ = nullptr;
  RectTransform* trayArea_ = nullptr;
  GameObject* boardDim_ = nullptr;  // the world-side dim behind the tutorial tiles
  int _movedTilesCount = 0;
  int _tilesMoveFreqToShowInterstitialAd = 0;
  float _idleTime = 0;
  bool _isReviveDone = false;
  int _highlightHelpPanelShowCount = 0;
  bool _canHighlightHelpItem = true;
  bool levelMissing_ = false;
  float bottomPadding_ = 0;
  float barsScale_ = 1;
  Vec2 bottomBarScale_{1, 1};
  int fittedWidth_ = 0, fittedHeight_ = 0;  // the screen the camera and layout were last fitted to
  std::array<std::string, 3> sequence_{};
  std::array<bool, 3> lifted_{};
  bool helpVideoPending_ = false;
};

}  // namespace qv
