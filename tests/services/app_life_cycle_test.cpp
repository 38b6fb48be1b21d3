// The application's life cycle: the app-open ad on return, the banner, the arrear wait, the
// language and the games service.
#include "frame/app_delegate.h"
#include "frame/app_delegate_services.h"
#include "frame/app_events_listener.h"
#include "frame/frame_fixture.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/alert_popup.h"
#include "platform/l10n/localization.h"
#include "services/ads_service.h"
#include "services/app_life_cycle.h"
#include "services/games_service.h"

namespace qv {
namespace {

// Drives the application's life-cycle object with scripted background and foreground changes and
// with direct calls, and counts what it asks of the ads and games services. The two fakes stand
// behind the static AdsService and GamesService; the ads fake just counts, and the games fake
// answers at once, so results can be read without waiting. The fixture installs the life cycle,
// creates its host and keeps a pointer to it. Much of the state is global: CurrentSceneId and
// CanShowAppBgFgSwitchAd decide whether a return shows an ad, so tests set them first.
struct FakeAds : AdsService {
  bool openReady = true, bannerAllowed = true, bannerLoaded = false;
  int openShown = 0, bannerShown = 0;
  bool CanShowBannerAd() const override { return bannerAllowed; }
  bool IsBannerAdLoaded() const override { return bannerLoaded; }
  void ShowBannerAdvertisement() override { ++bannerShown; }
  bool CanShowOpenAd() const override { return openReady; }
  void ShowOpenAdvertisement() override { ++openShown; }
};

struct FakeGames : GamesService {
  int status = 0, reports = 0;
  // Answers at once with status, whose 0 counts as a successful sign-in in the leaderboard test.
  void Authenticate(bool, std::function<void(int)> done) override { done(status); }
  void ReportScore(const std::string&, int64_t, std::function<void(bool)> done) override {
    ++reports;
    done(true);
  }
};

class AppLifeCycleTest : public frametest::FrameTest {
 protected:
  // The fixture shares ownership, so the counters can still be read after
  // AdsService::Set(nullptr).
  std::shared_ptr<FakeAds> ads = std::make_shared<FakeAds>();
  std::shared_ptr<FakeGames> games = std::make_shared<FakeGames>();
  AppLifeCycle* life = nullptr;

  void SetUp() override {
    FrameTest::SetUp();
    AdsService::Set(ads);
    GamesService::Set(games);
    AppLifeCycle::Install();
    AppDelegate::Host();
    h->Frames(2);
    life = AppLifeCycle::Get();
    ASSERT_TRUE(life);
  }
  void TearDown() override {
    AdsService::Set(nullptr);
    GamesService::Set(nullptr);
    // The hooks are static and may capture locals of a test by reference, so they are emptied
    // before the next one runs.
    AppDelegate::Hooks() = AppDelegateHooks{};
    AppLifeCycle::Hooks() = AppLifeCycleHooks{};
    FrameTest::TearDown();
  }
  // The frame after each change lets it be handled before the next one or the check.
  void BackAndForth() { ASSERT_EQ(h->RunScript("background\nframes 1\nforeground\nframes 1\n").exitCode, 0); }
};

TEST_F(AppLifeCycleTest, AppOpenAdOnReturnOnlyAfterTheFirstForegroundAndNotInTheLaunch) {
  GameHelper::CurrentSceneId = SceneId::SceneIdHome;
  BackAndForth();
  EXPECT_EQ(ads->openShown, 0) << "the first return after start shows none";
  EXPECT_TRUE(GameHelper::CanShowAppBgFgSwitchAd);
  BackAndForth();
  EXPECT_EQ(ads->openShown, 1);
  // A rewarded video takes the player out and back: that return is not one from the background.
  GameHelper::CanShowAppBgFgSwitchAd = false;
  BackAndForth();
  EXPECT_EQ(ads->openShown, 1);
  // The return just before showed nothing but set the switch again, so this one shows the second
  // ad.
  BackAndForth();
  EXPECT_EQ(ads->openShown, 2);
  GameHelper::CurrentSceneId = SceneId::SceneIdLaunch;
  BackAndForth();
  EXPECT_EQ(ads->openShown, 2);
  EXPECT_FALSE(GameHelper::IsAppInBackground);
  ASSERT_EQ(h->RunScript("background\nframes 1\n").exitCode, 0);
  EXPECT_TRUE(GameHelper::IsAppInBackground);
}

TEST_F(AppLifeCycleTest, WithoutAdsNothingShowsAndTheBannerWaitsForItsLoad) {
  AdsService::Set(nullptr);
  GameHelper::CurrentSceneId = SceneId::SceneIdHome;
  // Set by hand, so that the missing service is the only reason for no ad.
  GameHelper::CanShowAppBgFgSwitchAd = true;
  BackAndForth();
  life->CheckForBannerAd();
  EXPECT_EQ(ads->openShown + ads->bannerShown, 0);

  AdsService::Set(ads);
  life->CheckForBannerAd();
  EXPECT_EQ(ads->bannerShown, 0);
  // A failed load leaves the listener in place, so a later success still shows the banner.
  AppEventsListener::eventBannerAdLoadStatus.Raise(false);
  EXPECT_EQ(ads->bannerShown, 0);
  AppEventsListener::eventBannerAdLoadStatus.Raise(true);
  AppEventsListener::eventBannerAdLoadStatus.Raise(true);
  EXPECT_EQ(ads->bannerShown, 1) << "shown once, then the listener is gone";
  ads->bannerLoaded = true;
  life->CheckForBannerAd();
  EXPECT_EQ(ads->bannerShown, 2);
}

TEST_F(AppLifeCycleTest, ArrearBonusWaitsWhileAPopupShowsThenAboutOneSecondAfter) {
  std::vector<std::string> shown;
  AppLifeCycle::Hooks().showArrearBonusPopup = [&](const std::string& title) { shown.push_back(title); };
  life->ShowArrearBonus("Arrear Bonus");
  EXPECT_TRUE(shown.empty()) << "nothing owed";

  GameHelper::ArrearBonus = AppDefault::RewardsData{50, 0, 0, 0};
  AlertPopup* alert = AlertPopup::Get();
  ASSERT_TRUE(alert);
  alert->ShowWithOkButton("Settings", "open", nullptr);
  h->Advance(0.5);
  // Asked while the alert is up, the request is kept, not dropped: nothing for 3 seconds, nothing
  // 0.3 seconds after the alert is closed, shown by 1.3 seconds.
  life->ShowArrearBonus("Arrear Bonus");
  h->Advance(3);
  EXPECT_TRUE(shown.empty());
  ASSERT_TRUE(h->Tap("btnOk"));
  h->Advance(0.3);
  EXPECT_TRUE(shown.empty());
  h->Advance(1);
  EXPECT_EQ(shown, std::vector<std::string>{"Arrear Bonus"});
}

TEST_F(AppLifeCycleTest, LanguageChangesOnlyToAnotherLanguageOnceReady) {
  Localization& l10n = Localization::Get();
  ASSERT_TRUE(life->isLocalizationSettingsInitialized());
  ASSERT_GT(l10n.AvailableLocales().size(), 2u);
  const int before = life->SelectedLocaleIdx();
  life->ChangeLocale(before);
  EXPECT_EQ(l10n.SelectedLocaleIndex(), before);
  // More than two locales were asserted above, so 1 and 2 are both valid and one of them differs
  // from before.
  const int other = before == 1 ? 2 : 1;
  life->ChangeLocale(other);
  EXPECT_EQ(life->SelectedLocaleIdx(), other);
  EXPECT_EQ(l10n.SelectedLocaleIndex(), other);
  // An index out of range is ignored and leaves the selection as it was.
  life->ChangeLocale(99);
  EXPECT_EQ(l10n.SelectedLocaleIndex(), other);
  life->ChangeLocale(before);
}

TEST_F(AppLifeCycleTest, ScreensReachTheDutiesThroughTheApplicationObject) {
  AppDelegateServices& slots = AppDelegateServices::Get();
  ASSERT_TRUE(slots.checkForBannerAd && slots.showArrearBonus && slots.changeLocale && slots.quitGame &&
              slots.revokeAccount && slots.showRevokePopup);
  ads->bannerLoaded = true;
  slots.checkForBannerAd();
  EXPECT_EQ(ads->bannerShown, 1);
  GameHelper::CanShowAppBgFgSwitchAd = true;
  slots.showLeaderboards();
  EXPECT_FALSE(GameHelper::CanShowAppBgFgSwitchAd) << "the return from the leaderboards is no return from the background";
}

TEST_F(AppLifeCycleTest, LeaderboardReportNeedsASignIn) {
  GamesService::Set(nullptr);  // the desktop stand-in
  life->LoginToGamesService(false);
  EXPECT_FALSE(GameHelper::ConnectedToGamesService);
  GamesService::Set(games);
  life->UpdateTotalStarsToLeaderboard();
  // The report made without a sign-in is dropped, not kept for later: after the sign-in and one
  // more call the count is 1, not 2.
  EXPECT_EQ(games->reports, 0);
  life->LoginToGamesService(true);
  EXPECT_TRUE(GameHelper::ConnectedToGamesService);
  life->UpdateTotalStarsToLeaderboard();
  EXPECT_EQ(games->reports, 1);
  GameHelper::ConnectedToGamesService = false;
}

}  // namespace
}  // namespace qv
