// Daily bonus: the streak table on the wall clock, the popup's collect paths, paying once.
#include <gtest/gtest.h>

#include <cstdint>

#include "frame/app_manager.h"
#include "meta/daily_bonus_manager.h"
#include "meta/daily_bonus_popup.h"
#include "meta/meta_fixture.h"
#include "platform/ui/rect_transform.h"
#include "state/string_cipher.h"

namespace qv {

class DailyBonusTest : public MetaTest {
 protected:
  // Opens the popup as the home does, collects plainly and lets it close; the coins paid.
  int64_t CollectDay() {
    const uint64_t before = GameHelper::TotalCoins();
    HomeManager::OpenDailyBonusPopup(nullptr);
    h->Advance(0.5);
    DailyBonusPopup* p = DailyBonusPopup::Create();
    EXPECT_TRUE(Showing(AppPopupsManager::PopupIdDailyBonus));
    EXPECT_TRUE(TapButton(p->btnCollect));
    h->Advance(0.5);
    CollectReward();
    h->Advance(3);
    EXPECT_FALSE(Showing(AppPopupsManager::PopupIdDailyBonus));
    return static_cast<int64_t>(GameHelper::TotalCoins() - before);
  }
};

TEST_F(DailyBonusTest, StreakTableOnTheWallClock) {
  Player(5, 3);
  struct Step {
    double advance;     // wall-clock seconds before the step
    bool collectable;   // today's reward can be collected
    int64_t pays;       // coins when collected (0: not collected)
    int countAfter;
  };
  const Step steps[] = {
      {0, true, 100, 1},                 // first ever: day 1
      {3600, false, 0, 1},               // same day
      {86400 - 3600 - 60, false, 0, 1},  // 23 h 59 min
      {60, true, 150, 2},                // a day later: day 2
      {86400 * 2, true, 100, 1},         // a gap of two days: day 1 again
      {-86400 * 3, false, 0, 1},         // clock moved back: nothing due
      {86400 * 3 + 86400, true, 150, 2},
  };
  for (const Step& s : steps) {
    if (s.advance != 0) h->AdvanceWallClock(s.advance);
    EXPECT_EQ(DailyBonusManager::CanCollectTodayReward(), s.collectable) << "after " << s.advance;
    if (s.pays > 0) EXPECT_EQ(CollectDay(), s.pays);
    EXPECT_EQ(DailyBonusManager::data().collected_days_count, s.countAfter);
  }
}

TEST_F(DailyBonusTest, DayTenOnwardAndDayTwentySix) {
  Player(5, 3);
  for (int day = 1; day <= 9; ++day) {
    EXPECT_EQ(CollectDay(), 100 + 50 * (day - 1)) << "day " << day;
    h->AdvanceWallClock(86400);
  }
  for (const auto& t : DailyBonusManager::data().tasks) EXPECT_EQ(t.status, 2);
  HomeManager::OpenDailyBonusPopup(nullptr);
  h->Advance(0.5);
  DailyBonusPopup* p = DailyBonusPopup::Create();
  EXPECT_TRUE(p->goBigDayPanel->activeSelf());
  EXPECT_EQ(p->bigDayView->dayNumber(), 10);
  EXPECT_EQ(p->TodayCoins(), 550);
  p->ClosePopup(nullptr);
  h->Advance(0.5);
  DailyBonusManager::data().collected_days_count = 30;
  EXPECT_EQ(CollectDay(), 1350);
}

TEST_F(DailyBonusTest, VideoTriplesAndDoubleTapsPayOnce) {
  Player(5, 3);
  ads.videoLoaded = true;
  HomeManager::OpenDailyBonusPopup(nullptr);
  h->Advance(0.5);
  DailyBonusPopup* p = DailyBonusPopup::Create();
  EXPECT_EQ(p->txtRewardByAd->text(), "300");
  ASSERT_TRUE(TapButton(p->btnCollectWithAd));
  TapButton(p->btnCollectWithAd);
  TapButton(p->btnCollect);
  EXPECT_EQ(ads.videosShown, 1);
  h->Advance(0.5);
  const uint64_t before = GameHelper::TotalCoins();
  Button* collect = RewardPopup::Get()->btnClose;
  ASSERT_TRUE(TapButton(collect));
  TapButton(collect);
  h->Advance(3);
  EXPECT_EQ(GameHelper::TotalCoins() - before, 300u);
  EXPECT_EQ(DailyBonusManager::data().collected_days_count, 1);
  EXPECT_EQ(ads.interstitialsShown, 0);  // no interstitial after a video collect
}

TEST_F(DailyBonusTest, UntouchedForTenSecondsCollectsThePlainReward) {
  Player(5, 3);
  HomeManager::OpenDailyBonusPopup(nullptr);
  h->Advance(0.4 + 9.5);
  EXPECT_FALSE(Showing(AppPopupsManager::PopupIdReward));
  h->Advance(0.8);
  ASSERT_TRUE(Showing(AppPopupsManager::PopupIdReward));
  EXPECT_EQ(RewardPopup::Get()->rewardValue(), 100);
}

TEST_F(DailyBonusTest, TheDayIsRecordedWhenTheCoinsAreCredited) {
  Player(5, 3);
  HomeManager::OpenDailyBonusPopup(nullptr);
  h->Advance(0.5);
  ASSERT_TRUE(TapButton(DailyBonusPopup::Create()->btnCollect));
  h->Advance(0.5);
  // The reward shows: nothing paid, nothing recorded; a kill now offers the day again.
  EXPECT_EQ(DailyBonusManager::data().collected_days_count, 0);
  EXPECT_TRUE(DailyBonusManager::CanCollectTodayReward());
  ASSERT_TRUE(TapButton(RewardPopup::Get()->btnClose));
  // Credited: recorded in the same moment, before any close animation ends.
  EXPECT_EQ(DailyBonusManager::data().collected_days_count, 1);
  EXPECT_FALSE(DailyBonusManager::CanCollectTodayReward());
  EXPECT_NE(store->GetString("QvDailyBonusData"), "");
}

TEST_F(DailyBonusTest, DamagedRecordStartsAFreshStreakAndKeepsTheOldText) {
  store->SetString("QvDailyBonusData", "not a cipher text");
  GameHelper::DailyBonusData.reset();
  GameHelper::InitializeDailyBonusData(false);
  ASSERT_TRUE(GameHelper::DailyBonusData);
  EXPECT_EQ(DailyBonusManager::data().collected_days_count, 0);
  EXPECT_EQ(DailyBonusManager::data().tasks.size(), 9u);
  bool kept = false;
  for (const std::string& k : store->Keys()) kept |= k.rfind("QvDailyBonusData_corrupt", 0) == 0;
  EXPECT_TRUE(kept);
}

TEST_F(DailyBonusTest, NeverOpensByItselfOnTheFirstSessionOrLevelOne) {
  const struct { int level; int64_t sessions; bool shows; } cases[] = {{1, 5, false}, {5, 1, false}, {5, 2, true}};
  for (const auto& c : cases) {
    Player(c.level, c.sessions);
    GameHelper::MyData->level = c.level;
    EXPECT_EQ(AppManager().CanShowDailyBonusPopup(), c.shows) << c.level << " " << c.sessions;
  }
}

}  // namespace qv

namespace qv {

TEST_F(DailyBonusTest, DamagedCountsAndTimesNeitherOverflowNorPayTwice) {
  Player(5, 3);
  DailyBonusManager::data().collected_days_count = 2147483647;
  EXPECT_LE(DailyBonusManager::data().collected_days_count, 1000000);
  EXPECT_EQ(CollectDay(), 1350);
  GameHelper::SetSecondsSinceDailyBonusRewardCollected(INT64_MAX);  // collected "in the future"
  EXPECT_FALSE(DailyBonusManager::CanCollectTodayReward());
  EXPECT_FALSE(DailyBonusManager::CanResetDailyBonusData());
  GameHelper::SetSecondsSinceWheelSpinByAd(INT64_MAX);
  EXPECT_EQ(HomeManager::WheelVideoSpinRemaining(), HomeManager::kWheelVideoCooldown);
  GameHelper::SetSecondsSinceWheelSpinByAd(INT64_MIN);
  EXPECT_LE(HomeManager::WheelVideoSpinRemaining(), 0);
}

}  // namespace qv

namespace qv {

// The video button's caption shares the button with the picture's icon and the amount: in every
// language it stays on one line inside its room, at a size that still reads.
TEST_F(DailyBonusTest, TheVideoCollectCaptionFitsInEveryLanguage) {
  Player(5, 3);
  HomeManager::OpenDailyBonusPopup(nullptr);
  h->Advance(0.5);
  DailyBonusPopup* p = DailyBonusPopup::Create();
  ASSERT_TRUE(Showing(AppPopupsManager::PopupIdDailyBonus));
  Label* caption = p->btnCollectWithAd->gameObject()->Find("txtCaption")->GetComponent<Label>();
  // The button's picture draws its video icon in its left 130 pixels; nothing else is drawn there.
  const auto button = h->engine().renderer().ScreenRectOf(*p->btnCollectWithAd->gameObject());
  const auto box = h->engine().renderer().ScreenRectOf(*caption->gameObject());
  ASSERT_TRUE(button && box);
  const float scale = button->w / p->btnCollectWithAd->gameObject()->GetComponent<RectTransform>()->sizeDelta().x;
  EXPECT_GE(box->x, button->x + 130 * scale);
  for (const auto& child : p->btnCollectWithAd->gameObject()->children())
    EXPECT_NE(child->name(), "imgVideo") << "a second video icon";
  Localization& l10n = Localization::Get();
  ASSERT_EQ(l10n.AvailableLocales().size(), 15u);
  for (const auto& locale : l10n.AvailableLocales()) {
    ASSERT_TRUE(l10n.SelectLocale(locale.code));
    h->Frames(1);
    EXPECT_EQ(caption->text(), l10n.GetText("popup_daily_bonus_collect_x3")) << locale.code;
    EXPECT_TRUE(caption->textLayout().fits) << locale.code;
    EXPECT_EQ(caption->textLayout().lines.size(), 1u) << locale.code;
    EXPECT_GE(caption->usedFontSize(), 30) << locale.code;
  }
  l10n.SelectLocale("en");
}

}  // namespace qv
