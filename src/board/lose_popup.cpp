/*
 * Builds the popup shown when an attempt is lost and runs its two stages, a revive offer and a
 * failure panel that share one view. Showing it wires the buttons on first use, resets the
 * per-showing flags and picks the stage. From the offer, coins or a video close the popup and
 * revive the current board, while giving up swaps in the failure panel and records the failure.
 * Retry and home close the popup first and then load a scene. Animations and videos finish later,
 * so their callbacks hold a weak reference and check it before touching the popup.
 */
#include "board/lose_popup.h"

#include "board/board_popup_skin.h"
#include "board/board_services.h"
#include "board/game_board_manager.h"
#include "board/game_level_manager.h"
#include "frame/app_delegate.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/loader_view.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/ui_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/device/toast.h"
#include "platform/l10n/localization.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "state/app_const.h"
#include "state/game_helper.h"

namespace qv {

namespace {

constexpr float kPanelW = 900, kPanelH = 1000;

// Both stages get the same frame, so they sit exactly over each other and swapping them needs no
// layout work. The caller decides which one is active.
GameObject* Panel(GameObject* view, const std::string& name, const std::string& titleKey, const std::string& bodyKey,
                  const char* ribbon) {
  Image* panel = UiSkin::Picture(name, view, "Images/UI/panel", {0, 0}, {kPanelW, kPanelH});
  GameObject* go = panel->gameObject();
  BoardPopupSkin::Ribbon(go, ribbon, kPanelH, titleKey);
  Label* body = BoardPopupSkin::KeyText("txtBody", go, bodyKey, {0, 220}, {740, 200}, 52);
  body->SetWrap(true);
  return go;
}

GameObject* BuildLose(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(LosePopup::kTemplateName, parent)->gameObject();
  auto* popup = root->AddComponent<LosePopup>();
  GameObject* view = UiSkin::Rect("goPopupView", root, {0, 0}, {kPanelW, kPanelH})->gameObject();
  popup->goPopupView = view;
  popup->allowPopupScaling = true;

  // The revive offer.
  popup->goOutOfBox = Panel(view, "goOutOfBox", "popup_lose_title", "popup_lose_body", "Images/UI/ribbon_red");
  popup->btnContinueWithCoin = BoardPopupSkin::KeyButton("btnContinueWithCoin", popup->goOutOfBox,
                                                         "Images/UI/btn_primary", {0, 10}, {560, 165},
                                                         "generic_btn_continue", 60);
  // Takes the button's last child as its caption, so this has to run before the coin and price are
  // added to the same button; afterwards the last child would be one of those. The shift to x -70
  // leaves the right side free for the coin at 120 and the price at 205.
  if (auto* caption = popup->btnContinueWithCoin->gameObject()->child(popup->btnContinueWithCoin->gameObject()->childCount() - 1)
                          ->GetComponent<RectTransform>())
    caption->SetAnchoredPosition({-70, 6});
  Image* coin = UiSkin::Picture("imgCoin", popup->btnContinueWithCoin->gameObject(), "Images/Common/coin", {120, 6}, {70, 70});
  coin->preserveAspect = true;
  // The text set here is only a filler; ShowPopup overwrites it with the price from AppConst.
  popup->txtCoinsToRevive = UiSkin::Text("txtCoinsToRevive", popup->btnContinueWithCoin->gameObject(), "300", {205, 6},
                                         {120, 80}, 52, UiSkin::kTextLight);
  popup->btnContinueAd = BoardPopupSkin::KeyButton("btnContinueAd", popup->goOutOfBox, "Images/UI/btn_video",
                                                   {0, -170}, {560, 150}, "generic_btn_continue", 56);
  BoardPopupSkin::PlaceVideoCaption(popup->btnContinueAd, 6, 100);  // right of the icon its picture draws
  popup->btnCloseOutOfBox = BoardPopupSkin::KeyButton("btnCloseOutOfBox", popup->goOutOfBox, "Images/UI/btn_red",
                                                      {0, -330}, {400, 120}, "popup_lose_give_up", 50);

  // The failure panel.
  popup->goLevelFail =
      Panel(view, "goLevelFail", "popup_lose_failed_title", "popup_lose_failed_body", "Images/UI/ribbon_red");
  Image* star = UiSkin::Picture("imgStar", popup->goLevelFail, "Images/Common/star_off", {0, 40}, {220, 220});
  star->preserveAspect = true;
  popup->btnRestart = BoardPopupSkin::KeyButton("btnRestart", popup->goLevelFail, "Images/UI/btn_primary",
                                                {0, -170}, {520, 165}, "generic_btn_retry", 64);
  popup->btnHome = BoardPopupSkin::KeyButton("btnHome", popup->goLevelFail, "Images/UI/btn_secondary", {0, -340},
                                             {520, 150}, "generic_btn_home", 60);
  // The template starts on the offer; ShowPopup sets both panels again at every showing.
  popup->goLevelFail->SetActive(false);
  return root;
}

}  // namespace

// Hands over the builder function itself, not a finished popup.
void LosePopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, BuildLose); }

LosePopup* LosePopup::Get() { return AppPopupsManager::Ensure().GetPopup<LosePopup>(kTemplateName); }

int LosePopup::popupId() const { return AppPopupsManager::PopupIdLose; }

// Can be called again on the same popup: listeners are added only the first time, as a second
// round would make one tap run its action twice, while the flags and panels are reset each time.
void LosePopup::ShowPopup(bool reviveDone, std::function<void()> completion) {
  if (!wired_) {
    wired_ = true;
    // Paying and leaving run once per showing; a second tap (or one during the close) does nothing.
    AddOnceListener(btnContinueWithCoin, [this] { ReviveWithCoins(); });
    AddOnceListener(btnContinueAd, [this] { ReviveWithVideo(); });
    AddOnceListener(btnHome, [this] { Leave(true); });
    AddOnceListener(btnRestart, [this] { Leave(false); });
    if (btnCloseOutOfBox) btnCloseOutOfBox->AddListener([this] { GiveUp(); });
  }
  _isReviveAlreadyDone = reviveDone;
  failureRecorded_ = false;
  gaveUp_ = false;
  if (goOutOfBox) {
    goOutOfBox->SetActive(!reviveDone);
    // GiveUp animates these panels, so the scale is put back to 1 before they are shown again.
    goOutOfBox->SetLocalScale(1);
  }
  if (goLevelFail) {
    goLevelFail->SetActive(reviveDone);
    goLevelFail->SetLocalScale(1);
  }
  // With the revive already used there is no offer to decline, so the failure counts at once.
  // Otherwise it waits until GiveUp has brought in the failure panel.
  if (reviveDone) RecordFailure();
  if (txtCoinsToRevive) txtCoinsToRevive->SetText(std::to_string(AppConst::CoinsForRevive));
  GameHelper::PlaySound("popup_appear_lose");
  WeakRef<LosePopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    LosePopup* p = self.get();
    if (!p) return;
    p->RecordShowing();
    // Checked once the popup is open, and again in ReviveWithVideo, because a loaded video can be
    // gone by the time of the tap.
    if (p->btnContinueAd) p->btnContinueAd->SetInteractable(BoardServices::RewardVideoLoaded());
    if (GameBoardManager* board = GameBoardManager::Current()) board->ToggleInteractionBlocker(false, true);
    if (completion) completion();
  });
}

void LosePopup::ReviveWithCoins() {
  GameHelper::PlaySound("btn_tap");
  // A balance equal to the price is enough. The cast keeps the comparison between unsigned values.
  if (GameHelper::TotalCoins() < static_cast<uint64_t>(AppConst::CoinsForRevive)) {
    // Not enough coins: the shop, and the popup stays with its buttons.
    if (const auto& shop = BoardServices::Get().showShopPage) shop();
    else log::Info("LosePopup:ReviveWithCoins => not enough coins; the shop is not available");
    // Releases the once-only latch, so the player can try again after getting coins.
    EndAction();
    if (btnContinueAd) btnContinueAd->SetInteractable(BoardServices::RewardVideoLoaded());
    return;
  }
  // The coins are taken before the close starts, the board revives only after it ends. The
  // completion looks the board up at that moment and does nothing if there is none.
  GameHelper::UpdateTotalCoinsBy(-AppConst::CoinsForRevive);
  ClosePopup([] {
    if (GameBoardManager* board = GameBoardManager::Current()) board->Revive();
  });
}

void LosePopup::ReviveWithVideo() {
  GameHelper::PlaySound("btn_tap");
  // The video went away since the popup opened (offline): say so rather than do nothing.
  if (!BoardServices::RewardVideoLoaded()) {
    Toast::Show(Localization::Get().GetText("toast_ad_not_available"));
    EndAction();
    if (btnContinueAd) btnContinueAd->SetInteractable(false);
    return;
  }
  WeakRef<LosePopup> self(this);
  BoardServices::ShowRewardVideo([self](bool earned) {
    LosePopup* p = self.get();
    if (!p) return;
    // A video ended without the reward costs nothing: the buttons work again, and the video button
    // follows whether another video is loaded.
    if (!earned) {
      p->EndAction();
      if (p->btnContinueAd) p->btnContinueAd->SetInteractable(BoardServices::RewardVideoLoaded());
      return;
    }
    p->ClosePopup([] {
      if (GameBoardManager* board = GameBoardManager::Current()) board->Revive();
    });
  });
}

void LosePopup::GiveUp() {
  GameHelper::PlaySound("btn_tap");
  // This button has a plain listener, so the method guards itself: gaveUp_ stops a second tap
  // while the panels are being swapped, and isClosing() stops one during a revive's close.
  if (gaveUp_ || isClosing() || !goOutOfBox || !goLevelFail) return;
  gaveUp_ = true;
  WeakRef<LosePopup> self(this);
  // The steps are nested because each must wait for the last: the offer closes, the failure panel
  // opens, the failure is recorded, and only then may an ad interrupt.
  AnimatePopupClose(goOutOfBox, [self] {
    LosePopup* p = self.get();
    if (!p) return;
    p->goLevelFail->SetActive(true);
    AnimatePopupShow(p->goLevelFail, [self] {
      LosePopup* q = self.get();
      if (!q) return;
      q->RecordFailure();
      if (!BoardServices::InterstitialReady()) return;
      if (LoaderView* loader = LoaderView::Instance()) {
        loader->StartLoader(LoaderView::LoaderTypeSkip, Localization::Get().GetText("loader_ad_break"));
        // The wait lets the loader be seen before the ad. This callback captures nothing from the
        // popup, so it still runs, and stops the loader, if the popup has gone by then.
        AppDelegate::Host().CallAfterWait([] {
          BoardServices::ShowInterstitial();
          if (LoaderView* l = LoaderView::Instance()) l->StopLoader();
        }, 2);
      }
    }, Ease::OutBack, 1);
  }, Ease::Flash, 1);
}

void LosePopup::RecordFailure() {
  // Keeps one showing from counting as two failures, which would make the adaptive difficulty ease
  // off too soon.
  if (failureRecorded_) return;
  failureRecorded_ = true;
  GameBoardManager* board = GameBoardManager::Current();
  // Prefers the level on the board, which can differ from the saved one; the saved level serves
  // when no board exists.
  const int level = board ? board->levelPlaying() : GameHelper::Level();
  if (GameLevelManager* lm = GameLevelManager::Instance) GameHelper::SetLevelHelpUsedCount(level, lm->helpUsedCount, false);
  GameHelper::SetLevelFailedCount(level, GameHelper::GetLevelFailedCount(level) + 1, true);
  log::Infof("LosePopup:RecordFailure => level {} failed {} times", level, GameHelper::GetLevelFailedCount(level));
}

void LosePopup::Leave(bool home) {
  GameHelper::PlaySound("btn_tap");
  // Going home drops the manual level choice; a retry keeps it.
  if (home) GameHelper::IsLevelSelectedManually = false;
  const std::string scene = home ? "HomeScene" : GameBoardManager::kSceneName;
  WeakRef<LosePopup> self(this);
  ClosePopup([self, scene] {
    if (LosePopup* p = self.get()) p->LoadSceneHavingName(scene);
  });
}

void LosePopup::ClosePopup(std::function<void()> completion) {
  WeakRef<LosePopup> self(this);
  // The popup is finished before the caller's completion runs, so a revive or scene load starts
  // with it already dismissed. The completion runs even if the popup no longer exists.
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    if (LosePopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

void LosePopup::OnPopupClose() {
  FinishClose(CloseEnd::HideAndDestroy);
}

}  // namespace qv
