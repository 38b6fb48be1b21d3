// The ads policy on the game clock: level gates, the two full-screen gaps shared both ways, the
// per-run cap, ad removal, the rewarded video without a policy; the accounting with its server
// columns and the revenue records.
#include <functional>

#include "board/board_services.h"
#include "frame/app_delegate.h"
#include "frame/app_events_listener.h"
#include "services/app_life_cycle.h"
#include "services/shop_fixture.h"

namespace qv::shoptest {

// Plays ads through the managers and the house ad network and checks when the policy lets one
// show, what its end reports and what is counted. StartAds brings the network up and loads; a
// typical test then shows an ad, advances to its close button and taps it. Two clocks are at work:
// Advance moves the game clock for loads, close buttons and rewards, while AdvanceWallClock moves
// the time that the gaps are measured in. A gap therefore does not shrink while an ad loads or
// plays. The level, the purchase and the ads configuration are shared through GameHelper.
class AdsPolicyTest : public ShopFixture {
 protected:
  AdManager& ads() { return AdManager::Instance(); }
  HouseAdNetwork& net() { return HouseAdNetwork::Get(); }
  // Shows an interstitial (loaded) and closes it.
  void WatchInterstitial() {
    ASSERT_TRUE(ads().IsInterstitialAdLoaded);
    ads().ShowInterstitialAds(nullptr);
    ASSERT_TRUE(net().IsShowing());
    h->Advance(2.1);  // the close button shows after 2 s
    ASSERT_TRUE(h->Tap("btnAdClose")) << h->lastError();
    h->Advance(1.5);  // the next one loads
  }
};

TEST_F(AdsPolicyTest, AtLevelTwoOnlyRewardedVideosAreOfferedAndLevelThreeUnlocksTheRest) {
  StartAds();
  EXPECT_TRUE(ads().IsRewardVideoAdLoaded);
  EXPECT_TRUE(ads().IsInterstitialAdLoaded);
  GameHelper::SetLevel(2);
  EXPECT_FALSE(ads().CanShowInterstitialAd());
  EXPECT_FALSE(ads().CanShowOpenAd());
  EXPECT_FALSE(ads().CanShowBannerAd());
  // ShowInterstitialAds asks the policy itself, so a caller that skips CanShowInterstitialAd still
  // gets no ad.
  ads().ShowInterstitialAds(nullptr);
  EXPECT_FALSE(net().IsShowing());
  GameHelper::SetLevel(3);
  EXPECT_TRUE(ads().CanShowInterstitialAd());
  EXPECT_TRUE(ads().CanShowOpenAd());
  EXPECT_TRUE(ads().CanShowBannerAd());
}

TEST_F(AdsPolicyTest, TheTwoGapsAreSharedBothWays) {
  GameHelper::SetLevel(5);
  StartAds();
  WatchInterstitial();
  // Closed now: 50 s until the next interstitial, and the app-open ad counts 120 s from its display.
  EXPECT_FALSE(ads().CanShowInterstitialAd());
  EXPECT_FALSE(ads().CanShowOpenAd());
  // The 1.5 seconds of game time since the close do not count here: at 49 the wait is still on, at
  // 50 it ends, and 70 more make the 120 of the app-open ad.
  h->AdvanceWallClock(49);
  EXPECT_FALSE(ads().CanShowInterstitialAd());
  h->AdvanceWallClock(1);
  EXPECT_TRUE(ads().CanShowInterstitialAd());
  EXPECT_FALSE(ads().CanShowOpenAd());
  h->AdvanceWallClock(70);
  EXPECT_TRUE(ads().CanShowOpenAd());

  // An app-open ad closed: both gaps run from its close.
  ads().ShowOpenAds(nullptr);
  ASSERT_TRUE(net().IsShowing());
  h->Advance(2.1);
  ASSERT_TRUE(h->Tap("btnAdClose"));
  EXPECT_FALSE(ads().CanShowInterstitialAd());
  // Despite their names these give the time still to wait: elapsed time would be 0 just after the
  // close, not 50 and 120.
  EXPECT_EQ(ads().SecondsSinceLastInterstitialAdShown(), 50);
  EXPECT_EQ(ads().SecondsSinceLastOpenAdShown(), 120);
}

TEST_F(AdsPolicyTest, AfterFrequencyInterstitialsNoMoreThisRun) {
  GameHelper::SetLevel(5);
  GameHelper::AdsConfigData->interstitial.frequency = 2;
  // No gap, so that the cap of 2 is the one thing that can refuse the third interstitial.
  GameHelper::AdsConfigData->interstitial.gap_seconds = 0;
  StartAds();
  WatchInterstitial();
  WatchInterstitial();
  EXPECT_TRUE(ads().IsInterstitialAdLimitReached());
  EXPECT_FALSE(ads().CanShowInterstitialAd());
  ads().ShowInterstitialAds(nullptr);
  EXPECT_FALSE(net().IsShowing());
  // A new run counts from 0 again; the view count persists.
  AdManager::Reset();
  EXPECT_TRUE(AdManager::Instance().CanShowInterstitialAd());
  EXPECT_EQ(GameHelper::InterstitialAdsViewCount(), 2);
}

TEST_F(AdsPolicyTest, RemovedAdsStopEverythingButRewardedVideos) {
  // Level 5 is past the level gate, so the refusals below come from the purchase.
  GameHelper::SetLevel(5);
  GameHelper::SetIsRemoveAdsPurchased(true);
  EXPECT_FALSE(ads().CanShowInterstitialAd());
  EXPECT_FALSE(ads().CanShowOpenAd());
  EXPECT_FALSE(ads().CanShowBannerAd());
  StartAds();
  // Only rewarded videos are loaded in a run that starts with ads removed.
  EXPECT_TRUE(ads().IsRewardVideoAdLoaded);
  EXPECT_FALSE(ads().IsInterstitialAdLoaded);
  EXPECT_FALSE(ads().IsOpenAdLoaded);
  EXPECT_FALSE(ads().IsBannerAdLoaded);
  EXPECT_FALSE(net().bannerCreated());
}

TEST_F(AdsPolicyTest, RewardedVideosHaveNoPolicyButTheirSwitch) {
  GameHelper::SetLevel(1);
  GameHelper::SetIsRemoveAdsPurchased(true);
  StartAds();
  EXPECT_TRUE(BoardServices::RewardVideoLoaded());
  // The three singletons are dropped together and then set up again, so that nothing loaded in the
  // first half can pass for a result of the second.
  AdManager::Reset();
  AdMaxManager::Reset();
  HouseAdNetwork::Reset();
  GameHelper::AdsConfigData->rewarded.allow_ads = false;
  InstallAds();
  StartAds();
  EXPECT_TRUE(net().IsReady(HouseAdKind::Rewarded)) << "the video loaded";
  EXPECT_FALSE(BoardServices::RewardVideoLoaded()) << "but reward buttons stay off";
}

TEST_F(AdsPolicyTest, AVideoClosedEarlyGrantsNothingAndAWatchedOneGrantsOnce) {
  StartAds();
  int earned = 0, notEarned = 0;
  // Counts true and false answers apart, so a callback run twice, or first with one answer and
  // then with the other, shows up in the sums.
  auto done = [&](bool e) { (e ? earned : notEarned) += 1; };
  BoardServices::ShowRewardVideo(done);
  ASSERT_TRUE(net().IsShowing());
  h->Advance(4.5);  // short of the 5 s
  ASSERT_TRUE(h->Tap("btnAdClose"));
  EXPECT_EQ(earned, 0);
  EXPECT_EQ(notEarned, 1);
  EXPECT_EQ(GameHelper::RewardVideoAdsViewCount(), 0);
  EXPECT_FALSE(ads().IsRewardVideoAdLoaded);
  h->Advance(1.5);
  ASSERT_TRUE(ads().IsRewardVideoAdLoaded) << "a closed video loads the next one";

  BoardServices::ShowRewardVideo(done);
  // The reward is due at 5 seconds with the ad still open, so the callback has already run when
  // the close button is tapped.
  h->Advance(5.2);
  EXPECT_EQ(earned, 1) << "the reward comes at the watch time";
  ASSERT_TRUE(h->Tap("btnAdClose"));
  EXPECT_EQ(earned, 1);
  EXPECT_EQ(notEarned, 1) << "closing after the reward takes nothing away and adds nothing";
  EXPECT_EQ(GameHelper::RewardVideoAdsViewCount(), 1);
  EXPECT_TRUE(Sent("reward_ad_view_count", "1"));
}

TEST_F(AdsPolicyTest, AVideoThatCannotShowLetsTheFlowGoOn) {
  StartAds();
  net().settings.failDisplay = true;
  int earned = 0, notEarned = 0;
  BoardServices::ShowRewardVideo([&](bool e) { (e ? earned : notEarned) += 1; });
  EXPECT_EQ(notEarned, 1);
  EXPECT_EQ(earned, 0);
  EXPECT_FALSE(net().IsShowing());
  // Before the SDK is up nothing is shown and the caller hears so at once.
  AdMaxManager::Reset();
  BoardServices::ShowRewardVideo([&](bool e) { (e ? earned : notEarned) += 1; });
  EXPECT_EQ(earned, 0);
}

TEST_F(AdsPolicyTest, AccountingSendsTheViewColumnsAndRunsTheCompletionOnce) {
  GameHelper::SetLevel(5);
  StartAds();
  int done = 0;
  ads().ShowInterstitialAds([&] { ++done; });
  h->Advance(2.1);
  ASSERT_TRUE(h->Tap("btnAdClose"));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(ads().InterstitialAdsShowCount, 1);
  EXPECT_TRUE(Sent("interstitial_ad_view_count", "1"));
  h->AdvanceWallClock(200);
  // Adding 10 here and 1 above lets one number show who ran: 11 is one run of each, 12 or 21 would
  // be a repeat.
  ads().ShowOpenAds([&] { done += 10; });
  h->Advance(2.1);
  ASSERT_TRUE(h->Tap("btnAdClose"));
  EXPECT_EQ(done, 11);
  EXPECT_TRUE(Sent("open_ad_view_count", "1"));
  EXPECT_FALSE(GameHelper::CanShowAppBgFgSwitchAd) << "the return from an ad is no return from the background";
}

TEST_F(AdsPolicyTest, RevenueGoesToAttributionOnlyForRealPlayers) {
  GameHelper::SetLevel(5);
  StartAds();
  ads().ShowInterstitialAds(nullptr);
  auto count = [](const std::string& sink, const std::string& name) {
    int n = 0;
    for (const auto& r : AdReports::Recorded()) n += r.sink == sink && r.name == name;
    return n;
  };
  // The ad is still open, so the revenue is recorded at its display, not at its close.
  EXPECT_EQ(count("attribution", "ad_revenue"), 1);
  EXPECT_EQ(count("analytics", "ad_impression"), 1);
  const auto& imp = AdReports::Recorded().back();
  std::vector<std::string> keys;
  for (const auto& [k, v] : imp.params.items()) keys.push_back(k);
  // Vectors compare in order, so a parameter that is added, dropped or moved fails here.
  EXPECT_EQ(keys, (std::vector<std::string>{"ad_platform", "ad_source", "ad_unit_name", "ad_format", "value", "currency"}));

  h->Advance(2.1);
  h->Tap("btnAdClose");
  AdReports::Clear();
  GameHelper::SetIsTestPlayer(true);
  // Both clocks are needed: 60 seconds of wall time to pass the 50-second gap, and game time for
  // the next interstitial to load.
  h->AdvanceWallClock(60);
  h->Advance(1.5);
  ads().ShowInterstitialAds(nullptr);
  EXPECT_EQ(count("attribution", "ad_revenue"), 0);
  EXPECT_EQ(count("analytics", "ad_impression_test"), 1);
}

TEST_F(AdsPolicyTest, TheBannerShowsWhenLoadedAndMovesTheLayoutEvents) {
  GameHelper::SetLevel(5);
  int displayEvents = 0;
  AppEventsListener::eventBannerAdDisplayStatusUpdate.AddListener(nullptr, [&] { ++displayEvents; });
  StartAds();
  ASSERT_TRUE(ads().IsBannerAdLoaded);
  ads().ShowBannerAd();
  EXPECT_TRUE(ads().IsBannerAdVisible);
  EXPECT_TRUE(net().bannerOnScreen());
  ads().HideBannerAd();
  EXPECT_FALSE(net().bannerOnScreen());
  ads().ShowBannerAd();
  ads().DestroyBannerAd();
  EXPECT_FALSE(ads().IsBannerAdLoaded);
  EXPECT_FALSE(net().bannerOnScreen());
  // Show, hide, show and destroy raise the event once each, which makes 4; loading the banner
  // raises none.
  EXPECT_EQ(displayEvents, 4);
  // The event outlives the test and its listener holds a reference to a local counter, so it must
  // be removed before the test returns.
  AppEventsListener::eventBannerAdDisplayStatusUpdate.Clear();
}

// Every ad on screen carries one "Ad" mark: a full-screen ad over the banner shows its own only.
TEST_F(AdsPolicyTest, AFullScreenAdOverTheBannerShowsOneAdMark) {
  GameHelper::SetLevel(5);
  StartAds();
  ads().ShowBannerAd();
  auto marks = [&] {
    int n = 0;
    // Walks the dumped object tree and passes visibility down: a mark counts when it and all its
    // ancestors are active, and an object without an active entry counts as hidden. It is a
    // std::function because a plain lambda has no name to call itself by.
    std::function<void(const nlohmann::ordered_json&, bool)> walk = [&](const nlohmann::ordered_json& o, bool shown) {
      shown = shown && o.value("active", false);
      if (shown && o.value("name", "") == "imgAdMark") ++n;
      if (o.contains("children"))
        for (const auto& c : o["children"]) walk(c, shown);
    };
    const auto d = h->Dump();
    for (const char* roots : {"objects", "persistent"})
      for (const auto& o : d[roots]) walk(o, true);
    return n;
  };
  h->Advance(0.1);
  EXPECT_EQ(marks(), 1) << "the banner's";
  for (const HouseAdKind kind : {HouseAdKind::Interstitial, HouseAdKind::Rewarded}) {
    ASSERT_TRUE(net().IsReady(kind)) << HouseAdKindName(kind);
    // Goes to the network directly, past AdManager's policy, so no gap can refuse the ad.
    net().Show(kind);
    ASSERT_TRUE(net().IsShowing());
    h->Advance(0.1);
    EXPECT_EQ(marks(), 1) << HouseAdKindName(kind);
    // Long enough for both kinds: an interstitial can be closed after 2 seconds, and a rewarded
    // video has reached its 5.
    h->Advance(5.1);
    ASSERT_TRUE(h->Tap("btnAdClose")) << h->lastError();
    h->Advance(1.5);
    EXPECT_EQ(marks(), 1) << "the banner's again, after the " << HouseAdKindName(kind);
    EXPECT_TRUE(net().bannerOnScreen());
  }
}

}  // namespace qv::shoptest

namespace qv::shoptest {

class AdsLifeCycleTest : public AdsPolicyTest {};

TEST_F(AdsLifeCycleTest, ReturningFromTheBackgroundShowsAnAppOpenAdWhenThePolicyAllows) {
  AppLifeCycle::Install();
  h->Build([] { AppDelegate::Host(); });
  GameHelper::SetLevel(5);
  GameHelper::CurrentSceneId = SceneId::SceneIdHome;
  StartAds();
  ASSERT_TRUE(ads().IsOpenAdLoaded);
  h->RunScript("background\nforeground\nframes 2\n");
  EXPECT_FALSE(net().IsShowing()) << "the first return only arms the switch";
  h->RunScript("background\nforeground\nframes 2\n");
  ASSERT_TRUE(net().IsShowing());
  EXPECT_EQ(net().showingKind(), HouseAdKind::AppOpen);
  h->Advance(2.1);
  ASSERT_TRUE(h->Tap("btnAdClose"));
  EXPECT_EQ(GameHelper::OpenAdsViewCount(), 1);
  // Back again at once: the gap holds it.
  h->Advance(1.5);
  // The next ad has had its game time to load, so what refuses here is the 120-second gap and not
  // a missing ad.
  h->RunScript("background\nforeground\nframes 2\n");
  EXPECT_FALSE(net().IsShowing());
}

TEST_F(AdsLifeCycleTest, TheDumpHasItsAdsAndShopSections) {
  AddAdsDumpSection();
  AddShopDumpSection();
  StartAds();
  const auto d = h->Dump();
  ASSERT_TRUE(d.contains("ads"));
  ASSERT_TRUE(d.contains("shop"));
  EXPECT_TRUE(d["ads"]["loaded"]["rewarded"].get<bool>());
  EXPECT_TRUE(d["ads"]["gaps"].contains("interstitialWait"));
  EXPECT_TRUE(d["shop"]["pendingPurchases"].is_array());
}

}  // namespace qv::shoptest
