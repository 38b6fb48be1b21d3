/*
 * Runs the end of a won level as a chain of timed steps. ShowPopup reads the result from the
 * board, stores it if it is better and decides whether the chest of stars is full; once the base
 * popup has appeared, ShowNextStar drops the stars in one after another. The chain then splits: a
 * full chest leads to OpenChestBox, otherwise ButtonsEntrance brings the buttons in. The
 * interaction blocker is up from the start and comes down near the end of either branch, so each
 * step has to pass control on even when its widget is null.
 */
#include "board/win_popup.h"

#include <algorithm>

#include "board/board_popup_skin.h"
#include "board/board_services.h"
#include "board/chest_stars_popup.h"
#include "board/game_board_manager.h"
#include "board/game_level_manager.h"
#include "board/reward_popup.h"
#include "frame/anim/skeleton_clip_creator.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/interaction_blocker.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/ui_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/tween/sequence.h"
#include "platform/tween/transform_tweens.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_tweens.h"
#include "state/app_const.h"
#include "state/game_helper.h"
#include "state/server_updates.h"

namespace qv {

namespace {

constexpr float kPanelW = 920, kPanelH = 1240;
constexpr float kStarsY = 330;
constexpr float kChestBarW = 500;

// Clips draw on canvases of their own: above the popup layer's canvas (order 100) to be seen.
SkeletonClipCreator* Clip(GameObject* parent, const std::string& name, const std::string& asset, Vec2 pos, float scale,
                          const std::string& layer, int order) {
  GameObject* go = UiSkin::Rect(name, parent, pos, {10, 10})->gameObject();
  auto* clip = go->AddComponent<SkeletonClipCreator>();
  clip->AssetName = asset;
  clip->FullPath = "Resources/Animations/";
  clip->SeqName = "";
  clip->Scale = {scale, scale};
  clip->SpriteLayerName = layer;
  clip->SpriteLayerValue = order;
  clip->Loop = false;
  return clip;
}

// Builds the widgets in their resting places and sizes. The entrance animations read these as
// their targets, so moving a widget here also moves where its animation ends.
GameObject* BuildWin(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(WinPopup::kTemplateName, parent)->gameObject();
  auto* popup = root->AddComponent<WinPopup>();
  GameObject* view = BoardPopupSkin::Panel(*popup, root, {kPanelW, kPanelH}, -40);
  popup->clipFireworks = Clip(view, "clipFireworks", "fireworks", {0, 380}, 1.0f, "Popup", 105);
  // Both full-panel clips start inactive; OnPopupShow activates each one just before playing it.
  popup->clipFireworks->gameObject()->SetActive(false);
  UiSkin::Picture("imgRays", view, "Images/UI/rays", {0, kStarsY}, {760, 760});
  // The title key is only a start value: ShowPopup binds the one that matches the number of stars.
  popup->txtTitle = BoardPopupSkin::Ribbon(view, "Images/UI/ribbon_green", kPanelH, "popup_win_title_3");

  // The three stars over their empty slots; the middle one stands higher and larger.
  const Vec2 at[3] = {{-230, kStarsY - 40}, {0, kStarsY + 10}, {230, kStarsY - 40}};
  const float size[3] = {190, 240, 190};
  for (int i = 0; i < 3; ++i) {
    UiSkin::Picture("slot" + std::to_string(i + 1), view, "Images/Common/star_off", at[i], {size[i], size[i]});
    Image* star = UiSkin::Picture("star" + std::to_string(i + 1), view, "Images/Common/star_on", at[i], {size[i], size[i]});
    star->preserveAspect = true;
    // The spark clip has to stay the star's first child, because AnimateStar fetches it as child
    // 0.
    Clip(star->gameObject(), "clipStar", "velkin_effect", {0, 0}, 1.3f, "Popup", 106);
    popup->listStars[static_cast<size_t>(i)] = star;
  }
  popup->txtWinInfo = BoardPopupSkin::KeyText("txtWinInfo", view, "popup_win_info", {0, 110}, {800, 90}, 56);

  // The chest bar: the chest, the bar and its "{0}/{1}" label.
  GameObject* chestRow = UiSkin::Rect("goChest", view, {0, -50}, {800, 170})->gameObject();
  BoardPopupSkin::KeyText("txtChestName", chestRow, "generic_star_chest", {60, 62}, {kChestBarW, 56}, 40);
  UiSkin::Picture("imgChestBack", chestRow, "Images/UI/progress_back", {60, -10}, {kChestBarW, 60});
  popup->imgChestProgressFiller =
      UiSkin::Picture("imgChestProgressFiller", chestRow, "Images/UI/progress_fill_gold", {60, -10}, {kChestBarW - 12, 46});
  // Filled from one side, the bar shows a share of its width: 5 of 15 stars give a fill amount of
  // 0.33.
  popup->imgChestProgressFiller->type = ImageType::Filled;
  popup->imgChestProgressFiller->fillMethod = FillMethod::Horizontal;
  popup->imgChestProgressFiller->fillOrigin = 0;
  popup->txtChestProgress = UiSkin::Text("txtChestProgress", chestRow, "0/15", {60, -10}, {kChestBarW, 56}, 40,
                                         UiSkin::kTextLight);
  popup->imgChestBox = UiSkin::Picture("imgChestBox", chestRow, "Images/Common/chest_closed", {-300, 0}, {190, 175});
  popup->imgChestBox->preserveAspect = true;

  // The buttons, each shown through its parent.
  popup->goButtonsContainer = UiSkin::Rect("goButtonsContainer", view, {0, -330}, {860, 420})->gameObject();
  // The holder carries the visibility, while the button inside moves and scales. The video button
  // can thus be hidden on its own after use while its holder stays active, and OnHome checks both.
  auto holder = [&](const char* name, Vec2 pos) {
    return UiSkin::Rect(name, popup->goButtonsContainer, pos, {10, 10})->gameObject();
  };
  popup->btnHome = BoardPopupSkin::IconButton("btnHome", holder("goHome", {-250, 60}), "Images/UI/btn_home", {0, 0}, 160);
  popup->btnContinue = BoardPopupSkin::KeyButton("btnContinue", holder("goContinue", {90, 60}), "Images/UI/btn_primary",
                                                 {0, 0}, {440, 165}, "generic_btn_next", 66);
  popup->btnAd = BoardPopupSkin::KeyButton("btnAd", holder("goAd", {0, -130}), "Images/UI/btn_video", {0, 0},
                                           {440, 140}, "", 58);
  popup->txtAdCoinsReward = BoardPopupSkin::KeyText("txtAdCoinsReward", popup->btnAd->gameObject(), "popup_win_ad_coins",
                                                    {40, 6}, {160, 90}, 58, true);
  Image* coin = UiSkin::Picture("imgCoin", popup->btnAd->gameObject(), "Images/Common/coin", {150, 6}, {70, 70});
  coin->preserveAspect = true;

  popup->clipConfetti = Clip(root, "clipConfetti", "confetti", {0, 200}, 1.0f, "Popup", 120);
  popup->clipConfetti->gameObject()->SetActive(false);
  return root;
}

// Does nothing when the manager or its blocker is absent, so callers need no check.
void ShowBlocker(bool show) {
  if (AppPopupsManager* m = AppPopupsManager::Instance(); m && m->interactionBlocker)
    m->interactionBlocker->ToggleVisibility(show, true);
}

GameObject* ParentOf(Button* b) { return b ? b->gameObject()->parent() : nullptr; }

}  // namespace

void WinPopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, BuildWin); }

WinPopup* WinPopup::Get() { return AppPopupsManager::Ensure().GetPopup<WinPopup>(kTemplateName); }

int WinPopup::popupId() const { return AppPopupsManager::PopupIdWin; }

void WinPopup::DataInitialization() {
  // Raised before anything is visible, so taps cannot reach the buttons while stars and buttons
  // are still moving.
  ShowBlocker(true);
  for (Image* s : listStars)
    if (s) s->gameObject()->SetActive(false);
  for (Button* b : {btnHome, btnContinue, btnAd})
    if (GameObject* p = ParentOf(b)) p->SetActive(false);
  if (btnAd) btnAd->SetInteractable(BoardServices::RewardVideoLoaded());
  GameBoardManager* board = GameBoardManager::Current();
  _levelWon = board ? board->levelPlaying() : GameHelper::Level();
  // The clamp keeps the count within the three entries of listStars, which ShowNextStar indexes
  // with it. Without a board the result counts as 0 stars.
  _earnedStars = std::clamp(board ? board->WinStars() : 0, 0, 3);
  // One share for the win and one for each star: 3 stars pay four times the multiplier, 0 stars
  // still pay it once.
  _earnedCoins = _earnedStars * AppConst::CoinMultiplierLevelWin + AppConst::CoinMultiplierLevelWin;
  // Taken before ShowPopup adds the new stars, so that the label and the bar can start from the
  // old count and grow to the new one.
  _oldChestStars = GameHelper::CurrentChestStars();
  _starsAnimated = 0;
  videoTaken_ = false;
  if (imgChestProgressFiller)
    imgChestProgressFiller->SetFillAmount(static_cast<float>(GameHelper::CurrentChestStars()) / AppConst::ChestStarsMax);
  log::Infof("WinPopupManager:DataInitialization => {} _earnedCoins => {}", _earnedStars, _earnedCoins);
}

void WinPopup::ShowPopup(std::function<void()> completion) {
  if (!wired_) {
    wired_ = true;
    // Home and continue leave the popup: once per showing. The video takes its own turn.
    AddOnceListener(btnHome, [this] { OnHome(true); });
    AddOnceListener(btnContinue, [this] { OnHome(false); });
    if (btnAd) btnAd->AddListener([this] { OnVideo(); });
  }
  // Has to run before the stars are stored below: it sets the level and the star count they are
  // compared with, and keeps the old chest count.
  DataInitialization();

  // Best result: the chest grows by every star of a better result.
  if (GameHelper::GetLevelStars(_levelWon) < _earnedStars) {
    // An equal or lower result adds nothing to the chest, so repeating a level with the same stars
    // cannot fill it. A stored 1 and a new 3 add 3.
    GameHelper::SetLevelStars(_levelWon, _earnedStars, false);
    GameHelper::SetCurrentChestStars(GameHelper::CurrentChestStars() + _earnedStars);
    ServerUpdates::Send("stars", std::to_string(GameHelper::TotalStarsCollected()));
    if (const auto& report = BoardServices::Get().reportLeaderboardStars) report(GameHelper::TotalStarsCollected());
  }
  // Decided after the new stars were added: 13 in the chest and 3 earned make 16, which reaches
  // the 15 needed. The buttons' container is hidden then, since the chest popup leads on from
  // here.
  _canOpenChestBox = GameHelper::CurrentChestStars() >= AppConst::ChestStarsMax;
  if (goButtonsContainer) goButtonsContainer->SetActive(!_canOpenChestBox);

  if (txtTitle) LocalizedText::Bind(*txtTitle->gameObject(), "popup_win_title_" + std::to_string(_earnedStars));
  if (GameLevelManager* level = GameLevelManager::Instance)
    GameHelper::SetLevelHelpUsedCount(_levelWon, level->helpUsedCount, true);

  GameHelper::PlaySound("popup_appear_win");
  // Shows the old count until the bar has moved; OnPopupShow or ShowNextStar puts in the new one.
  ShowChestLabel(_oldChestStars);
  if (txtWinInfo)
    if (auto* t = txtWinInfo->gameObject()->GetComponent<LocalizedText>()) t->SetArguments({std::to_string(_levelWon)});
  WeakRef<WinPopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    if (WinPopup* p = self.get()) p->OnPopupShow();
    if (completion) completion();
  });
}

void WinPopup::ShowChestLabel(int stars) {
  // Caps the count, so a chest of 16 reads "15/15".
  if (txtChestProgress)
    txtChestProgress->SetText(std::to_string(std::min(stars, AppConst::ChestStarsMax)) + "/" +
                              std::to_string(AppConst::ChestStarsMax));
}

void WinPopup::OnPopupShow() {
  RecordShowing();
  if (clipFireworks) {
    clipFireworks->gameObject()->SetActive(true);
    clipFireworks->PlayClipSeq(0, "default", false, nullptr);
  }
  if (_earnedStars == 3 && clipConfetti) {
    clipConfetti->gameObject()->SetActive(true);
    clipConfetti->PlayClipSeq(0, "default", false, nullptr);
  }
  ShowNextStar();
  // Only a chest that stays below full is filled here, alongside the first star. A full one waits
  // until ShowNextStar has shown the last star, so that it does not open too early.
  if (!_canOpenChestBox && imgChestProgressFiller) {
    WeakRef<WinPopup> self(this);
    const float to = static_cast<float>(GameHelper::CurrentChestStars()) / AppConst::ChestStarsMax;
    DOFillAmount(imgChestProgressFiller, to, 0.25f).OnComplete([self] {
      if (WinPopup* p = self.get()) p->ShowChestLabel(GameHelper::CurrentChestStars());
    });
  }
}

// Calls itself through AnimateStar's callback until every earned star has been started, then goes
// on to the chest or the buttons. With 2 stars it runs three times: for entries 0 and 1, then for
// the way on.
void WinPopup::ShowNextStar() {
  WeakRef<WinPopup> self(this);
  if (_starsAnimated < _earnedStars) {
    Image* star = listStars[static_cast<size_t>(_starsAnimated)];
    // Counted before the animation starts: a null star calls back at once, and with the old count
    // it would pick the same entry forever.
    ++_starsAnimated;
    AnimateStar(star, [self] {
      if (WinPopup* p = self.get()) p->ShowNextStar();
    });
    return;
  }
  if (_canOpenChestBox) {
    // Takes down the blocker and leaves the full bar in view for half a second before the chest
    // opens. It runs after the fill, or directly when there is no bar.
    auto full = [self] {
      WinPopup* p = self.get();
      if (!p) return;
      ShowBlocker(false);
      p->ShowChestLabel(AppConst::ChestStarsMax);
      p->CallAfterWait([self] {
        if (WinPopup* w = self.get()) w->OpenChestBox();
      }, 0.5);
    };
    if (imgChestProgressFiller) DOFillAmount(imgChestProgressFiller, 1.f, 0.25f).OnComplete(full);
    else full();
    return;
  }
  // The wait grows with the stars. Three stars start at 0, 0.3 and 0.6 seconds, this line is
  // reached at 0.9, and the buttons follow 0.9 later, at 1.8; with no stars the wait is 0.
  CallAfterWait([self] {
    if (WinPopup* p = self.get()) p->ButtonsEntrance();
  }, static_cast<double>(_earnedStars) * 0.3);
}

// Home and continue enter together, and the video button follows once continue has settled. Each
// entrance takes 0.6 seconds, so the blocker comes down after about 1.2, or 0.6 after the last
// level, where continue is left out and its holder stays hidden.
void WinPopup::ButtonsEntrance() {
  WeakRef<WinPopup> self(this);
  auto afterAd = [] { ShowBlocker(false); };
  auto adIn = [self, afterAd] {
    if (WinPopup* p = self.get()) p->AnimateButton(p->btnAd, true, 0, afterAd);
  };
  AnimateButton(btnHome, false, -600, nullptr);
  if (_levelWon >= AppConst::LevelMax) adIn();  // after the last level: home and the video button
  else AnimateButton(btnContinue, false, 600, adIn);
}

// Drops a star from 400 units above while it fades in and makes one full turn, then lets it
// bounce. A null star passes straight on to the next step.
void WinPopup::AnimateStar(Image* star, std::function<void()> next) {
  if (!star) {
    if (next) next();
    return;
  }
  GameHelper::PlaySound("win_star_appear");
  GameObject* go = star->gameObject();
  go->SetActive(true);
  auto* rt = go->GetComponent<RectTransform>();
  // The resting place is read before the star is lifted, because the drop has to end exactly
  // there.
  const Vec2 place = rt ? rt->anchoredPosition() : Vec2{0, 0};
  if (rt) rt->SetAnchoredPosition({place.x, place.y + 400});
  go->SetLocalRotation(360);
  const Vec2 scale = go->localScale();
  Color c = star->color;
  c.a = 0;
  star->color = c;
  SkeletonClipCreator* child = nullptr;
  if (go->childCount() > 0) child = go->child(0)->GetComponent<SkeletonClipCreator>();
  Sequence s = Sequence::Create();
  s.Insert(0, DOFade(star, 1, 0.3f));
  s.Insert(0, DOScaleY(go, scale.y * 1.1f, 0.3f));
  if (rt) s.Insert(0, DOAnchorPos(rt, place, 0.3f).SetEase(Ease::OutBounce));
  s.Insert(0, DOLocalRotate(go, 0, 0.3f).SetEase(Ease::OutBounce));
  s.Insert(0.3f, DOPunchScale(go, 0.25f, 0.3f, 2, 1));
  s.Insert(0.3f, DOScaleY(go, scale.y, 0.3f));
  WeakRef<SkeletonClipCreator> clip(child);
  // Fires at the landing, not at the end of the bounce: the next star starts falling while this
  // one still punches until 0.6 seconds. The spark is held weakly and skipped if it is gone.
  s.InsertCallback(0.3f, [clip, next = std::move(next)] {
    if (SkeletonClipCreator* spark = clip.get()) spark->PlayClipSeq(0, "default", false, nullptr);
    if (next) next();
  });
  s.SetLink(go);
}

// Shows the button's holder and moves the button from 600 units below or from fromX at the side to
// its resting place. Without a button the completion runs at once, which keeps the blocker from
// staying up.
void WinPopup::AnimateButton(Button* button, bool fromBelow, float fromX, std::function<void()> completion) {
  GameObject* holder = ParentOf(button);
  if (!holder) {
    if (completion) completion();
    return;
  }
  holder->SetActive(true);
  // The video button's label takes the coins of this showing as its argument, so it is set on each
  // entrance.
  if (button == btnAd && txtAdCoinsReward)
    if (auto* t = txtAdCoinsReward->gameObject()->GetComponent<LocalizedText>()) t->SetArguments({std::to_string(_earnedCoins)});
  GameObject* go = button->gameObject();
  auto* rt = go->GetComponent<RectTransform>();
  const Vec2 place = rt ? rt->anchoredPosition() : Vec2{0, 0};
  const Vec2 scale = go->localScale();
  Sequence s = Sequence::Create();
  if (rt) {
    rt->SetAnchoredPosition(fromBelow ? Vec2{place.x, place.y - 600} : Vec2{place.x + fromX, place.y});
    s.Insert(0, fromBelow ? DOAnchorPos(rt, place, 0.3f).SetEase(Ease::OutBounce) : DOAnchorPos(rt, place, 0.3f));
  }
  s.Insert(0, DOScaleY(go, scale.y * 1.1f, 0.3f));
  s.Insert(0.3f, DOPunchScale(go, 0.25f, 0.3f, 2, 1));
  s.Insert(0.3f, DOScaleY(go, scale.y, 0.3f));
  // 0.6 seconds is when the punch and the return to normal height both end.
  s.InsertCallback(0.6f, [completion = std::move(completion)] {
    if (completion) completion();
  });
  s.SetLink(go);
}

void WinPopup::OnHome(bool home) {
  GameHelper::PlaySound("btn_tap");
  // The interstitial is shown only while the video offer is in view. After a taken video the
  // button itself is inactive, so a player who watched it gets no second ad here. A null btnAd
  // gives a null parent and ends the test before it is used.
  if (GameObject* p = ParentOf(btnAd); p && p->activeSelf() && btnAd->gameObject()->activeSelf())
    BoardServices::ShowInterstitial();
  const std::string scene = home ? "HomeScene" : GameBoardManager::kSceneName;
  WeakRef<WinPopup> self(this);
  ClosePopup([self, scene] {
    if (WinPopup* p = self.get()) p->LoadSceneHavingName(scene);
  });
}

void WinPopup::OnVideo() {
  GameHelper::PlaySound("btn_tap");
  // The load state is asked again at the tap, since it may have changed since DataInitialization
  // set the button.
  if (videoTaken_ || isClosing() || !BoardServices::RewardVideoLoaded()) return;
  WeakRef<WinPopup> self(this);
  BoardServices::ShowRewardVideo([self](bool earned) {
    WinPopup* p = self.get();
    // The result arrives later, so the popup may be gone by then. The flag is tested again because
    // two taps before the first result would otherwise pay the coins twice.
    if (!earned || !p || p->videoTaken_) return;
    p->videoTaken_ = true;
    p->btnAd->gameObject()->SetActive(false);
    if (RewardPopup* reward = RewardPopup::Get()) reward->ShowPopup(HelpType::Coin, p->_earnedCoins, nullptr);
  });
}

// Draws the reward and hands over to the chest popup, which calls back when the reward is
// collected. The win popup stays alive but hidden until then, because the callback closes it and
// loads the next scene.
void WinPopup::OpenChestBox() {
  AppDefault::RewardsData reward;
  reward.coins = kChestCoins;
  Engine& e = Engine::Get();
  reward.undo_count = e.RandomRange(1, 3);
  reward.hint_count = e.RandomRange(1, 3);
  reward.shuffle_count = e.RandomRange(1, 3);
  ChestStarsPopup* chest = ChestStarsPopup::Create();
  if (!chest) {
    log::Error("WinPopup:OpenChestBox => the chest popup cannot be built; the chest stays full for the next win");
    // ShowPopup hid the container for the full chest, so it has to be active again before the
    // buttons enter; otherwise the player would have no way on.
    if (goButtonsContainer) goButtonsContainer->SetActive(true);
    ButtonsEntrance();
    return;
  }
  WeakRef<WinPopup> self(this);
  // Copied so that the callback can choose the scene without reading the popup, which it holds
  // only weakly.
  const int levelWon = _levelWon;
  chest->OnChestStarsRewardCollect = [self, levelWon](const AppDefault::RewardsData& r) {
    log::Infof("WinPopup:OnChestStarRewardVideoCompletion => {}", r.coins);
    // The chest is emptied on collecting, not on opening, so a reward that was never collected
    // leaves it full for the next win.
    GameHelper::SetCurrentChestStars(0);
    BoardServices::ShowInterstitial();
    const std::string scene = levelWon >= AppConst::LevelMax ? "HomeScene" : GameBoardManager::kSceneName;
    if (WinPopup* p = self.get())
      p->ClosePopup([self, scene] {
        if (WinPopup* w = self.get()) w->LoadSceneHavingName(scene);
      });
  };
  // Hidden, not closed: it closes once the chest was collected.
  ForgetShowing();
  gameObject()->SetActive(false);
  if (AppPopupsManager* m = AppPopupsManager::Instance()) m->RefreshBackdrop();
  chest->ShowChestStars(reward, imgChestBox ? imgChestBox->gameObject() : nullptr, nullptr);
}

void WinPopup::ClosePopup(std::function<void()> completion) {
  WeakRef<WinPopup> self(this);
  // The popup finishes its own closing before the caller's completion runs; the completion runs
  // even when the popup is already gone.
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    if (WinPopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

void WinPopup::OnPopupClose() {
  FinishClose(CloseEnd::HideAndDestroy);
}

}  // namespace qv
