/*
 * Runs one play of a level on the board scene, from building the objects to the win or lose popup.
 * Build creates the manager inactive, lets the scene wire it, wakes it so that DataInitialization
 * runs, and then loads the level; play opens later, when SetStartPlayingGame is called. Two shared
 * pieces of state decide what the player may do: GameHelper::gameState, tested by
 * CanTakeBoardInput, and the interaction blocker of the popup layer, which goes up in Build and
 * comes down in CheckForPopups or on a failure path. Layout runs in one direction, camera size
 * first, then bars and tray, then the level, because each step measures the one before.
 */
#include "board/game_board_manager.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "board/board_services.h"
#include "board/arrear_bonus_popup.h"
#include "board/board_templates.h"
#include "board/chest_stars_popup.h"
#include "board/reward_popup.h"
#include "board/game_board_scene.h"
#include "board/game_level_manager.h"
#include "board/item_data.h"
#include "board/item_tile.h"
#include "board/item_tile_slot.h"
#include "board/level_fit.h"
#include "board/lose_popup.h"
#include "board/pause_popup.h"
#include "board/star_group.h"
#include "board/tutorial_manager.h"
#include "board/tutorial_popup.h"
#include "board/win_popup.h"
#include "frame/app_delegate.h"
#include "frame/app_events_listener.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/alert_popup.h"
#include "frame/widgets/interaction_blocker.h"
#include "frame/widgets/loader_view.h"
#include "frame/widgets/localized_text.h"
#include "platform/assets/image_assets.h"
#include "platform/assets/templates.h"
#include "platform/core/app_pause.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/input/input_system.h"
#include "platform/l10n/localization.h"
#include "platform/render/camera.h"
#include "platform/render/renderer2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/tween/sequence.h"
#include "platform/tween/transform_tweens.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_tweens.h"
#include "state/app_const.h"
#include "state/app_helper.h"
#include "state/game_helper.h"
#include "state/server_updates.h"

namespace qv {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold.
std::string ThemeFolder() {
  std::string theme(NameOf(GameHelper::CurrentTheme()));
  for (char& c : theme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return theme;
}

// Called from RegisterScene and again from every Build, so a board built directly has its popups
// too; a template's registration must therefore bear being repeated.
void RegisterPopupTemplates() {
  WinPopup::RegisterTemplate();
  LosePopup::RegisterTemplate();
  PausePopup::RegisterTemplate();
  RewardPopup::RegisterTemplate();
  ArrearBonusPopup::RegisterTemplate();
  ChestStarsPopup::RegisterTemplate();
  TutorialPopup::RegisterTemplate();
  AlertPopup::RegisterTemplate();
}

// A rectangle of screen pixels as world units (x0, y0, x1, y1), through the board camera.
struct WorldBox {
  // (x0, y0) is the lower left corner and (x1, y1) the upper right, since world y grows upward.
  float x0, y0, x1, y1;
  float cx() const { return (x0 + x1) / 2; }
  float cy() const { return (y0 + y1) / 2; }
};
// Screen y grows downward, so the lower left world corner comes from the pixel at y + h and the
// upper right one from the pixel at y. Swapping them would give a box of negative height.
WorldBox ToWorld(const Rect& px) {
  Engine& e = Engine::Get();
  const Camera& cam = e.renderer().camera();
  const Vec2 a = cam.ScreenToWorld({px.x, px.y + px.h}, e.screenWidth(), e.screenHeight());
  const Vec2 b = cam.ScreenToWorld({px.x + px.w, px.y}, e.screenWidth(), e.screenHeight());
  return {a.x, a.y, b.x, b.y};
}

}  // namespace

// ---- Entering the board ----------------------------------------------------------------------------

void GameBoardManager::RegisterScene() {
  RegisterPopupTemplates();
  // Passing 0 leaves the choice to ChooseLevel each time the scene loads.
  Engine::Get().scenes().Register(kSceneName, [] { Build(0); });
  // levelToPlay_ is read when the scene loads, not here, so SetLevelToPlay still counts after
  // registration.
  Engine::Get().scenes().Register(kLevelPlaySceneName, [] { Build(levelToPlay_); });
}

// Only the returned number is brought into range; the stored value stays as it is. A stored 0, for
// example, plays level 1 and logs a warning.
int GameBoardManager::ChooseLevel() {
  const bool manual = GameHelper::IsLevelSelectedManually;
  const int stored = manual ? GameHelper::SelectedLevel : GameHelper::Level();
  const int level = std::clamp(stored, 1, AppConst::LevelMax);
  if (level != stored)
    log::Warnf("GameBoardManager:ChooseLevel => the {} level {} is impossible; playing level {}",
               manual ? "selected" : "stored", stored, level);
  return level;
}

GameBoardManager* GameBoardManager::Build(int level) {
  GameBoardScene::SetSortingLayers();
  BoardTemplates::Register();
  RegisterPopupTemplates();
  // A positive level is clamped, so LevelMax + 5 plays LevelMax. Both 0 and a negative number fall
  // through to ChooseLevel, but only the negative one is logged below.
  const int chosen = level > 0 ? std::clamp(level, 1, AppConst::LevelMax) : ChooseLevel();
  if (level > AppConst::LevelMax || (level < 0))
    log::Warnf("GameBoardManager:Build => level {} is outside 1…{}; playing level {}", level, AppConst::LevelMax, chosen);
  GameObject* root = GameObject::Create("GameBoardManager");
  // Inactive while it is put together: Awake must not run until BuildObjects has filled the
  // button, label and slot pointers that DataInitialization uses.
  root->SetActive(false);
  auto* m = root->AddComponent<GameBoardManager>();
  m->levelPlaying_ = chosen;
  GameBoardScene::BuildObjects(*m);
  root->SetActive(true);  // wakes: DataInitialization
  // Scene start: the level is loaded at once, so the board exists as soon as the scene does.
  m->ToggleInteractionBlocker(true, true);
  if (m->txtLevel)
    if (auto* t = m->txtLevel->gameObject()->GetComponent<LocalizedText>()) t->SetArguments({std::to_string(chosen)});
  // This can end in OnLevelTemplateMissing with _levelManager null. The calls after it run all the
  // same, so they must not count on a level being there.
  m->LoadGameLevel();
  m->UpdateButtons();
  m->AnimateButtonsIn();
  if (const auto& banner = BoardServices::Get().checkForBannerAd) banner();
  return m;
}

// The static pointers are set before DataInitialization, so code reached from there already finds
// this board.
void GameBoardManager::Awake() {
  current_ = this;
  SetInstance(this);
  DataInitialization();
}

void GameBoardManager::DataInitialization() {
  log::Infof("GameBoardManager:DataInitialization:Level => {}", GameHelper::Level());
  Engine::Get().input().SetMultiTouchEnabled(false);
  AppPopupsManager::Ensure();
  AppEventsListener::eventThemeUpdated.AddListener(this, &GameBoardManager::UpdateGameBg);
  AppEventsListener::eventTotalCoinsUpdated.AddListener(this, &GameBoardManager::OnTotalCoinsUpdated);
  AppEventsListener::eventBannerAdDisplayStatusUpdate.AddListener(this, &GameBoardManager::OnBannerAdDisplayStatusUpdated);
  AppEventsListener::eventRemoveAdsPurchased.AddListener(this, &GameBoardManager::UpdateRemoveAdButtonVisibility);
  GameHelper::CurrentSceneId = SceneId::SceneIdGame;
  // Without an ads configuration the frequency is 0, which OnTileMoveToSlotFinished takes as no ad
  // breaks at all.
  _tilesMoveFreqToShowInterstitialAd =
      GameHelper::AdsConfigData ? GameHelper::AdsConfigData->interstitial.tiles_moved_freq_per_level : 0;
  UpdateGameBg();
  for (Button* b : {btnUndo, btnHint, btnShuffle})
    if (b)
      if (auto* img = b->gameObject()->GetComponent<Image>()) img->color.a = 0;  // the animation draws the button
  _isReviveDone = false;
  if (goSlot_) goSlot_->SetActive(false);
  if (goTestButtons) goTestButtons->SetActive(false);
  UpdateRemoveAdButtonVisibility();
  // Start is not Playing, so CanTakeBoardInput refuses taps until SetStartPlayingGame changes the
  // state.
  GameHelper::gameState = GameState::Start;
  UpdatePiggyBankCoinsLabel(false);
  UpdateCoinsLabel(false);

  // Board buttons
  auto wire = [this](Button* b, BoardButton which) {
    // A button the scene did not wire is passed over, so a board without some of them still
    // starts.
    if (b) b->AddListener([this, which] { ButtonTapAction(which); });
  };
  wire(btnPause, BoardButton::Pause);
  wire(btnRemoveAd, BoardButton::RemoveAd);
  wire(btnPiggyBank, BoardButton::PiggyBank);
  wire(btnBuyCoins, BoardButton::BuyCoins);
  wire(btnUndo, BoardButton::Undo);
  wire(btnHint, BoardButton::Hint);
  wire(btnShuffle, BoardButton::Shuffle);
  wire(btnGotIt, BoardButton::GotIt);
}

void GameBoardManager::Start() {}

// Each part is read at its laid-out place, moved away or shrunk, and tweened back to what was
// read. The layout must therefore be final when this runs, or the parts return to a stale place.
// Pause and ad buttons move from 0 to 0.6 s, the bottom bar from 0.3 to 0.6 s.
void GameBoardManager::AnimateButtonsIn() {
  GameHelper::PlaySound("bottom_bar_appear");
  Sequence s = Sequence::Create();
  if (auto* rt = btnPause ? btnPause->gameObject()->GetComponent<RectTransform>() : nullptr) {
    const Vec2 at = rt->anchoredPosition();
    rt->SetAnchoredPosition({at.x - 400, at.y});
    s.Insert(0, DOAnchorPos(rt, at, 0.6f).SetEase(Ease::OutBounce));
  }
  // The button may already have been hidden by UpdateRemoveAdButtonVisibility during waking; then
  // there is nothing to animate.
  if (btnRemoveAd && btnRemoveAd->gameObject()->activeSelf()) {
    GameObject* go = btnRemoveAd->gameObject();
    const Vec2 scale = go->localScale();
    go->SetLocalScale(Vec2{0, 0});
    s.Insert(0, DOScale(go, scale, 0.6f).SetEase(Ease::OutBounce));
  }
  if (auto* rt = goBottomBar ? goBottomBar->GetComponent<RectTransform>() : nullptr) {
    const Vec2 at = rt->anchoredPosition();
    rt->SetAnchoredPosition({at.x, at.y - 300});
    s.Insert(0.3f, DOAnchorPos(rt, at, 0.3f).SetEase(Ease::OutBounce));
  }
  s.InsertCallback(0.8f, [] { log::Info("Buttons Animation Finished!"); });
  // Ties the sequence to the board's object, as its tweens hold pointers to parts of this scene.
  s.SetLink(gameObject());
}

void GameBoardManager::OnDisable() {
  log::Info("GameBoardManager:OnDisable!");
  // Ends the waits started on this object, such as the delayed CheckForPopups and the ad break,
  // whose callbacks would act on a board that is gone.
  StopAllRoutines();
  // Cleared only when it still points here: a new board may have taken the place already, and its
  // pointer must survive the old one's end.
  if (current_ == this) current_ = nullptr;
  if (Instance() == this) SetInstance(nullptr);
}

void GameBoardManager::OnDestroy() {
  // The same clearing as in OnDisable; the comparisons make a second run do nothing.
  if (current_ == this) current_ = nullptr;
  if (Instance() == this) SetInstance(nullptr);
  // The popup layer outlives the scene: it must not keep the board's blocker up.
  if (AppPopupsManager* m = AppPopupsManager::Instance(); m && m->interactionBlocker)
    m->interactionBlocker->ToggleVisibility(false, true);
}

const std::vector<const ItemData*>& GameBoardManager::allItems() const { return ItemData::All(); }

// ---- Level ------------------------------------------------------------------------------------------

void GameBoardManager::LoadGameLevel() {
  const std::string name = "Levels/Level" + std::to_string(levelPlaying_);
  GameObject* level = Templates::Instantiate(name);
  _levelManager = level ? level->GetComponent<GameLevelManager>() : nullptr;
  // A level can be refused at two moments. Here, right after instantiation, it is destroyed and
  // forgotten; after ReadDataTileMap below it is kept, so _levelManager is then set although the
  // level cannot be played.
  if (!_levelManager || _levelManager->refused()) {
    if (level) GameObject::Destroy(level);
    _levelManager = nullptr;
    OnLevelTemplateMissing();
    return;
  }
  // The order of children in a template matters: whichever comes last is switched off before play.
  if (level->childCount() > 0) level->child(level->childCount() - 1)->SetActive(false);
  _levelManager->UpdateSlotGo(goSlot_);
  // The camera size has to be settled before the next call, which lays out the bars and tray from
  // the camera's view.
  lvlFit->UpdateOrthograpicSize(1);
  OnBannerAdDisplayStatusUpdated();
  _levelManager->UpdateListMoveType();
  _levelManager->ReadDataTileMap();
  if (_levelManager->refused()) {
    // The refused level stays (empty) for the dump; the player is offered the way home.
    OnLevelTemplateMissing();
    return;
  }
  // The layout pass above also calls FitLevel, but that returns at once while there are no cells.
  // With the tile map read, the bounds can be measured.
  FitLevel();
  starGroup_->InitStarGroup(_levelManager->configLevelGame);
  const auto& t = _levelManager->configLevelGame.listScrore_Stars;
  // Star i stands at threshold i + 1, so entry 0 is not used, and the loop ends with the shorter
  // list. Thresholds are percentages along 520 units: 50 gives 260. The clamp to 8…92 keeps stars
  // off the ends, so 3 lands at 41.6 and 96 at 478.4.
  for (size_t i = 0; i < starGroup_->listStars.size() && i + 1 < t.size(); ++i)
    if (auto* rt = starGroup_->listStars[i]->gameObject()->GetComponent<RectTransform>())
      rt->SetAnchoredPosition({520.f * std::clamp(t[i + 1], 8.f, 92.f) / 100.f, 6});
  _levelManager->ShowTilesSlot();
}

// No playable template: an alert, and the way home; the blocker never stays up.
void GameBoardManager::OnLevelTemplateMissing() {
  levelMissing_ = true;
  log::Errorf("GameBoardManager:LoadGameLevel => no playable template 'Levels/Level{}'", levelPlaying_);
  ToggleInteractionBlocker(false, true);
  // End keeps CanTakeBoardInput false, so the empty board takes no help or pause taps although the
  // blocker is down.
  GameHelper::gameState = GameState::End;
  AlertPopup* alert = AlertPopup::Get();
  auto goHome = [] {
    // Without this the next board scene would choose the same unplayable selected level again,
    // instead of the player's own.
    GameHelper::IsLevelSelectedManually = false;
    AppDelegate::Host().LoadSceneHavingName("HomeScene");
  };
  if (!alert) {
    goHome();
    return;
  }
  // The way home hangs on the closing of the alert, so it is set before the alert is shown.
  alert->OnCloseAction = goHome;
  alert->ShowWithOkButton(Localization::Get().GetText("popup_alert_level_missing_title"),
                          Localization::Get().GetText("popup_alert_level_missing_body", {std::to_string(levelPlaying_)}),
                          nullptr);
}

void GameBoardManager::SetStartPlayingGame() {
  log::Info("GameBoardManager:SetStartPlayingGameSetStartPlayingGame");
  // Has an effect only when the level being played is 1; CheckTutorialLevel compares its argument
  // with levelPlaying_.
  CheckTutorialLevel(1);
  // CheckForPopups is also what lowers the blocker raised in Build. For this quarter of a second
  // the state is already Playing while the blocker still covers the board.
  CallAfterWait([this] { CheckForPopups(); }, 0.25);
  if (const auto& listen = BoardServices::Get().listenInAppSuccessful) listen();
  GameHelper::PlayBgMusic();
  GameHelper::gameState = GameState::Playing;
  GameHelper::SetLevelPlayedCount(levelPlaying_, GameHelper::GetLevelPlayedCount(levelPlaying_), true);
}

// The daily bonus comes first, and its callback runs this method again, which gives the chapter
// popup its turn. The loop ends once CanShowDailyBonusPopup answers no.
void GameBoardManager::CheckForPopups() {
  log::Infof("GameBoardManager:CheckForPopups => {}", gameObject()->name());
  const BoardServices& s = BoardServices::Get();
  if (CanShowDailyBonusPopup() && s.showDailyBonusPopup) {
    // Both lambdas may run after the player has left the board, so they hold a weak reference and
    // do nothing when it is empty.
    WeakRef<GameBoardManager> self(this);
    AppPopupsManager::Ensure().ShowPopupWhenNoPopupVisible([self] {
      if (!self.get()) return;
      BoardServices::Get().showDailyBonusPopup([self] {
        if (GameBoardManager* b = self.get()) b->CheckForPopups();
      });
    });
  } else if (CanShowChapterUnlockPopup(levelPlaying_) && s.showChapterUnlockPopup) {
    s.showChapterUnlockPopup(levelPlaying_);
  }
  // Reached on every path, also when a popup was asked for or no service is set; otherwise the
  // board would stay covered.
  ToggleInteractionBlocker(false, true);
}

// Levels 31, 61 and 91 qualify, as each leaves 1 when divided by 30. Level 1 does so too and is
// kept out by the lower bound of 2.
bool GameBoardManager::CanShowChapterUnlockPopup(int level) {
  // Offered again on later plays until its reward was credited (the chapter popup keeps that flag).
  return level >= 2 && GameHelper::GetLevelPlayedCount(level) >= 1 && level % 30 == 1;
}

int GameBoardManager::WinStars() const { return starGroup_ ? starGroup_->CurrentStarsCount() : 0; }

// True means only that the revive has begun. The state stays with the engine until
// OnReviveSuccessful sets Playing and _isReviveDone, and that flag limits a board to one revive.
bool GameBoardManager::Revive() {
  if (!_levelManager || _isReviveDone || GameHelper::gameState != GameState::Lose) return false;
  // Started from outside the lose popup (tools, tests): the popup goes, as after a paid revive.
  if (LosePopup* lose = LosePopup::Get(); lose && lose->IsVissible() && !lose->isClosing()) lose->ClosePopup(nullptr);
  _levelManager->Revive();
  return true;
}

// ---- Buttons ----------------------------------------------------------------------------------------

bool GameBoardManager::CanTakeBoardInput() const {
  if (GameHelper::gameState != GameState::Playing || !_levelManager) return false;
  // A win or a full-tray check may still be pending after a hint or shuffle let the blocker go.
  if (_levelManager->IsLevelEndPending() || _levelManager->IsHeld(BlockerHold::FullTrayCheck)) return false;
  return !_levelManager->IsHeld(BlockerHold::Hint) && !_levelManager->IsHeld(BlockerHold::Shuffle);
}

void GameBoardManager::ButtonTapAction(BoardButton button) {
  GameHelper::PlaySound("btn_tap");
  // Any button tap counts as activity and starts the idle highlight's wait again, even when the
  // tap is then refused.
  _idleTime = 0;
  switch (button) {
    case BoardButton::Pause:
      if (!CanTakeBoardInput() || IsTutorialPanelVisible() || IsShowingAnyPopup()) return;
      // The state changes before the popup is asked for. If there is no popup, it goes straight
      // back to Playing, since nothing else here would end the pause.
      GameHelper::gameState = GameState::Pause;
      if (PausePopup* p = PausePopup::Get()) p->ShowPopup(nullptr);
      else GameHelper::gameState = GameState::Playing;
      return;
    case BoardButton::RemoveAd:
      // Unlike the pause and piggy bank buttons, this one and BuyCoins test neither the game state
      // nor the tutorial, and they leave the state alone.
      if (const auto& f = BoardServices::Get().chooseRemoveAdsPack) f();
      else log::Info("GameBoardManager:RemoveAd => the shop is not available");
      return;
    case BoardButton::PiggyBank:
      if (!CanTakeBoardInput() || IsTutorialPanelVisible()) return;
      if (const auto& f = BoardServices::Get().showPiggyBank) {
        // While the state is Shop, CanTakeBoardInput refuses taps; the callback handed to the
        // piggy bank is what returns it to Playing.
        GameHelper::gameState = GameState::Shop;
        f([] { GameHelper::gameState = GameState::Playing; });
      } else {
        log::Info("GameBoardManager:PiggyBank => the piggy bank is not available");
      }
      return;
    case BoardButton::BuyCoins:
      if (const auto& f = BoardServices::Get().showShopPage) f();
      else log::Info("GameBoardManager:BuyCoins => the shop is not available");
      return;
    case BoardButton::Undo:
      DoUndo();
      return;
    case BoardButton::Hint:
      DoHint();
      return;
    case BoardButton::Shuffle:
      DoShuffle();
      return;
    case BoardButton::GotIt:
      ToggleHighlightHelpItemPanel(false);
      return;
  }
}

void GameBoardManager::DoUndo() {
  if (!CanTakeBoardInput()) return;  // a locked button takes no taps (UpdateHelpButton)
  // Tested before the help count, so with no move to take back nothing is charged and no further
  // help is offered.
  if (!_levelManager->CanUndo()) return;
  // Undo takes no hold on the interaction: it is carried out, counted and charged within this one
  // call. With none left, the tap goes to AddHelpType.
  if (GameHelper::GetHelpCount(HelpType::Undo) > 0) {
    _levelManager->ExecuteHelpUndo();
    ++_levelManager->helpUsedCount;
    GameHelper::UpdateHelpCountBy(HelpType::Undo, -1);
    UpdateHelpButton(HelpType::Undo);
  } else {
    AddHelpType(HelpType::Undo);
  }
}

void GameBoardManager::DoHint() {
  // The highlight panel closes first, even if the board then refuses the hint.
  if (isHighlightPanelVisible()) ToggleHighlightHelpItemPanel(false);
  if (!CanTakeBoardInput()) return;
  if (GameHelper::GetHelpCount(HelpType::Hint) <= 0) {
    AddHelpType(HelpType::Hint);
    return;
  }
  // The hold is taken before the hint starts, so a second tap fails in CanTakeBoardInput. Neither
  // the release nor the charge happens here: OnHintCompletion does both, so a hint that does not
  // complete costs nothing.
  _levelManager->HoldInteraction(BlockerHold::Hint);
  ++_levelManager->helpUsedCount;
  _levelManager->ExecuteHelpHint();
}

void GameBoardManager::DoShuffle() {
  if (isHighlightPanelVisible()) ToggleHighlightHelpItemPanel(false);
  if (!CanTakeBoardInput()) return;
  if (GameHelper::GetHelpCount(HelpType::Shuffle) <= 0) {
    AddHelpType(HelpType::Shuffle);
    return;
  }
  // Unlike a hint, a shuffle is charged at once, and its hold ends after a fixed half second
  // rather than through a completion call.
  _levelManager->HoldInteraction(BlockerHold::Shuffle);
  _levelManager->ExecuteHelpShuffle();
  ++_levelManager->helpUsedCount;
  GameHelper::UpdateHelpCountBy(HelpType::Shuffle, -1);
  UpdateHelpButton(HelpType::Shuffle);
  // The level may be destroyed before the half second is over, so the callback checks the weak
  // reference before releasing.
  WeakRef<GameLevelManager> level(_levelManager);
  // On the lifecycle object, as the release must come even when this scene is left meanwhile.
  AppDelegate::Host().CallAfterWait([level] {
    if (GameLevelManager* l = level.get()) l->ReleaseInteraction(BlockerHold::Shuffle);
  }, 0.5);
}

// ---- What the engine tells ------------------------------------------------------------------------------

void GameBoardManager::OnTileMoveToSlotFinished(ItemTile&) {
  _idleTime = 0;
  ++_movedTilesCount;
  // The test for 0 also guards the modulo. With a frequency of 20 a break is due at tiles 20 and
  // 40; if no ad is ready at 20, the next chance is 40, not 21.
  if (_tilesMoveFreqToShowInterstitialAd > 0 && _movedTilesCount % _tilesMoveFreqToShowInterstitialAd == 0 &&
      BoardServices::InterstitialReady()) {
    // Pause stops board input and the idle clock for the two seconds the loader announces the
    // break.
    GameHelper::gameState = GameState::Pause;
    if (LoaderView* loader = LoaderView::Instance())
      loader->StartLoader(LoaderView::LoaderTypeSkip, Localization::Get().GetText("loader_ad_break"));
    // Playing is restored only if the state is still Pause, so a win or loss decided during the
    // wait is not overwritten.
    CallAfterWait([] {
      BoardServices::ShowInterstitial();
      if (LoaderView* l = LoaderView::Instance()) l->StopLoader();
      if (GameHelper::gameState == GameState::Pause) GameHelper::gameState = GameState::Playing;
    }, 2);
  }
  // The flag is written once per level; later tiles find it set and skip the write.
  if (!GameHelper::GetLevelTileMovedStatus(levelPlaying_)) GameHelper::SetLevelTileMovedStatus(levelPlaying_, true, true);
}

// One match feeds both the star meter and the piggy bank; the label is redrawn after the amount
// has changed, with its punch.
void GameBoardManager::OnTilesSuccessfulMatch() {
  ++matchCalls;
  starGroup_->AddScore();
  GameHelper::UpdatePiggyBankCoinsBy(AppConst::PiggyCoinsAdd);
  UpdatePiggyBankCoinsLabel(true);
}

void GameBoardManager::ShowVelkinEffect(ItemTile& tile) {
  // The effect hangs under boardRoot_ and not under the tile, so it does not depend on the tile
  // staying; it only copies the tile's x and y.
  GameObject* fx = Templates::Instantiate("Board/VelkinEffect", boardRoot_);
  if (!fx) return;
  const Vec3 at = tile.gameObject()->position();
  fx->SetPosition({at.x, at.y, 0});
}

void GameBoardManager::OnGameWin() {
  // The engine may report a win more than once; only the first passes, so level, server message
  // and popup are handled once.
  if (GameHelper::gameState == GameState::Win) return;
  ++winCalls;
  log::Info("GameBoardManager:OnGameWin!");
  // The next board scene then follows the player's stored level again, not the one picked by hand.
  GameHelper::IsLevelSelectedManually = false;
  GameHelper::gameState = GameState::Win;
  const int old = GameHelper::Level();
  GameHelper::SetLevel(levelPlaying_ + 1);
  // The comparison uses the level read back after SetLevel, so review, server message and tracking
  // happen only when progress really rose. A replay of an old level that leaves the stored level
  // alone sends nothing.
  if (GameHelper::Level() > old) {
    // Passes from a new level of 10 on, so winning level 9 for the first time is the earliest
    // occasion.
    if (GameHelper::Level() > 9)
      if (const auto& review = BoardServices::Get().requestStoreInAppReview) review();
    log::Infof("GameBoardManager:OnGameWin: Level Updated => {}", GameHelper::Level());
    ServerUpdates::Send("level", std::to_string(GameHelper::Level()));
    if (const auto& track = BoardServices::Get().trackLevelEvent) track(GameHelper::Level());
    GameHelper::SetLevelStars(GameHelper::Level(), 0, false);
  }
  if (WinPopup* p = WinPopup::Get()) p->ShowPopup(nullptr);
  // Keeps the selection in step with progress once the win is recorded.
  GameHelper::SelectedLevel = GameHelper::Level();
}

void GameBoardManager::OnGameLose() {
  if (GameHelper::gameState == GameState::Lose) return;
  ++loseCalls;
  GameHelper::gameState = GameState::Lose;
  // The popup is told whether the revive is already spent. With no popup to show, the blocker is
  // lowered here, or nothing on the screen could be tapped.
  if (LosePopup* p = LosePopup::Get()) p->ShowPopup(_isReviveDone, nullptr);
  else ToggleInteractionBlocker(false, true);
}

// Closes what DoHint opened: the hint is paid for now that it has been given, and the hold goes
// last, after the button shows the new count.
void GameBoardManager::OnHintCompletion() {
  GameHelper::UpdateHelpCountBy(HelpType::Hint, -1);
  UpdateHelpButton(HelpType::Hint);
  if (_levelManager) _levelManager->ReleaseInteraction(BlockerHold::Hint);
}

void GameBoardManager::OnReviveSuccessful() {
  _isReviveDone = true;
  starGroup_->OnLevelRevive();
  // A revive counts as a help used, like an undo, hint or shuffle.
  if (_levelManager) ++_levelManager->helpUsedCount;
  GameHelper::gameState = GameState::Playing;
  // The board is open again, also when the lose popup went before its show had ended.
  ToggleInteractionBlocker(false, true);
}

void GameBoardManager::ToggleInteractionBlocker(bool show, bool transparent) {
  if (AppPopupsManager* m = &AppPopupsManager::Ensure(); m->interactionBlocker)
    m->interactionBlocker->ToggleVisibility(show, transparent);
}

bool GameBoardManager::interactionBlockerShown() const {
  AppPopupsManager* m = AppPopupsManager::Instance();
  return m && m->interactionBlocker && m->interactionBlocker->IsVisible();
}

bool GameBoardManager::IsShowingAnyPopup() const {
  AppPopupsManager* m = AppPopupsManager::Instance();
  return m && m->IsShowingAnyPopup();
}

GameObject* GameBoardManager::handParent() const { return boardRoot_; }

// ---- Tutorial ---------------------------------------------------------------------------------------------

bool GameBoardManager::IsTutorialPanelVisible() const { return popupTutorial && popupTutorial->IsVisible(); }

// Goes around the level's flow: it does not ask whether the tutorial is still due, and hiding it
// this way does not mark it finished as HideTutorialLevel does.
void GameBoardManager::SetTutorialPanelVisible(bool on) {
  if (!popupTutorial) return;
  if (on) popupTutorial->ShowTutorialLevel(levelPlaying_);
  else popupTutorial->HideTutorial();
}

void GameBoardManager::CheckTutorialLevel(int level) {
  // The level passed must be the one being played: asking for 1 while level 3 is on does nothing.
  // Only levels up to 5 have a tutorial.
  if (level > 5 || level != levelPlaying_ || !GameHelper::CanShowLevelTutorial(level) || !popupTutorial) return;
  if (!_levelManager || _levelManager->tutorialTiles().empty()) return;
  popupTutorial->ShowTutorialLevel(levelPlaying_);
  PlaceTutorialInfo();
  // The wells follow the tray's background above the dim.
  if (trayBg_)
    for (size_t i = 0; i < trayBg_->childCount(); ++i)
      if (auto* sr = trayBg_->child(i)->GetComponent<SpriteRenderer>()) sr->sortingLayerName = "TutUI";
}

// The explanation sits under the star meter unless it would cover the board; then under the board.
void GameBoardManager::PlaceTutorialInfo() {
  GameObject* box = popupTutorial ? popupTutorial->goTutorialInfo : nullptr;
  auto* rt = box ? box->GetComponent<RectTransform>() : nullptr;
  auto* canvasRt = canvas ? canvas->gameObject()->GetComponent<RectTransform>() : nullptr;
  if (!rt || !_levelManager) return;
  Engine& e = Engine::Get();
  const Camera& cam = e.renderer().camera();
  // Canvas units per screen pixel: a canvas 1920 high on a screen of 2400 pixels gives 0.8. Tile
  // edges are measured in pixels and the box is placed in canvas units, so they must be brought
  // together.
  const float unitsPerPx = canvasRt && e.screenHeight() > 0 ? canvasRt->rect().h / static_cast<float>(e.screenHeight()) : 1;
  // Starting values beyond any real edge, so the first tile replaces both. With no tiles, top
  // stays huge and the box keeps its place under the star meter.
  float top = 1e9f, bottom = -1e9f;  // screen pixels, y down
  for (ItemTile* t : _levelManager->AllTiles()) {
    const Vec3 p = t->gameObject()->position();
    const float half = 0.6f * _levelManager->gameObject()->localScale().y;
    top = std::min(top, cam.WorldToScreen({p.x, p.y + half}, e.screenWidth(), e.screenHeight()).y);
    bottom = std::max(bottom, cam.WorldToScreen({p.x, p.y - half}, e.screenWidth(), e.screenHeight()).y);
  }
  const float defaultTop = GameBoardScene::kTopBarUnits + GameBoardScene::kStarRowUnits + 10;
  const float height = rt->sizeDelta().y;
  const float boardTop = top * unitsPerPx, boardBottom = bottom * unitsPerPx;
  // With a default top of 200 and a height of 150 the box needs 360. A board starting at 400
  // leaves it at 200; one starting at 300 sends it 20 units below the board's lower edge.
  const float y = defaultTop + height + 10 <= boardTop ? defaultTop : boardBottom + 20;
  rt->SetAnchoredPosition({0, -y});
}

void GameBoardManager::HideTutorialLevel(int level) {
  if (level > 5 || level != levelPlaying_ || !IsTutorialPanelVisible()) return;
  // Must be asked before FinishLevelTutorial, which marks the tutorial done; the message is then
  // sent only for the first finish of level 1.
  if (level == 1 && GameHelper::CanShowLevelTutorial(1)) ServerUpdates::Send("is_level_1_loaded", "1");
  GameHelper::FinishLevelTutorial(level);
  popupTutorial->HideTutorial();
  // Undoes the layer change of CheckTutorialLevel, so the wells are no longer drawn above the dim.
  if (trayBg_)
    for (size_t i = 0; i < trayBg_->childCount(); ++i)
      if (auto* sr = trayBg_->child(i)->GetComponent<SpriteRenderer>()) sr->sortingLayerName = "Default";
}

// ---- Labels, background ------------------------------------------------------------------------------------

void GameBoardManager::OnTotalCoinsUpdated(uint64_t, uint64_t) {
  // The amounts passed in are ignored, as the label reads the total itself. The buttons follow
  // because a help's look depends on whether coins can buy it.
  UpdateCoinsLabel(true);
  UpdateButtons();
}

void GameBoardManager::UpdateCoinsLabel(bool animated) { UpdateTotalCoinsLable(txtTotalCoins, animated); }

void GameBoardManager::UpdatePiggyBankCoinsLabel(bool animated) {
  if (!txtPiggyBankCoins) return;
  GameObject* go = txtPiggyBankCoins->gameObject();
  // A punch cut short leaves the scale somewhere in between. Killing it and going back to 1, here
  // and for the parent below, keeps quick matches from growing or shrinking the label bit by bit.
  Tween::Kill(go);
  go->SetLocalScale(1);
  txtPiggyBankCoins->SetText(AppHelper::AbbreviateNumber(GameHelper::PiggyBankCoins(), 1, true));
  if (animated && go->parent()) {
    Tween::Kill(go->parent());
    go->parent()->SetLocalScale(1);
    DOPunchScale(go->parent(), 0.2f, 0.25f, 4, 1);
  }
}

void GameBoardManager::UpdateRemoveAdButtonVisibility() {
  if (btnRemoveAd) btnRemoveAd->gameObject()->SetActive(!GameHelper::IsRemoveAdsPurchased());
}

void GameBoardManager::UpdateGameBg() {
  if (!imgBg) return;
  auto* sr = imgBg->GetComponent<SpriteRenderer>();
  if (!sr) return;
  const std::string name = "Images/Themes/" + ThemeFolder() + "/bg";
  // A missing picture gives an empty sprite and a warning at the end, not a failure.
  sr->sprite = ImageAssets::LoadSprite(name).value_or(Sprite{});
  sr->sprite.pixelsPerUnit = 100;
  // Covers the whole view, cut at the sides or at the top and bottom.
  Engine& e = Engine::Get();
  const Camera& cam = e.renderer().camera();
  const float viewH = 2 * cam.orthographicSize, viewW = 2 * cam.halfWidth(e.screenWidth(), e.screenHeight());
  const Vec2 size = sr->sprite.sizeUnits();
  // The larger ratio covers the view; the smaller would leave bare strips. A view of 10 × 20 with
  // a picture of 12 × 16 gives 0.83 and 1.25, so it is drawn at 15 × 20 and cut at the sides. An
  // empty picture takes 1 to avoid dividing by zero.
  const float cover = size.x > 0 && size.y > 0 ? std::max(viewW / size.x, viewH / size.y) : 1;
  sr->size = Vec2{size.x * cover, size.y * cover};
  if (size.x <= 0) log::Warnf("GameBoardManager:UpdateGameBg => no picture '{}'", name);
}

// ---- Camera and layout -----------------------------------------------------------------------------------------

void GameBoardManager::OnBannerAdDisplayStatusUpdated() {
  const float room = GameBoardScene::BannerRoomUnits();
  // The padding is 0 or the negative of the room, so the lower offset set below is the full room
  // or nothing: with a room of 120, 120 with a banner and 0 without.
  bottomPadding_ = BoardServices::BannerVisible() ? 0.f : -room;
  if (goContent) {
    // The help bar keeps the banner's room free while a banner shows and drops into it otherwise.
    goContent->SetOffsetMin({0, room + bottomPadding_});
    goContent->SetOffsetMax({0, 0});
  }
  UpdateLayout();
}

void GameBoardManager::UpdateLayout() {
  // Offsets and scaler settings may have just changed; this brings the canvas up to date before
  // anything is measured.
  Canvas::ForceUpdateCanvases();
  if (AppHelper::IsTablet()) {
    const bool banner = BoardServices::BannerLoaded();
    log::Infof("GameBoardManager:UpdateUILayout: IsTablet => {}", banner);
    barsScale_ = banner ? 0.9f : 1.f;
  } else {
    barsScale_ = 1;
  }
  // Multiplies the scale kept from the scene and not the current one, so repeated layout passes do
  // not shrink the bar further.
  if (goBottomBar) goBottomBar->SetLocalScale(Vec2{bottomBarScale_.x * barsScale_, bottomBarScale_.y * barsScale_});
  // The second pass is needed because the bar has just been scaled and the screen rectangles read
  // below must show the result.
  Canvas::ForceUpdateCanvases();

  // The tray sits in its row above the help bar, as wide as the screen allows.
  Engine& e = Engine::Get();
  const Camera& cam = e.renderer().camera();
  const float viewW = 2 * cam.halfWidth(e.screenWidth(), e.screenHeight());
  if (goSlot_ && trayArea_) {
    // The tray is a world object while its row belongs to the canvas, so the row's pixels are
    // turned into world units first. Only the row's height on the screen is used; the tray stays
    // at x 0.
    const WorldBox row = ToWorld(trayArea_->screenRect());
    // How far the camera has been widened from its initial size: 6 against 5 gives 1.2.
    const float share = lvlFit ? cam.orthographicSize / lvlFit->initialSize : 1.f;
    const float s = GameBoardScene::TrayScaleFor(viewW, share) * barsScale_;
    goSlot_->SetLocalScale(s);
    goSlot_->SetLocalPosition({0, row.cy(), 0});
  }
  // Four units more than the view in each direction, so the dim reaches two units past every edge.
  if (boardDim_)
    if (auto* sr = boardDim_->GetComponent<SpriteRenderer>()) sr->size = Vec2{viewW + 4, 2 * cam.orthographicSize + 4};
  if (goCenterPoint && goMiddleContent) {
    const WorldBox mid = ToWorld(goMiddleContent->screenRect());
    goCenterPoint->SetPosition({mid.cx(), mid.cy(), 0});
  }
  // Comes last, as the level is fitted into the middle area that the steps above have settled.
  if (_levelManager) FitLevel();
}

// Every level is centred in the middle area and scaled to fit it (at most 1.5 on a 9:16 screen): the generated
// templates are all drawn about their own origin.
void GameBoardManager::FitLevel() {
  const auto& cells = _levelManager->tilesData();
  if (cells.empty() || !goMiddleContent) return;
  const WorldBox mid = ToWorld(goMiddleContent->screenRect());
  const float margin = 0.25f;
  // Inverted starting bounds, so the first cell sets all four. If every cell is skipped they stay
  // inverted, and the check after the loop leaves the level where it was.
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  const float half = BoardTemplates::kFaceUnits / 2;
  for (const TileData& c : cells) {
    const size_t f = static_cast<size_t>(c.floorIndex);
    // A negative floor index becomes a huge number in the cast, so this one test skips indices
    // below and above the range.
    if (f >= _levelManager->listFloors.size()) continue;
    const Vec3 off = _levelManager->listFloors[f]->localPosition();
    // Bounds are in the level's own units, before scaling: the floor's offset plus the cell
    // position times the tile size.
    const float x = off.x + ItemTile::TileSize * c.posTile.x, y = off.y + ItemTile::TileSize * c.posTile.y;
    x0 = std::min(x0, x - half);
    x1 = std::max(x1, x + half);
    y0 = std::min(y0, y - half - 0.15f);  // the tile's edge shows below its face
    y1 = std::max(y1, y + half);
  }
  if (x1 <= x0 || y1 <= y0) return;
  const float areaW = (mid.x1 - mid.x0) - 2 * margin, areaH = (mid.y1 - mid.y0) - 2 * margin;
  const Camera& cam = Engine::Get().renderer().camera();
  const float maxScale = 1.5f * (lvlFit ? cam.orthographicSize / lvlFit->initialSize : 1.f);
  // The tighter direction decides. An area of 9 × 12 and a level of 6 × 10 give 1.5 and 1.2, so
  // 1.2 is used and both directions fit. The lower limit of 0.2 wins over fitting for a very large
  // level.
  const float scale = std::clamp(std::min(areaW / (x1 - x0), areaH / (y1 - y0)), 0.2f, maxScale);
  GameObject* level = _levelManager->gameObject();
  level->SetLocalScale(scale);
  // Moves the scaled centre of the bounds onto the centre of the area: bounds from -1 to 3 have
  // their centre at 1, so at scale 1.2 the level shifts left by 1.2.
  level->SetLocalPosition({mid.cx() - scale * (x0 + x1) / 2, mid.cy() - scale * (y0 + y1) / 2, 0});
}

// ---- Frame ------------------------------------------------------------------------------------------------------

// A window resized (or a device turned) mid-level: the camera, background, bars, tray and level follow
// the new shape, as a fresh start on that screen would place them.
void GameBoardManager::RefitToScreen() {
  Engine& e = Engine::Get();
  // Recorded first, so Update does not ask for the same refit again on the next frame.
  fittedWidth_ = e.screenWidth();
  fittedHeight_ = e.screenHeight();
  if (lvlFit) lvlFit->UpdateOrthograpicSize(1);
  // Wide screens scale the canvas by height (1), the others by width (0). This has to precede the
  // layout call below, which rebuilds the canvases and measures them.
  if (canvas)
    if (auto* scaler = canvas->gameObject()->GetComponent<CanvasScaler>())
      scaler->matchWidthOrHeight = GameBoardScene::IsWide(fittedWidth_, fittedHeight_) ? 1.f : 0.f;
  UpdateGameBg();
  OnBannerAdDisplayStatusUpdated();
  // Done last, because the info box and the hand are placed from the tiles' positions after the
  // level has been fitted again.
  if (_levelManager && IsTutorialPanelVisible()) {
    PlaceTutorialInfo();
    _levelManager->ShowHandGuideForTutorialTile();
  }
}

void GameBoardManager::Update(float dt) {
  Engine& e = Engine::Get();
  // A width of 0 means no size was recorded yet. The first frame only notes it, since Build has
  // already laid the board out for this screen.
  if (fittedWidth_ == 0) {
    fittedWidth_ = e.screenWidth();
    fittedHeight_ = e.screenHeight();
  } else if (e.screenWidth() != fittedWidth_ || e.screenHeight() != fittedHeight_) {
    RefitToScreen();
  }
  // Idle highlight of the helps (never on the first levels, nor with a popup or panel over the board).
  if (levelPlaying_ > 4 && _canHighlightHelpItem && GameHelper::gameState == GameState::Playing && !IsShowingAnyPopup() &&
      !IsTutorialPanelVisible() && !AppPause::paused()) {
    // Time counts only while all these conditions hold; a popup or pause stops the clock without
    // resetting it. Button taps and tiles reaching the tray set it back to 0.
    _idleTime += dt;
    if (_idleTime >= IdleTimeToHeighlightHelpItem) CheckForHighlighhtingHelpItem();
  }
}

}  // namespace qv
