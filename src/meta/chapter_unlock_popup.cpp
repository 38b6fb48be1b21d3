/*
 * Offers a one-time coin reward for reaching a new chapter. ShowForLevel checks the level, fixes
 * the chapter and shows the popup; either button then leads to CollectChapterCompletionReward,
 * directly for the single amount or after an earned reward video for the double. The payment
 * itself is left to RewardPopup, whose callbacks set the chapter's preference flag and close this
 * popup. Callbacks that outlive a button tap refer to the popup weakly.
 */
#include "meta/chapter_unlock_popup.h"

#include <fmt/format.h>

#include <string>

#include "board/board_popup_skin.h"
#include "board/board_services.h"
#include "board/reward_popup.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/ui_skin.h"
#include "meta/all_levels_popup.h"
#include "meta/localize_dynamic_text.h"
#include "meta/meta_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "state/game_helper.h"

namespace qv {

namespace {

constexpr float kPanelW = 900, kPanelH = 1100;

// Chapter 2 gives "QvChapterRewardCollected_2". The text is a stored key: changing it would make
// paid chapters look unpaid.
std::string FlagKey(int chapter) { return fmt::format("QvChapterRewardCollected_{}", chapter); }

GameObject* BuildChapterUnlock(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(ChapterUnlockPopup::kTemplateName, parent)->gameObject();
  auto* popup = root->AddComponent<ChapterUnlockPopup>();
  GameObject* view = BoardPopupSkin::Panel(*popup, root, {kPanelW, kPanelH});
  Label* title = BoardPopupSkin::Ribbon(view, "Images/UI/ribbon_blue", kPanelH, "");
  popup->txtChapterName = LocalizeDynamicText::Attach(*title->gameObject(), "popup_chapter_unlock_title", {2});
  UiSkin::Picture("imgRays", view, "Images/UI/rays", {0, 160}, {560, 560});
  Image* chest = UiSkin::Picture("imgChest", view, "Images/Common/coins_pile_5", {0, 170}, {300, 260});
  chest->preserveAspect = true;
  Label* body = BoardPopupSkin::KeyText("txtBody", view, "popup_chapter_unlock_body", {0, -60}, {760, 140}, 46);
  body->SetWrap(true);
  popup->btnCollect = BoardPopupSkin::KeyButton("btnCollect", view, "Images/UI/btn_primary", {-205, -360}, {380, 170}, "", 54);
  Label* cap = popup->btnCollect->gameObject()->Find("txtCaption")->GetComponent<Label>();
  GameHelper::SetLocalizationData(*cap->gameObject(), "generic_btn_collect", "Texts");
  // The caption moves up 30 units and gets a lower box, leaving the space beneath it for the
  // amount and the coin.
  if (auto* rt = cap->gameObject()->GetComponent<RectTransform>()) {
    rt->SetAnchoredPosition({0, 30});
    rt->SetSizeDelta({300, 60});
  }
  popup->txtReward = UiSkin::Text("txtReward", popup->btnCollect->gameObject(), "250", {-20, -28}, {160, 56}, 48,
                                  UiSkin::kTextLight);
  UiSkin::Picture("imgCoin", popup->btnCollect->gameObject(), "Images/Common/coin", {80, -28}, {50, 50})->preserveAspect = true;

  popup->btnCollectWithAd = BoardPopupSkin::KeyButton("btnCollectWithAd", view, "Images/UI/btn_video", {205, -360},
                                                      {380, 170}, "popup_chapter_unlock_collect_x2", 44);
  // The caption and the amount share the room right of the icon the button's picture draws.
  BoardPopupSkin::PlaceVideoCaption(popup->btnCollectWithAd, 30, 60);
  // The amount and coin are placed from the middle of the free room, 35 units to its left and 60
  // to its right, so they follow if the video icon's share of the button changes.
  const Vec2 room = BoardPopupSkin::VideoButtonRoom(popup->btnCollectWithAd);
  popup->txtRewardWithAd = UiSkin::Text("txtRewardWithAd", popup->btnCollectWithAd->gameObject(), "500",
                                        {room.x - 35, -28}, {120, 56}, 48, UiSkin::kTextLight, TextAnchor::MiddleRight);
  UiSkin::Picture("imgCoin", popup->btnCollectWithAd->gameObject(), "Images/Common/coin", {room.x + 60, -28}, {50, 50})
      ->preserveAspect = true;
  return root;
}

}  // namespace

void ChapterUnlockPopup::RegisterTemplate() {
  Templates::Register(std::string("Popups/") + kTemplateName, BuildChapterUnlock);
}

ChapterUnlockPopup* ChapterUnlockPopup::Create() {
  return AppPopupsManager::Ensure().GetPopup<ChapterUnlockPopup>(kTemplateName);
}

// A chapter without a stored flag reads as 0, that is, unpaid.
bool ChapterUnlockPopup::IsChapterRewardCollected(int chapter) { return GameHelper::Prefs().GetInt(FlagKey(chapter), 0) != 0; }

void ChapterUnlockPopup::SetChapterRewardCollected(int chapter) {
  GameHelper::Prefs().SetInt(FlagKey(chapter), 1);
  // Written out at once, so that a game killed soon after the payment does not offer the chapter
  // again.
  GameHelper::Prefs().Flush();
}

bool ChapterUnlockPopup::CanOfferForLevel(int level) {
  // Level 31 passes the first tests (31 % 30 = 1) and belongs to chapter 2; level 30 leaves 0 and
  // fails. Level 1 also leaves 1, so the lower bound of 2 is what excludes chapter 1. The level
  // must also have been played at least once.
  return level >= 2 && level % AllLevelsPopup::levelsPerPage == 1 && GameHelper::GetLevelPlayedCount(level) >= 1 &&
         !IsChapterRewardCollected(AllLevelsPopup::ChapterOfLevel(level));
}

void ChapterUnlockPopup::ShowForLevel(int level) {
  if (!CanOfferForLevel(level)) return;
  if (ChapterUnlockPopup* p = Create()) {
    // Set before ShowPopup, because DataInitialization reads it there.
    p->forChapter_ = AllLevelsPopup::ChapterOfLevel(level);  // the chapter whose flag the payment sets
    p->ShowPopup(nullptr);
  }
}

int ChapterUnlockPopup::popupId() const { return AppPopupsManager::PopupIdChapterUnlock; }

void ChapterUnlockPopup::DataInitialization() {
  // Without a chapter from ShowForLevel, the popup falls back to the chapter of the player's
  // current level. The result also decides which flag the payment sets.
  _currentPage = forChapter_ > 0 ? forChapter_ : AllLevelsPopup::ChapterOfLevel(GameHelper::Level());
  if (txtReward) txtReward->SetText(fmt::format("{0}", CoinsRewardOnChapterCompletion));
  if (txtRewardWithAd) txtRewardWithAd->SetText(fmt::format("{0}", 2 * CoinsRewardOnChapterCompletion));
  // The double reward can only be chosen while a reward video is loaded.
  if (btnCollectWithAd) btnCollectWithAd->SetInteractable(BoardServices::RewardVideoLoaded());
}

void ChapterUnlockPopup::ShowPopup(std::function<void()> completion) {
  if (!wired_) {
    wired_ = true;
    // Each button is wired once per instance, and b is captured by value so that every listener
    // keeps its own button.
    for (Button* b : {btnCollect, btnCollectWithAd})
      if (b) b->AddListener([this, b] { ButtonTapAction(b); });
  }
  _rewardMultiplier = 1;
  DataInitialization();
  WeakRef<ChapterUnlockPopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    if (ChapterUnlockPopup* p = self.get()) p->RecordShowing();
    if (completion) completion();
  });
  if (txtChapterName) txtChapterName->UpdateValue(static_cast<int64_t>(_currentPage), 0);
}

void ChapterUnlockPopup::ButtonTapAction(Button* button) {
  if (isClosing() || !button || !button->interactable()) return;
  GameHelper::PlaySound("btn_tap");
  if (button == btnCollect) {
    // Both branches have to win TryBeginAction first, so a second tap cannot start another
    // collection while one is under way.
    if (!TryBeginAction()) return;
    _rewardMultiplier = 1;
    CollectChapterCompletionReward();
  } else if (button == btnCollectWithAd) {
    if (!TryBeginAction()) return;
    _rewardMultiplier = 2;
    WeakRef<ChapterUnlockPopup> self(this);
    // The video ends at some later time, when the popup may be gone; in that case nothing is paid
    // and the flag stays unset.
    BoardServices::ShowRewardVideo([self](bool earned) {
      ChapterUnlockPopup* p = self.get();
      if (!p) return;
      if (!earned) {
        // Without an earned reward the popup returns to its state before the tap: single amount,
        // action released, and the video button enabled only if another video is loaded.
        p->_rewardMultiplier = 1;
        p->EndAction();
        p->btnCollectWithAd->SetInteractable(BoardServices::RewardVideoLoaded());
        return;
      }
      p->btnCollectWithAd->SetInteractable(false);
      p->CollectChapterCompletionReward();
    });
  }
}

void ChapterUnlockPopup::CollectChapterCompletionReward() {
  if (txtReward) txtReward->SetText("");
  RewardPopup* reward = RewardPopup::Get();
  // Copied out of the popup so that the credit callback can set the flag even if the popup no
  // longer exists.
  const int chapter = _currentPage;
  WeakRef<ChapterUnlockPopup> self(this);
  const auto closeStep = [self] {
    ChapterUnlockPopup* p = self.get();
    if (!p) return;
    // Read before closing, because the popup is destroyed by the time the completion runs. An
    // interstitial can follow only the single reward; a player who has just watched a video does
    // not get one.
    const bool plain = p->_rewardMultiplier == 1;
    p->ClosePopup([plain] {
      const AppDefault::AdsConfig* ads = GameHelper::AdsConfigData ? &*GameHelper::AdsConfigData : nullptr;
      if (plain && ads && ads->interstitial.allow_ads_level_page_change && BoardServices::InterstitialReady())
        BoardServices::ShowInterstitial();
    });
  };
  if (!reward) {
    log::Error("ChapterUnlockPopup:CollectChapterCompletionReward => no reward popup; the chapter stays unpaid");
    // The flag stays unset, so CanOfferForLevel still accepts the chapter later.
    closeStep();
    return;
  }
  // Paid when credited: a game killed while the reward shows offers the chapter again.
  reward->OnRewardCredited = [chapter] { SetChapterRewardCollected(chapter); };
  // Both callbacks are in place before the reward popup is shown. The amount is 1 * 250 = 250, or
  // 2 * 250 = 500 after a video.
  reward->OnCloseAction = closeStep;
  reward->ShowPopup(HelpType::Coin, static_cast<int64_t>(_rewardMultiplier) * CoinsRewardOnChapterCompletion, nullptr);
}

void ChapterUnlockPopup::ClosePopup(std::function<void()> completion) {
  WeakRef<ChapterUnlockPopup> self(this);
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    // Runs before the caller's completion, which is why closeStep passes its completion a plain
    // bool instead of the popup.
    if (ChapterUnlockPopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

void ChapterUnlockPopup::OnPopupClose() {
  FinishClose(CloseEnd::HideAndDestroy);
}

}  // namespace qv
