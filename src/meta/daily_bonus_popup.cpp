/*
 * Builds and runs the daily bonus window. A template function lays out the tiles and buttons in
 * code and stores their pointers in the popup, so ShowPopup finds them ready. ShowPopup picks the
 * active day and fills the tiles, then OnPopupShow reveals the buttons and starts a countdown. A
 * tap, a watched video and the countdown all lead to ColllectActiveDayReward, which hands the
 * amount to the reward popup. That popup's callbacks record the day and play the tick before the
 * window closes. The delayed callbacks hold a WeakRef, because the popup may be destroyed before
 * they run.
 */
#include "meta/daily_bonus_popup.h"

#include <string>

#include "board/board_popup_skin.h"
#include "board/board_services.h"
#include "board/reward_popup.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/ui_skin.h"
#include "meta/daily_bonus_manager.h"
#include "meta/localize_dynamic_text.h"
#include "meta/meta_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_tweens.h"
#include "state/game_helper.h"

namespace qv {

namespace {

constexpr float kPanelW = 980, kPanelH = 1560;
constexpr Vec2 kTile{230, 270};
constexpr float kTickSeconds = 0.75f;
constexpr Vec2 kButton{420, 150};
// The nine days with the wide tile of day 10 on under them: high enough for both, clear of a
// two-line text above.
constexpr float kGridYWithBigDay = 110;
// -1560 / 2 + 130 gives -650 from the panel's middle. At a height of 150 the buttons reach up to
// -575, which leaves 55 units below the big day's panel (middle -420, height 200, so its lower
// edge is at -520).
constexpr float kButtonX = 225, kButtonY = -kPanelH / 2 + 130;

// Serves both the nine small tiles and the wide one. Offsets are derived from the size given, and
// the caller moves the parts afterwards where that does not suit. The tile has no day data yet;
// InitializeView must run before it shows anything meaningful.
DailyBonusDayView* BuildDay(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size) {
  Image* bg = UiSkin::Picture(name, parent, "Images/UI/day_inactive", pos, size);
  auto* day = bg->gameObject()->AddComponent<DailyBonusDayView>();
  day->imgDayBg = bg;
  day->txtDayLabel = UiSkin::Text("txtDay", bg->gameObject(), "", {0, size.y / 2 - 42}, {size.x - 24, 56}, 40,
                                  UiSkin::kTextLight);
  day->txtDay = LocalizeDynamicText::Attach(*day->txtDayLabel->gameObject(), "popup_daily_bonus_day", {1});
  GameObject* rewardGo = UiSkin::Rect("goReward", bg->gameObject(), {0, -14}, {size.x, size.y - 80})->gameObject();
  auto* reward = rewardGo->AddComponent<DailyBonusRewardView>();
  reward->imgReward = UiSkin::Picture("imgReward", rewardGo, "Images/Common/coin", {0, 24}, {100, 100});
  reward->imgReward->preserveAspect = true;
  reward->txtRewardValue = UiSkin::Text("txtRewardValue", rewardGo, "", {0, -62}, {size.x - 30, 60}, 46);
  day->rewardViews[0] = reward;
  day->imgGreenTick = UiSkin::Picture("imgGreenTick", bg->gameObject(), "Images/UI/green_tick", {0, 0}, {130, 130});
  day->imgGreenTick->preserveAspect = true;
  // A horizontal fill from the left lets ToggleGreenTickVisibility draw the tick by raising the
  // fill amount from 0 to 1.
  day->imgGreenTick->type = ImageType::Filled;
  day->imgGreenTick->fillMethod = FillMethod::Horizontal;
  day->imgGreenTick->fillOrigin = FillOrigin::Left;
  day->imgGreenTick->gameObject()->SetActive(false);
  return day;
}

GameObject* BuildDailyBonus(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(DailyBonusPopup::kTemplateName, parent)->gameObject();
  auto* popup = root->AddComponent<DailyBonusPopup>();
  GameObject* view = BoardPopupSkin::Panel(*popup, root, {kPanelW, kPanelH}, -20);
  BoardPopupSkin::Ribbon(view, "Images/UI/ribbon_green", kPanelH, "popup_daily_bonus_title");
  Label* body = BoardPopupSkin::KeyText("txtBody", view, "popup_daily_bonus_body", {0, kPanelH / 2 - 170}, {840, 110}, 44);
  body->SetWrap(true);
  GameObject* grid = UiSkin::Rect("goContent", view, {0, kGridYWithBigDay}, {kPanelW - 100, 860})->gameObject();
  for (int i = 0; i < 9; ++i) {
    // Tiles run row by row around the middle of the grid. Index 5 has column 2 and row 1, so x =
    // (2 - 1) * 260 = 260 and y = (1 - 1) * 288 = 0. Index 0 lands at -260, 288, the upper left.
    const float x = static_cast<float>(i % 3 - 1) * (kTile.x + 30);
    const float y = static_cast<float>(1 - i / 3) * (kTile.y + 18);
    popup->dayViews[static_cast<size_t>(i)] = BuildDay(grid, "day" + std::to_string(i + 1), {x, y}, kTile);
  }
  popup->goBigDayPanel = UiSkin::Rect("goBigDayPanel", view, {0, -420}, {760, 200})->gameObject();
  // The wide tile has the same parts as a small one, so the day view code needs no special case
  // for it; just the placing below differs.
  popup->bigDayView = BuildDay(popup->goBigDayPanel, "bigDay", {0, 0}, {720, 190});
  // The wide tile reads in one row: the day on the left, then the coin and the amount.
  auto place = [](Component* c, Vec2 pos, Vec2 size) {
    // A missing component or one without a RectTransform is skipped.
    if (auto* rt = c ? c->gameObject()->GetComponent<RectTransform>() : nullptr) {
      rt->SetAnchoredPosition(pos);
      rt->SetSizeDelta(size);
    }
  };
  DailyBonusRewardView* bigReward = popup->bigDayView->rewardViews[0];
  place(popup->bigDayView->txtDayLabel, {-190, 8}, {280, 80});
  // The coin and the amount are children of this reward object, so their offsets below count from
  // its middle: the coin ends up at 130 - 70 = 60 in the tile and the amount at 130 + 70 = 200.
  // The tick belongs to the tile itself and therefore repeats 130, 8 to cover the same spot.
  place(bigReward, {130, 8}, {400, 140});
  place(bigReward->imgReward, {-70, 0}, {110, 110});
  place(bigReward->txtRewardValue, {70, 0}, {160, 80});
  place(popup->bigDayView->imgGreenTick, {130, 8}, {130, 130});
  for (Label* l : {popup->bigDayView->txtDayLabel, bigReward->txtRewardValue}) {
    l->SetFontSize(54);
    l->SetAutoSize(true, 32, 54);
  }
  // Stays hidden until ShowPopup finds an active index above 8.
  popup->goBigDayPanel->SetActive(false);

  popup->btnCollect = BoardPopupSkin::KeyButton("btnCollect", view, "Images/UI/btn_primary", {-kButtonX, kButtonY},
                                                kButton, "generic_btn_collect", 54);
  // The video button's picture carries its icon; the caption and the amount share the room right of it.
  popup->btnCollectWithAd = BoardPopupSkin::KeyButton("btnCollectWithAd", view, "Images/UI/btn_video",
                                                      {kButtonX, kButtonY}, kButton, "popup_daily_bonus_collect_x3", 40);
  BoardPopupSkin::PlaceVideoCaption(popup->btnCollectWithAd, 26, 52);
  const Vec2 room = BoardPopupSkin::VideoButtonRoom(popup->btnCollectWithAd);
  // The amount and its coin, centred together for a three- or four-digit amount.
  constexpr float kCoin = 48;
  const float coinX = room.x + 46;
  // The text ends 10 units before the coin: coinX - 24 - 10 is room.x + 12. It is aligned to the
  // right, so a shorter amount still sits next to the coin and the slack falls on the left.
  const float amountRight = coinX - kCoin / 2 - 10, amountLeft = room.x - room.y / 2;
  popup->txtRewardByAd = UiSkin::Text("txtRewardByAd", popup->btnCollectWithAd->gameObject(), "",
                                      {(amountLeft + amountRight) / 2, -24}, {amountRight - amountLeft, 56}, 44,
                                      UiSkin::kTextLight, TextAnchor::MiddleRight);
  Image* coin = UiSkin::Picture("imgCoin", popup->btnCollectWithAd->gameObject(), "Images/Common/coin", {coinX, -24},
                                {kCoin, kCoin});
  coin->preserveAspect = true;
  return root;
}

}  // namespace

// ---- Reward view ------------------------------------------------------------------------------

void DailyBonusRewardView::InitializeView(const AppDefault::Reward& reward) {
  _data = reward;
  if (txtRewardValue) txtRewardValue->SetText(std::to_string(reward.reward_value));
  gameObject()->SetActive(true);
}

// Coin and amount are switched one by one and the reward object itself stays active, so the tile
// can bring them back later.
void DailyBonusRewardView::ToggleCoinsVisibility(bool show) {
  if (imgReward) imgReward->gameObject()->SetActive(show);
  if (txtRewardValue) txtRewardValue->gameObject()->SetActive(show);
}

void DailyBonusRewardView::UpdateRewardTextColor(Color color, bool outlined) {
  (void)outlined;  // the skin's labels have no outline; the colour carries the state
  if (txtRewardValue) txtRewardValue->color = color;
}

// ---- Day view ---------------------------------------------------------------------------------

void DailyBonusDayView::InitializeView(const AppDefault::DayTask& taskData, int dayNo) {
  // The task is copied, so later changes to the caller's data reach the tile just through
  // UpdateDayData or another InitializeView.
  _data = taskData;
  _dayNumber = dayNo;
  if (txtDay) txtDay->UpdateValue(static_cast<int64_t>(dayNo), 0);
  if (rewardViews[0]) {
    // One reward per day is shown, the first. A day with an empty list gets a default Reward
    // instead of reading past the end.
    AppDefault::Reward r = _data.rewards.empty() ? AppDefault::Reward{} : _data.rewards.front();
    rewardViews[0]->InitializeView(r);
  }
  // Status 1 is the day that can be collected now and 2 a day already collected; any other value
  // is drawn as inactive.
  switch (_data.status) {
    case 1: SetReadyToCollect(nullptr); break;
    case 2: SetCollected(nullptr); break;
    default: SetInactive(nullptr); break;
  }
}

// Replaces the data without redrawing; the caller picks the new look itself, as
// OnDayRewardsCollected does with SetCollected.
void DailyBonusDayView::UpdateDayData(const AppDefault::DayTask& taskData) { _data = taskData; }

void DailyBonusDayView::SetInactive(std::function<void()> completion) {
  if (txtDayLabel) txtDayLabel->color = Color{0.5f, 0.5f, 0.5f, 1};
  if (imgDayBg) UiSkin::SetPicture(imgDayBg, "Images/UI/day_inactive");
  if (rewardViews[0]) rewardViews[0]->UpdateRewardTextColor(colorDarkGray, false);
  ToggleGreenTickVisibility(false, false, std::move(completion));
}

void DailyBonusDayView::SetReadyToCollect(std::function<void()> completion) {
  if (txtDayLabel) txtDayLabel->color = colorActiveText;
  if (imgDayBg) UiSkin::SetPicture(imgDayBg, "Images/UI/day_active");
  if (rewardViews[0]) rewardViews[0]->UpdateRewardTextColor(colorActiveText, true);
  ToggleGreenTickVisibility(false, false, std::move(completion));
}

void DailyBonusDayView::SetCollected(std::function<void()> completion) {
  if (txtDayLabel) txtDayLabel->color = colorCollectedText;
  if (imgDayBg) UiSkin::SetPicture(imgDayBg, "Images/UI/day_collected");
  if (rewardViews[0]) rewardViews[0]->UpdateRewardTextColor(colorBrown, false);
  ToggleGreenTickVisibility(true, false, std::move(completion));
}

// The tick and the coins exclude each other: showing one hides the other. The completion is called
// at once when there is no tick image, when hiding or when not animated; otherwise it waits for
// the fill to end.
void DailyBonusDayView::ToggleGreenTickVisibility(bool show, bool animated, std::function<void()> completion) {
  if (rewardViews[0]) rewardViews[0]->ToggleCoinsVisibility(!show);
  if (!imgGreenTick) {
    if (completion) completion();
    return;
  }
  imgGreenTick->gameObject()->SetActive(show);
  // A fill still running from an earlier call would go on writing the fill amount over the value
  // set below.
  Tween::Kill(imgGreenTick);
  if (!show || !animated) {
    imgGreenTick->SetFillAmount(1);
    if (completion) completion();
    return;
  }
  imgGreenTick->SetFillAmount(0);
  DOFillAmount(imgGreenTick, 1, kTickSeconds).OnComplete([completion = std::move(completion)] {
    if (completion) completion();
  });
}

// ---- Popup ------------------------------------------------------------------------------------

void DailyBonusPopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, BuildDailyBonus); }

// The name must match the one RegisterTemplate puts after "Popups/", hence the shared constant.
DailyBonusPopup* DailyBonusPopup::Create() { return AppPopupsManager::Ensure().GetPopup<DailyBonusPopup>(kTemplateName); }

int DailyBonusPopup::popupId() const { return AppPopupsManager::PopupIdDailyBonus; }

// The amount before any multiplier; 0 when the active day has no rewards.
int DailyBonusPopup::TodayCoins() const {
  return _activeDay.rewards.empty() ? 0 : _activeDay.rewards.front().reward_value;
}

void DailyBonusPopup::Layout(bool bigDay) {
  if (goBigDayPanel) goBigDayPanel->SetActive(bigDay);
  // Without the big tile the nine days stand lower, between the text and the buttons.
  if (GameObject* grid = goPopupView ? goPopupView->Find("goContent") : nullptr)
    if (auto* rt = grid->GetComponent<RectTransform>()) rt->SetAnchoredPosition({0, bigDay ? kGridYWithBigDay : 60.f});
}

void DailyBonusPopup::ShowPopup(std::function<void()> completion) {
  // The listeners are added on the first showing alone. Adding them again on a later one would
  // make a single tap run the action more than once.
  if (!wired_) {
    wired_ = true;
    for (Button* b : {btnCollect, btnCollectWithAd})
      if (b) b->AddListener([this, b] { ButtonTapAction(b); });
  }
  _rewardMultiplier = 1;
  credited_ = false;
  Layout(false);
  // Decided once as the window opens: a video that finishes loading later does not enable the
  // button by itself.
  if (btnCollectWithAd) btnCollectWithAd->SetInteractable(BoardServices::RewardVideoLoaded());
  for (Button* b : {btnCollect, btnCollectWithAd})
    if (b) b->gameObject()->SetActive(false);

  // -1 stands for no day to collect, and ColllectActiveDayReward refuses to pay in that state.
  _activeDayIdx = -1;
  if (DailyBonusManager::CanCollectTodayReward()) {
    _activeDayIdx = DailyBonusManager::FindActiveDayIndex();
    const auto& tasks = DailyBonusManager::data().tasks;
    // Both bounds matter: the index must have a tile and also a stored task. Index 9, which is day
    // 10, fails the first test even if the task list is longer.
    if (_activeDayIdx >= 0 && _activeDayIdx < 9 && _activeDayIdx < static_cast<int>(tasks.size())) {
      _activeDay = tasks[static_cast<size_t>(_activeDayIdx)];
    } else if (_activeDayIdx >= 0) {
      // A day without a usable stored task gets one made here, ready to collect, with coins worked
      // out from its index. From here on the collecting code treats it like a stored day.
      _activeDay = AppDefault::DayTask{};
      _activeDay.status = 1;
      _activeDay.rewards.push_back(
          {std::string(AppDefault::RewardCoins), DailyBonusManager::CoinsOfDayIndex(_activeDayIdx)});
    }
  }

  WeakRef<DailyBonusPopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    if (DailyBonusPopup* p = self.get()) p->OnPopupShow();
    if (completion) completion();
  });
  const auto& tasks = DailyBonusManager::data().tasks;
  // Tiles count from 0 and days from 1, so index 0 is labelled day 1. Tiles beyond the stored list
  // are filled from a default task.
  for (size_t i = 0; i < dayViews.size(); ++i) {
    if (!dayViews[i]) continue;
    AppDefault::DayTask t = i < tasks.size() ? tasks[i] : AppDefault::DayTask{};
    dayViews[i]->InitializeView(t, static_cast<int>(i) + 1);
  }
  // Index 9 is the first to reach this branch and is shown as day 10.
  if (_activeDayIdx > 8 && bigDayView) {
    Layout(true);
    bigDayView->InitializeView(_activeDay, _activeDayIdx + 1);
  }
  // A preview of what the video pays: 100 coins today read as 300 here.
  if (txtRewardByAd) txtRewardByAd->SetText(std::to_string(kVideoMultiplier * TodayCoins()));
}

// Runs once the base class reports the window shown. Buttons and countdown start here, so neither
// a tap nor the countdown can collect during the opening.
void DailyBonusPopup::OnPopupShow() {
  RecordShowing();
  for (Button* b : {btnCollect, btnCollectWithAd})
    if (b) b->gameObject()->SetActive(true);
  WeakRef<DailyBonusPopup> self(this);
  autoCollect_ = CallAfterWait([self] {
    if (DailyBonusPopup* p = self.get()) {
      // Cleared before collecting, so that ColllectActiveDayReward does not try to stop the
      // routine it is being called from.
      p->autoCollect_ = 0;
      p->ColllectActiveDayReward();
    }
  }, kAutoCollectSeconds);
}

void DailyBonusPopup::ButtonTapAction(Button* button) {
  if (isClosing() || !button || !button->interactable()) return;
  if (button == btnCollectWithAd) {
    // The countdown must not run on behind the video: the multiplier is already 3 by then, and an
    // automatic collect would pay the triple amount before it is earned.
    if (autoCollect_) StopRoutine(autoCollect_);
    autoCollect_ = 0;
    _rewardMultiplier = kVideoMultiplier;
    btnCollectWithAd->SetInteractable(false);  // one video per tap
    btnCollect->SetInteractable(false);
    WeakRef<DailyBonusPopup> self(this);
    BoardServices::ShowRewardVideo([self](bool earned) {
      DailyBonusPopup* p = self.get();
      if (!p) return;
      if (!earned) {
        // Without the reward the amount falls back to the single one and the plain button works
        // again. The countdown is not restarted, so from here the player has to tap.
        p->_rewardMultiplier = 1;
        p->btnCollect->SetInteractable(true);
        p->btnCollectWithAd->SetInteractable(BoardServices::RewardVideoLoaded());
        return;
      }
      p->ColllectActiveDayReward();
    });
  } else if (button == btnCollect) {
    _rewardMultiplier = 1;
    ColllectActiveDayReward();
  }
}

// Common end of the tap, the countdown and the video. It pays _rewardMultiplier times today's
// coins, so callers set the multiplier first.
void DailyBonusPopup::ColllectActiveDayReward() {
  if (autoCollect_) StopRoutine(autoCollect_);
  autoCollect_ = 0;
  if (_activeDayIdx == -1) {
    log::Errorf("No Active day found => {}", _activeDayIdx);
    return;
  }
  // Once per showing: a second tap, the automatic collect or a late video finds the buttons gone.
  if (!TryBeginAction()) return;
  for (Button* b : {btnCollect, btnCollectWithAd})
    if (b) b->gameObject()->SetActive(false);
  // The callbacks below are attached before ShowPopup, so they are in place when the reward popup
  // starts its work.
  RewardPopup* reward = RewardPopup::Get();
  if (!reward) {
    log::Error("DailyBonusPopup:ColllectActiveDayReward => no reward popup; the day stays due");
    ClosePopup(nullptr);
    return;
  }
  WeakRef<DailyBonusPopup> self(this);
  // Copied by value, because the credit callback must name the right day even if this popup is
  // gone by then.
  const int dayIdx = _activeDayIdx;
  // The day is recorded in the moment its coins are credited, so a game killed before or after
  // that moment neither loses the coins nor pays them again.
  reward->OnRewardCredited = [self, dayIdx] {
    DailyBonusManager::MarkDayCollected(dayIdx);
    if (DailyBonusPopup* p = self.get()) p->credited_ = true;
  };
  reward->OnCloseAction = [self] {
    if (DailyBonusPopup* p = self.get()) p->OnDayRewardsCollected();
  };
  // The cast comes before the multiplication, so the product is formed in 64 bits.
  reward->ShowPopup(HelpType::Coin, static_cast<int64_t>(_rewardMultiplier) * TodayCoins(), nullptr);
}

void DailyBonusPopup::OnDayRewardsCollected() {
  // The tile is looked up before the index is reset below; after that, every day would lead to the
  // big tile.
  DailyBonusDayView* tile = _activeDayIdx >= 0 && _activeDayIdx < 9 ? dayViews[static_cast<size_t>(_activeDayIdx)] : bigDayView;
  _activeDay.status = 2;
  _activeDayIdx = -1;
  if (!tile) {
    ClosePopup(nullptr);
    return;
  }
  tile->UpdateDayData(_activeDay);
  WeakRef<DailyBonusPopup> self(this);
  // Sets the collected colours and a full tick, then the next call starts the tick again from
  // empty. In the opposite order SetCollected would kill the animation and fill the tick at once.
  tile->SetCollected(nullptr);
  tile->ToggleGreenTickVisibility(true, true, [self] {
    DailyBonusPopup* p = self.get();
    if (!p) return;
    // Leaves the finished tick in view for a second, so the window starts to close about 0.75 + 1
    // = 1.75 seconds after the tick begins.
    p->CallAfterWait([self] {
      DailyBonusPopup* q = self.get();
      if (!q) return;
      // Read before closing and captured by value, since the popup is destroyed at the end of its
      // close. An interstitial follows a plain collect alone; a player who took the triple amount
      // has just watched a video.
      const bool plain = q->_rewardMultiplier == 1;
      q->ClosePopup([plain] {
        const AppDefault::AdsConfig* ads = GameHelper::AdsConfigData ? &*GameHelper::AdsConfigData : nullptr;
        if (plain && ads && ads->interstitial.allow_ads_daily_bonus && BoardServices::InterstitialReady())
          BoardServices::ShowInterstitial();
      });
    }, 1.0);
  });
}

// The popup's own clean-up runs ahead of the caller's completion, and that completion runs even if
// the popup no longer exists.
void DailyBonusPopup::ClosePopup(std::function<void()> completion) {
  WeakRef<DailyBonusPopup> self(this);
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    if (DailyBonusPopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

void DailyBonusPopup::OnPopupClose() {
  FinishClose(CloseEnd::HideAndDestroy);
}

}  // namespace qv
