/*
 * Builds the home screen in code and runs it. Build creates the widgets and ends with
 * DataInitialization, which subscribes to app events and fills in the current values. Start then
 * hides the main buttons, plays the appear sequence and, when that ends, checks for a cover ad and
 * for landing popups. Those popups form a chain: closing one runs the check again until nothing is
 * due. Update keeps the wheel's cool-down in step with the clock, and taps all pass through
 * ButtonTapAction. Services such as the shop or leaderboard are optional callbacks, tested before
 * use.
 */
#include "meta/home_manager.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "board/board_popup_skin.h"
#include "board/board_services.h"
#include "board/game_board_manager.h"
#include "board/game_board_scene.h"
#include "board/reward_popup.h"
#include "frame/app_delegate.h"
#include "frame/app_events_listener.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/sound/sound_manager.h"
#include "frame/widgets/interaction_blocker.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/timer_text_view.h"
#include "frame/widgets/ui_skin.h"
#include "meta/all_levels_popup.h"
#include "meta/daily_bonus_manager.h"
#include "meta/daily_bonus_popup.h"
#include "meta/language_select_popup.h"
#include "meta/localize_dynamic_text.h"
#include "meta/lucky_wheel_popup.h"
#include "meta/meta_services.h"
#include "meta/meta_skin.h"
#include "meta/settings_popup.h"
#include "meta/theme_select_popup.h"
#include "platform/core/app_pause.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/device/toast.h"
#include "platform/input/input_system.h"
#include "platform/l10n/localization.h"
#include "platform/render/renderer2d.h"
#include "platform/tween/transform_tweens.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_tweens.h"
#include "state/app_const.h"
#include "state/game_helper.h"

namespace qv {

namespace {

// A UI object anchored at `anchor` of its parent, its centre `pos` away from there.
RectTransform* Anchored(RectTransform* rt, Vec2 anchor, Vec2 pos) {
  // Both anchors on one point keep the object's size independent of its parent's; just its
  // position follows the parent when the screen shape changes.
  rt->SetAnchors(anchor, anchor);
  rt->SetAnchoredPosition(pos);
  return rt;
}

// The level-list button, lowest of the bottom group: its middle above the screen's bottom and its
// height; the gap it keeps above a banner.
constexpr float kLevelsY = 200, kLevelsH = 160, kBannerGap = 12;
// 200 - 160 / 2 = 120 units above the screen's bottom. OnBannerAdDisplayStatusUpdated measures a
// banner against this edge to decide how far the group must rise.
constexpr float kLevelsButtonBottom = kLevelsY - kLevelsH / 2;

// Expects a component that exists; there is no null check.
RectTransform* RectOf(Component* c) { return c->gameObject()->GetComponent<RectTransform>(); }

// Captions under the side buttons keep a margin from the screen's edge.
constexpr Vec2 kSideCaption{210, 56};

// A round side button with its caption under it.
Button* SideButton(const std::string& name, GameObject* parent, const char* picture, Vec2 pos, const std::string& key) {
  // The holder lets a whole entry, caption included, be hidden or moved through the button's
  // parent, as UpdateRemoveAdButton and ShowUI do. With the button placed directly in the column,
  // those calls would act on the entire column.
  GameObject* holder = UiSkin::Rect(name + "Holder", parent, pos, {200, 230})->gameObject();
  Button* b = BoardPopupSkin::IconButton(name, holder, picture, {0, 20}, 170);
  // The wheel passes an empty key, because its caption shares the place with a countdown and has
  // to be kept in a member of its own.
  if (!key.empty()) {
    Label* cap = BoardPopupSkin::KeyText("txtCaption", b->gameObject(), key, {0, -100}, kSideCaption, 38, true);
    cap->color = Color::White();
  }
  return b;
}

}  // namespace

void HomeManager::RegisterScene() {
  Engine::Get().scenes().Register(kSceneName, [] { Build(); });
}

// Creates the whole widget tree under one canvas and returns the manager sitting on its root. The
// order matters at the end: the widgets must exist before DataInitialization uses them.
HomeManager* HomeManager::Build() {
  Engine& e = Engine::Get();
  e.renderer().camera().background = Color::FromRGBA(0x27476eff);
  // Compares the screen with 1080 / 1920 = 0.5625. The small margin keeps a screen of exactly that
  // shape on the narrow side despite rounding; 1536 x 2048 gives 0.75 and counts as wide.
  const bool wide = static_cast<float>(e.screenWidth()) / static_cast<float>(e.screenHeight()) > 0.5625f + 1e-4f;
  Canvas* canvas = Canvas::CreateRoot("HomeCanvas", nullptr, wide ? 1.f : 0.f, 0);
  GameObject* root = canvas->gameObject();
  auto* m = root->AddComponent<HomeManager>();

  m->imgBg = UiSkin::Picture("imgBg", root, MetaSkin::ThemeBackgroundPath(), {0, 0}, {1080, 1920});
  RectOf(m->imgBg)->Stretch();

  // Top: coins on the left, settings on the right, the chest of stars under them.
  RectTransform* top = RectTransform::Create("goTop", root);
  // Anchored to both upper corners with the pivot on the upper edge: a width delta of 0 means the
  // full width of the screen, and the 420 units hang down from the top.
  top->SetAnchors({0, 1}, {1, 1});
  top->SetPivot({0.5f, 1});
  top->SetSizeDelta({0, 420});
  m->goCoins = Anchored(UiSkin::Rect("goCoins", top->gameObject(), {0, 0}, {400, 120}), {0, 1}, {230, -95})->gameObject();
  Image* bar = UiSkin::Picture("imgCoinBar", m->goCoins, "Images/Common/coin_bar", {0, 0}, {380, 120});
  bar->preserveAspect = true;
  m->txtTotalCoins = UiSkin::Text("txtTotalCoins", m->goCoins, "0", {20, 2}, {220, 80}, 54, UiSkin::kTextLight);
  m->btnAddCoins = BoardPopupSkin::KeyButton("btnAddCoins", m->goCoins, "Images/UI/btn_primary", {170, 0}, {84, 84}, "", 54);
  UiSkin::Text("txtPlus", m->btnAddCoins->gameObject(), "+", {0, 4}, {70, 70}, 64, UiSkin::kTextLight);
  m->btnSettings = BoardPopupSkin::IconButton("btnSettings", top->gameObject(), "Images/UI/btn_settings", {0, 0}, 140);
  // The button is built at the origin and then hung on the upper right corner, so it keeps its
  // distance from the edges on any width.
  Anchored(RectOf(m->btnSettings), {1, 1}, {-100, -95});

  m->goStarChest = Anchored(UiSkin::Rect("goStarChest", top->gameObject(), {0, 0}, {620, 150}), {0.5f, 1}, {0, -265})->gameObject();
  UiSkin::Picture("imgChestBack", m->goStarChest, "Images/UI/panel_inner", {40, 0}, {560, 130});
  BoardPopupSkin::KeyText("txtChestName", m->goStarChest, "generic_star_chest", {70, 34}, {420, 50}, 38);
  UiSkin::Picture("imgChestBarBack", m->goStarChest, "Images/UI/progress_back", {70, -22}, {420, 48});
  m->imgChestStarsProgress =
      UiSkin::Picture("imgChestStarsProgress", m->goStarChest, "Images/UI/progress_fill_gold", {70, -22}, {410, 36});
  m->imgChestStarsProgress->type = ImageType::Filled;
  m->imgChestStarsProgress->fillMethod = FillMethod::Horizontal;
  m->imgChestStarsProgress->fillOrigin = FillOrigin::Left;
  // Starts empty; OnUIShowCompleted runs it up to the real value once the screen has appeared.
  m->imgChestStarsProgress->SetFillAmount(0);
  // A placeholder, overwritten in DataInitialization with the stored count and ChestStarsMax.
  m->txtChestStars = UiSkin::Text("txtChestStars", m->goStarChest, "0/15", {70, -22}, {400, 44}, 34, UiSkin::kTextLight);
  m->btnChestStars = BoardPopupSkin::IconButton("btnChestStars", m->goStarChest, "Images/UI/btn_chest", {-240, 0}, 150);

  // The logo and the current level.
  m->imgLogo = UiSkin::Picture("imgLogo", root, "Images/Common/logo", {0, 430}, {820, 282});
  m->imgLogo->preserveAspect = true;
  Label* level = UiSkin::Text("txtCurrentLevel", root, "", {0, 230}, {700, 100}, 72, UiSkin::kTextLight);
  m->txtCurrentLevel = LocalizeDynamicText::Attach(*level->gameObject(), "generic_level", {GameHelper::Level()});

  // Side columns, anchored to the screen's edges.
  RectTransform* left = RectTransform::Create("goLeft", root);
  // Tied to the middle of the left edge, and the other column to the right edge, so the columns
  // move outwards on wider screens instead of keeping their distance from the centre.
  left->SetAnchors({0, 0.5f}, {0, 0.5f});
  left->SetSizeDelta({240, 900});
  left->SetAnchoredPosition({130, 40});
  RectTransform* right = RectTransform::Create("goRight", root);
  right->SetAnchors({1, 0.5f}, {1, 0.5f});
  right->SetSizeDelta({240, 900});
  right->SetAnchoredPosition({-130, 40});
  m->btnStore = SideButton("btnStore", left->gameObject(), "Images/UI/btn_shop", {0, 150}, "generic_shop");
  m->btnTheme = SideButton("btnTheme", left->gameObject(), "Images/UI/btn_theme", {0, -110}, "generic_themes");
  m->btnRemoveAd = SideButton("btnRemoveAd", left->gameObject(), "Images/UI/btn_red", {0, -370}, "ui_home_remove_ads");
  UiSkin::Text("txtAds", m->btnRemoveAd->gameObject(), "ADS", {0, 4}, {120, 60}, 44, UiSkin::kTextLight);
  m->btnWheel = SideButton("btnWheel", right->gameObject(), "Images/UI/btn_wheel", {0, 150}, "");
  // The caption and the countdown below occupy the same spot under the wheel. UpdateWheelButton
  // shows the caption when a spin is ready and hides it while the timer runs.
  m->txtWheelCaption = BoardPopupSkin::KeyText("txtCaption", m->btnWheel->gameObject(), "ui_home_wheel", {0, -100},
                                               kSideCaption, 38, true);
  Label* timer = UiSkin::Text("timerTxtWheelSpin", m->btnWheel->gameObject(), "", {0, -100}, kSideCaption, 38,
                              UiSkin::kTextLight);
  m->timerTxtWheelSpin = timer->gameObject()->AddComponent<TimerTextView>();
  m->timerTxtWheelSpin->textPro = timer;
  m->btnLanguage = SideButton("btnLanguage", right->gameObject(), "Images/UI/btn_language", {0, -110}, "generic_language");
  m->btnLeaderboard =
      SideButton("btnLeaderboard", right->gameObject(), "Images/UI/btn_secondary", {0, -370}, "ui_home_leaderboard");
  Image* cup = UiSkin::Picture("imgCup", m->btnLeaderboard->gameObject(), "Images/Common/star_on", {0, 4}, {100, 100});
  cup->preserveAspect = true;

  // Bottom: the free-coins video, Play and the level list.
  RectTransform* bottom = RectTransform::Create("goBottom", root);
  bottom->SetAnchors({0, 0}, {1, 0});
  // With the pivot on its lower edge the strip rests on the screen's bottom, and an anchored y of
  // 0 is its normal place.
  bottom->SetPivot({0.5f, 0});
  bottom->SetSizeDelta({0, 760});
  // Kept so that a banner can lift all the bottom buttons together.
  m->goBottom_ = bottom;
  m->btnRewardVideoAd = BoardPopupSkin::KeyButton("btnRewardVideoAd", bottom->gameObject(), "Images/UI/btn_video",
                                                  {0, 0}, {360, 130}, "", 50);
  Anchored(RectOf(m->btnRewardVideoAd), {0.5f, 0}, {0, 640});
  // The amount and its coin right of the icon the button's picture draws.
  const Vec2 room = BoardPopupSkin::VideoButtonRoom(m->btnRewardVideoAd);
  // The text box ends at room.x - 38 + 65 = room.x + 27 and the coin begins at room.x + 60 - 28 =
  // room.x + 32. The right alignment keeps the amount 5 units from the coin whatever its length.
  m->txtRewardAdCoins = UiSkin::Text("txtRewardAdCoins", m->btnRewardVideoAd->gameObject(), "+100",
                                     {room.x - 38, 6}, {130, 70}, 50, UiSkin::kTextLight, TextAnchor::MiddleRight);
  UiSkin::Picture("imgCoin", m->btnRewardVideoAd->gameObject(), "Images/Common/coin", {room.x + 60, 6}, {56, 56})
      ->preserveAspect = true;
  // Hidden until CheckForRewardVideoAdButton finds a video loaded.
  m->btnRewardVideoAd->gameObject()->SetActive(false);
  m->btnPlay = BoardPopupSkin::KeyButton("btnPlay", bottom->gameObject(), "Images/UI/btn_play", {0, 0}, {620, 208},
                                         "generic_btn_play", 96);
  Anchored(RectOf(m->btnPlay), {0.5f, 0}, {0, 420});
  m->btnAllLevels = BoardPopupSkin::KeyButton("btnAllLevels", bottom->gameObject(), "Images/UI/btn_secondary", {0, 0},
                                              {480, kLevelsH}, "generic_levels", 60);
  Anchored(RectOf(m->btnAllLevels), {0.5f, 0}, {0, kLevelsY});

  // Comes last, because it uses several of the widgets above without a null check.
  m->DataInitialization();
  return m;
}

// ---- Initialisation ---------------------------------------------------------------------------

void HomeManager::DataInitialization() {
  // Marks the home screen now in charge. CheckForPopups compares itself with it, and OnDestroy
  // clears it.
  current_ = this;
  Engine::Get().input().SetMultiTouchEnabled(false);
  AppPopupsManager& popups = AppPopupsManager::Ensure();
  popups.UseSceneCamera(false);
  if (popups.interactionBlocker) popups.interactionBlocker->ToggleVisibility(true, true);

  AppEventsListener::eventTotalCoinsUpdated.AddListener(this, [this](uint64_t, uint64_t) {
    UpdateTotalCoinsLable(txtTotalCoins, true);
  });
  AppEventsListener::eventThemeUpdated.AddListener(this, [this] { UpdateGameBg(); });
  AppEventsListener::eventRemoveAdsPurchased.AddListener(this, [this] { UpdateRemoveAdButton(); });
  AppEventsListener::eventBannerAdDisplayStatusUpdate.AddListener(this, [this] { OnBannerAdDisplayStatusUpdated(); });
  if (const auto& listen = BoardServices::Get().listenInAppSuccessful) listen();

  GameHelper::CurrentSceneId = SceneId::SceneIdHome;
  // The events above report later changes alone, so the background, the wheel and the banner
  // offset are brought up to date once by hand.
  UpdateGameBg();
  UpdateWheelButton();
  OnBannerAdDisplayStatusUpdated();

  // The buttons that LoadDefaultUI hides and ShowUI brings back in three steps: wheel, store and
  // settings first, then the level list, then Play.
  _allBtns = {btnPlay, btnSettings, btnAllLevels, btnWheel, btnStore};
  goCoins->SetActive(false);
  goStarChest->SetActive(false);
  // Fully transparent now; the appear sequence fades it in from here.
  imgLogo->color.a = 0;
  UpdateRemoveAdButton();

  UpdateTotalCoinsLable(txtTotalCoins, false);
  txtChestStars->SetText(std::to_string(GameHelper::CurrentChestStars()) + "/" + std::to_string(ChestStarsMax));
  // UpdateWheelButton above may already have started the countdown, and clearing the text then
  // would blank it.
  if (timerTxtWheelSpin && !timerTxtWheelSpin->running()) timerTxtWheelSpin->SetText("");
  txtRewardAdCoins->SetText("+" + std::to_string(CoinsRewardVideoHome));

  // One handler serves all the buttons and tells them apart by pointer. The pointer is captured by
  // value, since the loop variable ends with each pass.
  for (Button* b : {btnPlay, btnSettings, btnAllLevels, btnAddCoins, btnWheel, btnStore, btnRemoveAd, btnRewardVideoAd,
                    btnLanguage, btnTheme, btnLeaderboard, btnChestStars})
    if (b) b->AddListener([this, b] { ButtonTapAction(b); });
}

void HomeManager::UpdateGameBg() {
  bgPath_ = MetaSkin::ThemeBackgroundPath();
  if (imgBg) UiSkin::SetPicture(imgBg, bgPath_);
}

void HomeManager::UpdateRemoveAdButton() {
  // Acts on the holder, so the caption goes together with the button.
  if (btnRemoveAd) btnRemoveAd->gameObject()->parent()->SetActive(!GameHelper::IsRemoveAdsPurchased());
}

// The bottom buttons step up out of a banner along the screen's bottom (on phones it is taller
// than the room under the level-list button).
void HomeManager::OnBannerAdDisplayStatusUpdated() {
  if (!goBottom_) return;
  const Engine& e = Engine::Get();
  const float w = static_cast<float>(e.screenWidth()), h = static_cast<float>(e.screenHeight());
  const Canvas* canvas = gameObject()->GetComponent<Canvas>();
  // Turns screen pixels into canvas units. A missing canvas or a factor that is not positive
  // counts as 1, which avoids a division by zero.
  const float scale = canvas && canvas->scaleFactor() > 0 ? canvas->scaleFactor() : 1;
  const float banner = BoardServices::BannerVisible() ? GameBoardScene::BannerRoomPx(w, h) / scale : 0;
  // Rises by as much as the buttons need and no more. A banner of 150 units gives 150 + 12 - 120 =
  // 42; without one, 12 - 120 is negative and the group stays at 0.
  goBottom_->SetAnchoredPosition({0, std::max(0.f, banner + kBannerGap - kLevelsButtonBottom)});
}

void HomeManager::Start() {
  // Must run ahead of ShowUI: it hides the buttons that the sequence reveals, and it sets the flag
  // that OnUIShowCompleted reads.
  LoadDefaultUI();
  ShowUI([this] { OnUIShowCompleted(); });
}

// The wheel's count-down follows the wall clock: back from the background, or with the clock moved,
// it is set again; push registration is asked for again with the focus.
void HomeManager::Update(float /*dt*/) {
  const bool paused = AppPause::paused();
  // True for the single frame in which the app comes out of a pause, so registration is requested
  // once per return.
  if (wasPaused_ && !paused)
    if (const auto& push = MetaServices::Get().registerForPushNotifications) push();
  wasPaused_ = paused;
  // With a spin ready there is no countdown to correct.
  if (_canSpinWheelByAd || !timerTxtWheelSpin) return;
  const int64_t remaining = WheelVideoSpinRemaining();
  const int64_t shown = timerTxtWheelSpin->secondsLeft();
  // A gap of up to two seconds between clock and label is tolerated, so ordinary ticking does not
  // restart the timer. After 30 seconds in the background the label may still read 600 while 570
  // remain; the gap of 30 exceeds 2 and the timer is set again.
  if (remaining <= 0 || (remaining <= kWheelVideoCooldown && std::llabs(remaining - shown) > 2)) UpdateWheelButton();
}

void HomeManager::LoadDefaultUI() {
  for (Button* b : _allBtns) b->gameObject()->SetActive(false);
  if (txtCurrentLevel) txtCurrentLevel->UpdateValue(static_cast<int64_t>(GameHelper::Level()), 0);
  // The banner goes through the first of the two services that is present, never through both.
  if (const auto& banner = MetaServices::Get().showBannerAd) banner();
  else if (const auto& check = BoardServices::Get().checkForBannerAd) check();

  // The flag is read here, copied below and set at the end of the method. It is still false on the
  // first home screen after a launch, which is what makes the landing steps run once.
  if (!GameHelper::UserBeenWelcomed) OnAppLaunchLanding();
  if (GameHelper::IsAppFreshInstalled()) GameHelper::SetIsAppFreshInstalled(false);
  // Keeps the value from before this visit: false on the first landing, true on a return to home.
  // The ad and popup checks later depend on that difference, and by then the global flag is
  // already true.
  _isUserWelcomed = GameHelper::UserBeenWelcomed;
  CheckForRewardVideoAdButton();
  GameHelper::UserBeenWelcomed = true;
}

void HomeManager::OnAppLaunchLanding() {
  const MetaServices& s = MetaServices::Get();
  // Cleared after use, so a later call in the same session does not schedule the notifications
  // again.
  if (GameHelper::ScheduleForegroundLocalNotifForThisSession) {
    if (s.scheduleForegroundNotifications) s.scheduleForegroundNotifications();
    GameHelper::ScheduleForegroundLocalNotifForThisSession = false;
  }
  if (s.processPendingNotifications) s.processPendingNotifications();
  // The bonus flag is read when the callback runs, not now, since other popups may keep it
  // waiting.
  AppPopupsManager::Ensure().ShowPopupWhenNoPopupVisible([] {
    if (GameHelper::ArrearBonus) MetaServices::ShowArrearBonus("Arrear Bonus");
  });
}

void HomeManager::CheckForRewardVideoAdButton() {
  // Asks again every half second until a video is loaded, then stops for good. The button appears
  // from level 6; at level 5 or below it stays hidden although a video is there.
  if (BoardServices::RewardVideoLoaded()) {
    if (btnRewardVideoAd) btnRewardVideoAd->gameObject()->SetActive(GameHelper::Level() > 5);
    return;
  }
  CallAfterWait([this] { CheckForRewardVideoAdButton(); }, 0.5);
}

// ---- Appear animation -------------------------------------------------------------------------

void HomeManager::ShowUI(std::function<void()> completion) {
  const float d = kUnit;
  // Brings the layout up to date before positions are read from it.
  Canvas::ForceUpdateCanvases();
  // Laid-out positions, taken while every element is in place.
  GameObject* coins = goCoins;
  GameObject* chest = goStarChest;
  GameObject* wheel = btnWheel->gameObject()->parent();
  GameObject* store = btnStore->gameObject()->parent();
  GameObject* settings = btnSettings->gameObject();
  GameObject* levels = btnAllLevels->gameObject();
  GameObject* play = btnPlay->gameObject();
  // DataInitialization left these two inactive. They are switched on just long enough to be laid
  // out and measured, then hidden again until the sequence starts.
  for (GameObject* go : {coins, chest}) go->SetActive(true);
  Canvas::ForceUpdateCanvases();
  // These are the resting places the tweens return to. They have to be read before the sequence's
  // callbacks push the elements off the screen.
  const Vec3 pCoins = coins->localPosition(), pChest = chest->localPosition(), pWheel = wheel->localPosition(),
             pStore = store->localPosition(), pSettings = settings->localPosition(), pLevels = levels->localPosition(),
             pPlay = play->localPosition();
  for (GameObject* go : {coins, chest}) go->SetActive(false);
  const RectTransform* playParent = play->parent()->GetComponent<RectTransform>();
  const float parentH = playParent ? playParent->sizeDelta().y : 760.f;
  // For the 760-unit strip this is 380 + 200 = 580. The level list and Play start that far below
  // their parent's origin, which is the screen's bottom edge, and so come in from out of view.
  const float B = parentH / 2 + 200;

  appear_ = Sequence::Create();
  // Moves the first group to its starting places outside the screen: coins, chest and settings
  // above, wheel and store to the sides. The tweens inserted after it at time 0 bring them back to
  // the measured positions.
  appear_.InsertCallback(0, [=, this] {
    for (GameObject* go : {coins, chest}) go->SetActive(true);
    for (Button* b : {btnWheel, btnStore, btnSettings}) b->gameObject()->SetActive(true);
    coins->SetLocalPosition({pCoins.x, 300, pCoins.z});
    chest->SetLocalPosition({pChest.x, 300, pChest.z});
    wheel->SetLocalPosition({600, pWheel.y, pWheel.z});
    store->SetLocalPosition({-600, pStore.y, pStore.z});
    settings->SetLocalPosition({pSettings.x, 300, pSettings.z});
    if (auto* img = btnSettings->gameObject()->GetComponent<Image>()) img->color.a = 0;
    GameHelper::PlaySound("home_scene_appear");
  });
  appear_.Insert(0, DOLocalMove(coins, pCoins, 0.125f).SetEase(Ease::OutBounce));
  appear_.Insert(0, DOLocalMove(chest, pChest, 0.25f).SetEase(Ease::OutBounce));
  appear_.Insert(0, DOLocalMove(wheel, pWheel, 0.25f).SetEase(Ease::OutBounce));
  appear_.Insert(0, DOLocalMove(store, pStore, 0.25f).SetEase(Ease::OutBounce));
  if (auto* img = btnSettings->gameObject()->GetComponent<Image>()) appear_.Insert(0, DOFade(img, 1, 0.25f));
  appear_.Insert(0, DOLocalMove(settings, pSettings, d).SetEase(Ease::OutElastic));
  // Second step, one unit in: the level list waits below the screen and the logo is scaled to
  // nothing, ready for the tweens that follow.
  appear_.InsertCallback(d, [=, this] {
    btnAllLevels->gameObject()->SetActive(true);
    levels->SetLocalPosition({pLevels.x, -B, pLevels.z});
    imgLogo->gameObject()->SetLocalScale(0);
  });
  appear_.Insert(d, DOFade(imgLogo, 1, d));
  appear_.Insert(d, DOScale(imgLogo->gameObject(), 1, d).SetEase(Ease::OutBounce));
  appear_.Insert(d, DOLocalMove(levels, pLevels, d).SetEase(Ease::OutBack));
  // Third step: Play comes up last and alone.
  appear_.InsertCallback(2 * d, [=, this] {
    btnPlay->gameObject()->SetActive(true);
    play->SetLocalPosition({pPlay.x, -B, pPlay.z});
  });
  appear_.Insert(2 * d, DOLocalMove(play, pPlay, d).SetEase(Ease::OutQuart));
  // Reached at three units, when the last tween ends. The completion starts the ad and popup
  // checks, while the idle logo motion waits five more seconds.
  appear_.InsertCallback(3 * d, [this, completion = std::move(completion)] {
    appearFinished_ = true;
    if (completion) completion();
    CallAfterWait([this] { StartLoopingLogo(); }, 5.0);
  });
  // Ties the sequence to this object's life, because its callbacks use the manager and its widgets
  // directly.
  appear_.SetLink(TweenTarget(gameObject()));
}

void HomeManager::StartLoopingLogo() {
  const float d = kUnit;
  GameObject* play = btnPlay->gameObject();
  _loopingLogo = Sequence::Create();
  // Sets the shortest length of a pass at five seconds, so the logo, whose tween lasts three,
  // rests before the motion turns back.
  _loopingLogo.AppendInterval(5.0f);
  _loopingLogo.Insert(0, DOScale(imgLogo->gameObject(), 1.1f, 3.0f).SetEase(Ease::OutBounce));
  _loopingLogo.Insert(0, DOScaleY(play, 1.1f, d));
  _loopingLogo.Insert(0, DOPunchScale(play, 0.1f, d, 2, 1));
  _loopingLogo.Insert(d, DOScaleY(play, 1.0f, d));
  // Repeats without end and runs each second pass backwards, so the logo shrinks back smoothly
  // instead of jumping to its first size. OnDestroy kills it.
  _loopingLogo.SetLoops(-1, LoopType::Yoyo);
  _loopingLogo.SetLink(TweenTarget(gameObject()));
}

void HomeManager::OnUIShowCompleted() {
  // Copied for the delayed calls, so both work with the value of this visit.
  const bool welcomed = _isUserWelcomed;
  CallAfterWait([this, welcomed] { CheckForCoverAd(welcomed); }, 0.25);
  // Runs a quarter of a second after the cover ad check, so a cover ad that is ready gets its turn
  // ahead of the popups. The blocker is released after the popup check has been made.
  CallAfterWait([this, welcomed] {
    CheckForPopups(welcomed);
    MetaSkin::ShowBlocker(false);
  }, 0.5);
  // Cast to float first, since an integer division would give 0 for every unfinished chest. With a
  // maximum of 15, six stars fill 0.4 of the bar.
  const float fill = static_cast<float>(GameHelper::CurrentChestStars()) / static_cast<float>(ChestStarsMax);
  DOFillAmount(imgChestStarsProgress, fill, 0.25f).OnComplete([] {
    // Music that is already playing is left alone; without a sound manager the request is made
    // anyway.
    SoundManager* sm = SoundManager::Instance();
    if (!sm || !sm->IsMusicPlaying()) GameHelper::PlayBgMusic();
  });
}

// ---- Landing popups and cover ad --------------------------------------------------------------

void HomeManager::CheckForPopups(bool isBackToHome) {
  // Reached from timers and from closing popups, when another home screen may have taken over; a
  // screen no longer in charge opens nothing.
  if (current_ != this || destroyed()) return;
  WeakRef<HomeManager> self(this);
  // At most one branch is taken per call, in this order: the login reward, the daily bonus, then
  // the wheel. The first two call this method again when they close, so the next one due follows
  // without overlapping.
  if (GameHelper::LoggedAsFb() && !GameHelper::FacebookLoginRewardCollectedStatus()) {
    AppPopupsManager::Ensure().ShowPopupWhenNoPopupVisible([self, isBackToHome] {
      // Checked again, because the callback may have waited behind another popup while the reward
      // was collected or the screen went away.
      if (!self.get() || GameHelper::FacebookLoginRewardCollectedStatus()) return;
      RewardPopup* reward = RewardPopup::Get();
      if (!reward) return;
      // Marked collected in the moment the coins are credited, so a kill meanwhile offers it again.
      reward->OnRewardCredited = [] { GameHelper::SetFacebookLoginRewardCollectedStatus(true); };
      reward->OnCloseAction = [self, isBackToHome] {
        if (HomeManager* m = self.get()) m->CheckForPopups(isBackToHome);
      };
      reward->ShowPopup(HelpType::Coin, CoinsRewardFbLogin, nullptr);
    });
  } else if (CanShowDailyBonusPopup()) {
    AppPopupsManager::Ensure().ShowPopupWhenNoPopupVisible([self, isBackToHome] {
      if (!self.get()) return;
      OpenDailyBonusPopup([self, isBackToHome] {
        if (HomeManager* m = self.get()) m->CheckForPopups(isBackToHome);
      });
    });
  } else if (isBackToHome && _canSpinWheelByAd && BoardServices::RewardVideoLoaded()) {
    // Offered on a return to home alone, with a spin available and a video loaded. It ends the
    // chain, as closing the wheel does not lead back here.
    LuckyWheelButtonTapAction();
  }
}

void HomeManager::CheckForCoverAd(bool isBackToHome) {
  const AppDefault::AdsConfig* ads = GameHelper::AdsConfigData ? &*GameHelper::AdsConfigData : nullptr;
  // No cover ad on a return to home, without a configuration or when the configuration turns it
  // off; in these cases no polling starts either.
  if (isBackToHome || !ads || !ads->open.allow_ads_cover) return;
  if (!MetaServices::OpenAdLoaded()) {
    // The ad may still be loading, so the question is put again every half second until it is
    // there.
    CallAfterWait([this, isBackToHome] { CheckForCoverAd(isBackToHome); }, 0.5);
    return;
  }
  if (_coverAdShown) return;
  const int64_t session = GameHelper::SessionCount();
  const int64_t gap = ads->open.cover_ads_gap_session;
  // With a start of 3 and a gap of 2 the ad comes in sessions 4, 6, 8 and so on: session 3 is late
  // enough, but 3 % 2 is 1. The test for a positive gap must stand before the remainder, which is
  // undefined for 0.
  if (session >= ads->open.cover_ads_start_session && gap > 0 && session % gap == 0) {
    if (const auto& show = MetaServices::Get().showOpenAd) show();
    _coverAdShown = true;
  }
}

// ---- Wheel ------------------------------------------------------------------------------------

int64_t HomeManager::WheelVideoSpinRemaining() {
  // Despite its name, the stored value is used as a point in time on the same clock as TimeStamp,
  // not as an elapsed span.
  const int64_t now = GameHelper::TimeStamp();
  // A stored time after now (a clock set back, a damaged value) waits one cool-down from now.
  const int64_t last = std::clamp<int64_t>(GameHelper::SecondsSinceWheelSpinByAd(), 0, now);
  // Zero or less means a spin is ready. A spin 100 seconds ago leaves the cool-down less 100; a
  // stored 0 lies so far back on a wall clock that the result is negative.
  return last + kWheelVideoCooldown - now;
}

void HomeManager::UpdateWheelButton() {
  // The state is worked out afresh from the clock on each call, so the method can be called at any
  // time and as often as needed.
  const int64_t remaining = WheelVideoSpinRemaining();
  if (remaining <= 0) {
    _canSpinWheelByAd = true;
    if (timerTxtWheelSpin) {
      timerTxtWheelSpin->StopTimer();
      timerTxtWheelSpin->SetText("");
    }
    if (txtWheelCaption) txtWheelCaption->gameObject()->SetActive(true);
    return;
  }
  _canSpinWheelByAd = false;
  const int64_t wait = std::min(remaining, kWheelVideoCooldown);
  if (txtWheelCaption) txtWheelCaption->gameObject()->SetActive(false);
  if (timerTxtWheelSpin) {
    WeakRef<HomeManager> self(this);
    // When the timer runs out this method decides again by the clock: it either frees the wheel or
    // starts a timer for what is left.
    timerTxtWheelSpin->StartTimer(wait, 0, [self](int) {
      if (HomeManager* m = self.get()) m->UpdateWheelButton();
    }, false, "");
  }
}

void HomeManager::LuckyWheelButtonTapAction() {
  WeakRef<HomeManager> self(this);
  AppPopupsManager::Ensure().ShowPopupWhenNoPopupVisible([self] {
    HomeManager* m = self.get();
    if (!m) return;
    // The wait for other popups may have lasted past the end of the cool-down, so the state is
    // refreshed before it is handed to the wheel popup.
    m->UpdateWheelButton();
    LuckyWheelPopup* wheel = LuckyWheelPopup::Create();
    if (!wheel) return;
    // A spin inside the popup may have started a new cool-down; the button picks it up as soon as
    // the popup closes.
    wheel->OnCloseAction = [self] {
      if (HomeManager* h = self.get()) h->UpdateWheelButton();
    };
    wheel->ShowPopup(m->_canSpinWheelByAd, nullptr);
  });
}

// ---- Buttons ----------------------------------------------------------------------------------

void HomeManager::OpenDailyBonusPopup(std::function<void()> closeAction) {
  // Has to happen before the popup is shown, because its ShowPopup reads the day data and picks
  // the active day from it.
  if (DailyBonusManager::CanResetDailyBonusData()) DailyBonusManager::ResetData();
  DailyBonusPopup* popup = DailyBonusPopup::Create();
  if (!popup) {
    // The caller's next step still runs when the popup cannot be made; CheckForPopups relies on it
    // to carry on its chain.
    if (closeAction) closeAction();
    return;
  }
  popup->OnCloseAction = std::move(closeAction);
  popup->ShowPopup(nullptr);
}

void HomeManager::OpenThemePopup() {
  if (ThemeSelectPopup* p = ThemeSelectPopup::Create()) p->ShowPopup(nullptr);
}

void HomeManager::ButtonTapAction(Button* button) {
  if (!button) return;
  GameHelper::PlaySound("btn_tap");
  const BoardServices& s = BoardServices::Get();
  if (button == btnPlay) {
    // Play asks for the current level, so a choice left over from the level list is dropped before
    // the board scene loads.
    GameHelper::IsLevelSelectedManually = false;
    LoadSceneHavingName(GameBoardManager::kSceneName);
  } else if (button == btnSettings) {
    if (SettingsPopup* p = SettingsPopup::Create()) p->ShowPopup(nullptr);
  } else if (button == btnAllLevels) {
    if (AllLevelsPopup* p = AllLevelsPopup::Create()) p->ShowPopup(nullptr);
  } else if (button == btnLanguage) {
    if (LanguageSelectPopup* p = LanguageSelectPopup::Create()) p->ShowPopup(nullptr);
  } else if (button == btnTheme) {
    OpenThemePopup();
  } else if (button == btnAddCoins || button == btnStore) {
    if (s.showShopPage) s.showShopPage();
    else MetaSkin::ShowNotAvailable();
  } else if (button == btnWheel) {
    LuckyWheelButtonTapAction();
  } else if (button == btnRemoveAd) {
    if (s.chooseRemoveAdsPack) s.chooseRemoveAdsPack();
    else MetaSkin::ShowNotAvailable();
  } else if (button == btnLeaderboard) {
    GameHelper::CanShowAppBgFgSwitchAd = false;
    if (const auto& show = MetaServices::Get().showLeaderboard) show();
    else MetaSkin::ShowNotAvailable();
  } else if (button == btnRewardVideoAd) {
    // Set on the tap and cleared in the callback whatever the outcome, so a second tap in between
    // does nothing.
    if (rewardVideoBusy_) return;  // one video per tap
    rewardVideoBusy_ = true;
    WeakRef<HomeManager> self(this);
    BoardServices::ShowRewardVideo([self](bool earned) {
      HomeManager* m = self.get();
      if (!m) return;
      m->rewardVideoBusy_ = false;
      if (!earned) {
        Toast::Show(Localization::Get().GetText("toast_ad_not_available"));
        return;
      }
      if (RewardPopup* reward = RewardPopup::Get()) reward->ShowPopup(HelpType::Coin, CoinsRewardVideoHome, nullptr);
    });
  }
}

void HomeManager::OnDestroy() {
  // A newer home screen may already have registered itself, and its entry must not be wiped by the
  // old one going away.
  if (current_ == this) current_ = nullptr;
  // Several delayed calls, among them the polling for videos and ads, capture this without a
  // WeakRef, so they have to be stopped before the object goes.
  StopAllRoutines();
  _loopingLogo.Kill();
  appear_.Kill();
  AppManager::OnDestroy();
}

}  // namespace qv
