// Lucky wheel: the weights, the slice drawn before the wheel moves and landed on exactly, the
// 50-coin price, the video spin and its four-hour cool-down.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "meta/lucky_wheel_popup.h"
#include "meta/meta_fixture.h"
#include "meta/wheel_spin.h"
#include "frame/anim/animation_clip_creator.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/renderer2d.h"
#include "platform/ui/image.h"

namespace qv {

// Drives the lucky wheel popup on the headless harness: buttons are tapped where they show, the
// clock is moved by hand, and the wheel's angle, the coins and the reward popup are checked. Each
// test that opens the popup first sets the balance with Player, then calls Open. A spin passes
// through fixed stages: the tap draws the slice and takes the price, the wheel turns for
// kSpinSeconds, and the reward popup comes after kPrizeDelaySeconds. Tests therefore advance the
// clock past one stage before checking the next. The video tests also switch the fake ads.
class LuckyWheelTest : public MetaTest {
 protected:
  LuckyWheelPopup* Open(bool canSpinByAd) {
    LuckyWheelPopup* w = LuckyWheelPopup::Create();
    // EXPECT and not ASSERT, since GoogleTest's ASSERT macros return nothing and this method
    // returns a value.
    EXPECT_NE(w, nullptr);
    w->ShowPopup(canSpinByAd, nullptr);
    h->Advance(0.8);
    EXPECT_TRUE(Showing(AppPopupsManager::PopupIdLuckyWheel));
    return w;
  }
  // Spins with coins and waits for the prize; the reward popup shows it.
  void SpinToPrize(LuckyWheelPopup* w) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller still
    // checks that the reward popup shows.
    ASSERT_TRUE(TapButton(w->btnSpinWithCoins));
    h->Advance(LuckyWheelPopup::kSpinSeconds + 0.1);
    ASSERT_FALSE(w->wSpin->spinning());
    h->Advance(LuckyWheelPopup::kPrizeDelaySeconds + 0.5);
  }
};

TEST_F(LuckyWheelTest, DrawEdgesAndTheSeededSampleFollowTheWeights) {
  // The pairs sit on both sides of each border: draws 0 to 49 give slice 0 (weight 50), 50 to 109
  // give slice 1 (weight 60), and 549 is the last draw of slice 7.
  const std::pair<int, int> edges[] = {{0, 0}, {49, 0}, {50, 1}, {109, 1}, {110, 2}, {549, 7}};
  for (auto [r, slice] : edges) EXPECT_EQ(LuckyWheelPopup::SliceForDraw(r), slice) << r;

  // 110 000 draws of the engine's seeded random source: each slice within 1 % of its share.
  std::array<int, 8> counts{};
  // That is 200 draws per unit of weight, so a slice of weight 50 expects about 10 000 hits, a
  // share of 0.091. The tolerance of 0.01 is over ten standard deviations, so chance alone does
  // not fail the test.
  const int n = 110000;
  for (int i = 0; i < n; ++i) ++counts[static_cast<size_t>(LuckyWheelPopup::SliceForDraw(Engine::Get().RandomRange(0, 550)))];
  const auto& w = LuckyWheelPopup::ProbabilityW();
  for (size_t i = 0; i < 8; ++i)
    EXPECT_NEAR(static_cast<double>(counts[i]) / n, w[i] / 550.0, 0.01) << "slice " << i;
}

TEST_F(LuckyWheelTest, PaysFiftyAndStopsExactlyOnTheDrawnSlice) {
  Player(10, 3, 100);
  LuckyWheelPopup* w = Open(false);
  for (int spin = 1; spin <= 2; ++spin) {
    // Read before the tap, because the tap already starts the spin.
    const float before = w->wSpin->ClockwiseAngle();
    ASSERT_TRUE(TapButton(w->btnSpinWithCoins));
    ASSERT_TRUE(w->lastOutput());
    const int slice = w->lastOutput()->stoppingIdx;
    // 2160 is six full turns, and 315 is 360 - 45, so each slice further on stops the wheel 45
    // degrees short of another turn. Slice 2 gives 2160 + 630 = 2790, which is 270 degrees past a
    // full turn.
    EXPECT_FLOAT_EQ(w->lastOutput()->stoppingAngle, 2160.f + 315.f * static_cast<float>(slice));
    // The second spin starts where the first stopped, without a jump.
    EXPECT_NEAR(w->wSpin->startAngle(), before, 0.01f) << "spin " << spin;
    TapButton(w->btnSpinWithCoins);  // taps while it turns are ignored
    // The price goes at the tap, not at the stop: 50 coins are left after the first spin and 0
    // after the second. Had the extra tap counted, the first round would already show 0.
    EXPECT_EQ(GameHelper::TotalCoins(), static_cast<uint64_t>(100 - 50 * spin));
    h->Advance(LuckyWheelPopup::kSpinSeconds + 0.1);
    // Adding the slice's own 45-degree steps must bring the wheel back to a full turn: for slice
    // 2, 270 + 90 = 360. This holds for the second spin too, although it starts from the first
    // prize's slice.
    EXPECT_NEAR(std::fmod(w->wSpin->ClockwiseAngle() + 45.f * static_cast<float>(slice), 360.f), 0.f, 0.01f);
    h->Advance(LuckyWheelPopup::kPrizeDelaySeconds + 0.5);
    ASSERT_TRUE(Showing(AppPopupsManager::PopupIdReward));
    EXPECT_EQ(RewardPopup::Get()->rewardType(), w->resultType());
    EXPECT_EQ(RewardPopup::Get()->rewardValue(), w->lastOutput()->stoppingValue);
    // A coin prize has no help count to compare, so 0 only fills the variable and is not read
    // later.
    const int32_t helpBefore = w->resultType() == HelpType::Coin ? 0 : GameHelper::GetHelpCount(w->resultType());
    const uint64_t coinsBefore = GameHelper::TotalCoins();
    Button* collect = RewardPopup::Get()->btnClose;
    ASSERT_TRUE(TapButton(collect));
    // A second tap must not pay twice; the exact differences below would show it. Its result is
    // ignored because the popup may no longer take taps.
    TapButton(collect);
    h->Advance(0.5);
    if (w->resultType() == HelpType::Coin)
      EXPECT_EQ(GameHelper::TotalCoins() - coinsBefore, static_cast<uint64_t>(w->lastOutput()->stoppingValue));
    else
      EXPECT_EQ(GameHelper::GetHelpCount(w->resultType()) - helpBefore, 1);
    EXPECT_TRUE(w->spinAllowed());
    GameHelper::MyData->coins = 100 - 50 * spin;  // the prize aside, for the price check
    GameHelper::SaveMyData("test");
  }
  // Two spins in all, so the taps made while the wheel turned were not counted either.
  EXPECT_EQ(w->spinCount(), 2);
}

TEST_F(LuckyWheelTest, TheFrameDrawsOverTheWheelAndUnderThePrize) {
  Player(10, 3, 100);
  LuckyWheelPopup* w = Open(false);
  GameObject* frame = w->clipWheelAnims ? w->clipWheelAnims->GetAnimationClipObj() : nullptr;
  ASSERT_NE(frame, nullptr);
  GameObject* ringGo = frame->Find("ring");
  ASSERT_NE(ringGo, nullptr);
  const Image* ring = ringGo->GetComponent<Image>();
  const Image* wheel = w->wSpin->gameObject()->GetComponent<Image>();
  const Image* panel = w->goPopupView->GetComponent<Image>();
  // Sort keys are compared only after a draw list has been built for what is on screen now.
  h->engine().renderer().BuildDrawList();
  ASSERT_TRUE(ring->enabled() && ringGo->activeInHierarchy());
  EXPECT_TRUE(DrawsBefore(panel->sortKey(), ring->sortKey()));
  EXPECT_TRUE(DrawsBefore(wheel->sortKey(), ring->sortKey()));
  GameObject* plainPointer = w->goPopupView->FindDeep("imgPointer");
  ASSERT_NE(plainPointer, nullptr);
  EXPECT_FALSE(plainPointer->activeSelf()) << "the frame brings its own pointer";

  SpinToPrize(w);
  ASSERT_TRUE(Showing(AppPopupsManager::PopupIdReward));
  // Built again because the reward popup opened after the first list.
  h->engine().renderer().BuildDrawList();
  EXPECT_TRUE(DrawsBefore(ring->sortKey(), RewardPopup::Get()->goPopupView->GetComponent<Image>()->sortKey()));
}

TEST_F(LuckyWheelTest, FewerThanFiftyCoinsOpensTheShopAndNeverGoesNegative) {
  // One coin short of the price. The balance is passed as an unsigned number, where 49 - 50 would
  // wrap to a huge amount instead of showing as negative.
  Player(10, 3, 49);
  int shops = 0;
  // The hook holds a reference to a local counter, so it must not be called once this test has
  // ended.
  BoardServices::Get().showShopPage = [&] { ++shops; };
  LuckyWheelPopup* w = Open(false);
  ASSERT_TRUE(TapButton(w->btnSpinWithCoins));
  EXPECT_EQ(shops, 1);
  EXPECT_EQ(GameHelper::TotalCoins(), 49u);
  EXPECT_FALSE(w->isWheelSpinning);
  // Without a shop: the "not available" alert, still no spin.
  BoardServices::Get().showShopPage = nullptr;
  ASSERT_TRUE(TapButton(w->btnSpinWithCoins));
  h->Advance(0.5);
  EXPECT_TRUE(Showing(AppPopupsManager::PopupIdAlert));
  EXPECT_EQ(GameHelper::TotalCoins(), 49u);
}

TEST_F(LuckyWheelTest, VideoSpinStartsTheFourHourCoolDown) {
  Player(10, 1, 0);  // first session: no daily bonus over the home
  ads.videoLoaded = true;
  GameHelper::SetSecondsSinceWheelSpinByAd(0);
  HomeManager* home = Home();
  EXPECT_TRUE(home->canSpinWheelByAd());
  LuckyWheelPopup* w = Open(true);
  ASSERT_TRUE(w->btnSpinWithAd->interactable());
  ASSERT_TRUE(TapButton(w->btnSpinWithAd));
  EXPECT_EQ(ads.videosShown, 1);
  // No time is advanced after the tap, so the stamp must equal the current time: the cool-down
  // starts with the rewarded video, not when the wheel stops.
  EXPECT_EQ(GameHelper::SecondsSinceWheelSpinByAd(), Now());
  EXPECT_FALSE(w->btnSpinWithAd->interactable());
  EXPECT_TRUE(w->spinByRewardAd());
  EXPECT_EQ(GameHelper::TotalCoins(), 0u);

  // The home's count-down: 1 s short of 4 hours still waits; exactly 4 hours is ready.
  const struct { double advance; bool ready; } steps[] = {{14399, false}, {1, true}};
  for (const auto& s : steps) {
    // Moves the wall clock, by which the cool-down is measured. The steps add up: 14399 + 1 =
    // 14400 s, or 4 x 3600. The button is then updated by hand, as no frames run here.
    h->AdvanceWallClock(s.advance);
    home->UpdateWheelButton();
    EXPECT_EQ(home->canSpinWheelByAd(), s.ready) << s.advance;
  }
  // A clock set back never lengthens the wait beyond one cool-down, nor opens it early.
  h->AdvanceWallClock(-14400 * 3);
  home->UpdateWheelButton();
  EXPECT_FALSE(home->canSpinWheelByAd());
  // The clock now stands 43200 - 14400 = 28800 s before the stored stamp. Plain subtraction would
  // leave 43200 s to wait, so the remainder has to be capped at 14400.
  EXPECT_LE(home->timerTxtWheelSpin->secondsLeft(), 14400);
}

TEST_F(LuckyWheelTest, AVideoThatDoesNotRewardStartsNoSpin) {
  Player(10, 3, 0);
  ads.videoLoaded = true;
  ads.videoEarns = false;
  LuckyWheelPopup* w = Open(true);
  ASSERT_TRUE(TapButton(w->btnSpinWithAd));
  EXPECT_FALSE(w->isWheelSpinning);
  // No stamp is written without a reward, so the player does not lose four hours to a video that
  // paid nothing.
  EXPECT_EQ(GameHelper::SecondsSinceWheelSpinByAd(), 0);
  EXPECT_TRUE(w->spinAllowed());
}

}  // namespace qv
