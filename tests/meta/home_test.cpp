// Home screen: the appear animation, the landing popups in their order, the free-coins button, the
// cover ad, the login reward paid once, the switches, theme and language changes.
#include <gtest/gtest.h>

#include "frame/widgets/localized_text.h"
#include "meta/daily_bonus_manager.h"
#include "meta/language_select_popup.h"
#include "meta/lucky_wheel_popup.h"
#include "meta/meta_fixture.h"
#include "meta/settings_popup.h"
#include "meta/theme_select_popup.h"
#include "frame/widgets/ui_skin.h"
#include "platform/ui/image.h"

namespace qv {

// Loads the home scene with a chosen level, session and coin count and checks what it shows by
// itself and how it reacts to taps and events. GameHelper::UserBeenWelcomed separates a first
// landing from a return from the board, and the landing popups and the cover ad depend on it. The
// usual path is to prepare the saved state, load the home, advance the clock and then read which
// popup is on top. The state must be in place before the load, since the landing decisions are
// taken from it.
class HomeTest : public MetaTest {
 protected:
  void SetUp() override {
    MetaTest::SetUp();
    // The flag is static and outlives a test, so it is cleared here and again in TearDown; a test
    // that leaves it set would turn the next first landing into a return.
    GameHelper::UserBeenWelcomed = false;
  }
  void TearDown() override {
    GameHelper::UserBeenWelcomed = false;
    MetaTest::TearDown();
  }
  // Writes just the saved login state, with no login flow behind it: signed in, and the login
  // reward still to be paid.
  void SignInWithFacebook() {
    GameHelper::SetSignedAs(std::string(AppConst::LoginTypeFacebook));
    GameHelper::SetFacebookLoginRewardCollectedStatus(false);
  }
  // Which landing popup shows now, by id (0: none).
  int TopPopup() {
    auto ids = AppPopupsManager::Ensure().ShowingPopupIds();
    // The last id is taken as the popup on top. Zero means none, so it must not be used as a
    // popup's id.
    return ids.empty() ? 0 : ids.back();
  }
  void CloseArrear() {
    // Tries the popup's own path first and falls back to the bare name if that path finds nothing.
    GameObject* btn = h->Find("ArrearBonusPopup/goPopupView/btnClose");
    if (!btn) btn = h->Find("btnClose");
    // In a helper an ASSERT leaves just the helper: the calling test carries on and then fails at
    // its own coin check.
    ASSERT_NE(btn, nullptr);
    ASSERT_TRUE(TapButton(btn->GetComponent<Button>()));
    h->Advance(2);
  }
};

TEST_F(HomeTest, AppearsInThreeQuartersOfASecondThenUnblocks) {
  Player(3, 1);
  // Loaded directly instead of through Home(), so the animation can be observed from its first
  // frame.
  h->LoadScene(HomeManager::kSceneName);
  h->Frames(1);
  HomeManager* home = HomeManager::Current();
  ASSERT_NE(home, nullptr);
  EXPECT_FALSE(home->btnPlay->gameObject()->activeSelf());
  EXPECT_TRUE(AppPopupsManager::Ensure().interactionBlocker->IsVisible());
  // Brackets the animation: unfinished after about 0.6 s, finished after about 0.85 s. The blocker
  // gets another 0.6 s to go, since it may outlast the animation.
  h->Advance(0.6);
  EXPECT_FALSE(home->appearFinished());
  h->Advance(0.25);
  EXPECT_TRUE(home->appearFinished());
  EXPECT_TRUE(home->btnPlay->gameObject()->activeSelf());
  EXPECT_EQ(Count("home_scene_appear"), 1);
  h->Advance(0.6);
  EXPECT_FALSE(AppPopupsManager::Ensure().interactionBlocker->IsVisible());
  EXPECT_FLOAT_EQ(home->imgLogo->color.a, 1.f);
}

// Each popup has to be closed before the next one may show, and the coins prove what was paid at
// which step: 100 + 40 = 140 after the arrear bonus, then 140 + 200 = 340 after the login reward.
// Level 5 and session 3 are high enough for the daily bonus to open by itself at the end.
TEST_F(HomeTest, FirstLandingOrderIsArrearThenLoginRewardThenDailyBonus) {
  Player(5, 3, 100);
  SignInWithFacebook();
  AppDefault::RewardsData arrear;
  arrear.coins = 40;
  GameHelper::ArrearBonus = arrear;
  Home(1.6);
  h->Advance(1.5);
  ASSERT_EQ(TopPopup(), AppPopupsManager::PopupIdArrearBonus);
  CloseArrear();
  EXPECT_EQ(GameHelper::TotalCoins(), 140u);
  h->Advance(1.5);
  ASSERT_EQ(TopPopup(), AppPopupsManager::PopupIdReward);
  EXPECT_EQ(RewardPopup::Get()->rewardValue(), 200);
  // The collected mark may be set only together with the coins; set any earlier, leaving the app
  // while the reward shows would lose it.
  EXPECT_FALSE(GameHelper::FacebookLoginRewardCollectedStatus()) << "not yet credited";
  CollectReward();
  EXPECT_TRUE(GameHelper::FacebookLoginRewardCollectedStatus());
  EXPECT_EQ(GameHelper::TotalCoins(), 340u);
  h->Advance(1.5);
  EXPECT_EQ(TopPopup(), AppPopupsManager::PopupIdDailyBonus);
}

TEST_F(HomeTest, BackFromTheBoardTheWheelOpensByItselfOnlyWhenItsVideoSpinIsReady) {
  Player(5, 3, 100);
  ads.videoLoaded = true;
  // An uncollected daily bonus would open on landing, and the check for no popup at all could not
  // hold.
  DailyBonusManager::MarkDayCollected(DailyBonusManager::FindActiveDayIndex());  // today's bonus taken
  GameHelper::UserBeenWelcomed = false;
  Home(2.5);
  EXPECT_EQ(TopPopup(), 0) << "first landing: no wheel";
  // Nothing but this flag changes between the two landings, so it alone accounts for the wheel.
  GameHelper::UserBeenWelcomed = true;  // back from a level
  Home(2.5);
  EXPECT_EQ(TopPopup(), AppPopupsManager::PopupIdLuckyWheel);
}

TEST_F(HomeTest, FreeCoinsVideoButtonFromLevelSix) {
  // Stamping the video spin with the current time starts its waiting period, which keeps the wheel
  // from covering the button.
  GameHelper::SetSecondsSinceWheelSpinByAd(Now());  // the wheel's video spin waits: no wheel by itself
  const struct { int level; bool shown; } cases[] = {{5, false}, {6, true}};
  for (const auto& c : cases) {
    Player(c.level, 1);
    ads.videoLoaded = true;
    HomeManager* home = Home();
    EXPECT_EQ(home->btnRewardVideoAd->gameObject()->activeSelf(), c.shown) << c.level;
  }
  // A tap plays the video and shows 100 coins; collecting pays them once.
  HomeManager* home = HomeManager::Current();
  // The loop ended at level 6, so the current home is the one that shows the button. The
  // difference is measured from here, which makes the result independent of the starting coins.
  const uint64_t before = GameHelper::TotalCoins();
  ASSERT_TRUE(TapButton(home->btnRewardVideoAd));
  EXPECT_EQ(ads.videosShown, 1);
  h->Advance(0.5);
  ASSERT_TRUE(Showing(AppPopupsManager::PopupIdReward));
  EXPECT_EQ(RewardPopup::Get()->rewardValue(), 100);
  CollectReward();
  EXPECT_EQ(GameHelper::TotalCoins() - before, 100u);
}

// The expected answers fit a gap counted in multiples of 3 from session 2 on: sessions 3 and 6
// show the ad, session 4 does not.
TEST_F(HomeTest, CoverAdBySessionRule) {
  AppDefault::AdsConfig cfg;
  cfg.open.allow_ads_cover = true;
  cfg.open.cover_ads_start_session = 2;
  cfg.open.cover_ads_gap_session = 3;
  GameHelper::AdsConfigData = cfg;
  int shown = 0;
  MetaServices::Get().isOpenAdLoaded = [] { return true; };
  // Counts instead of showing an ad. It holds a reference to the local counter, so it may be
  // called only while this test runs.
  MetaServices::Get().showOpenAd = [&] { ++shown; };
  const struct { int64_t session; int shown; } cases[] = {{3, 1}, {4, 0}, {6, 1}};
  for (const auto& c : cases) {
    shown = 0;
    // Makes every case a first landing again; otherwise the earlier cases would turn the later
    // ones into returns.
    GameHelper::UserBeenWelcomed = false;
    Player(3, c.session);
    Home(1.5);
    EXPECT_EQ(shown, c.shown) << c.session;
  }
  shown = 0;
  // The session is still 6, which showed the ad a moment ago, and the flag is not cleared this
  // time, so the return alone is what suppresses it.
  Home(1.5);  // back from the board: never
  EXPECT_EQ(shown, 0);
}

TEST_F(HomeTest, SwitchesPersistAtOnceAndMusicStops) {
  Player(3, 1);
  Home();
  SettingsPopup* s = SettingsPopup::Create();
  s->ShowPopup(nullptr);
  h->Advance(0.5);
  ASSERT_TRUE(TapButton(s->btnMusic));
  EXPECT_FALSE(GameHelper::MusicStatus());
  // The default given is 1, so a 0 can only come from a value already written to the store.
  EXPECT_EQ(store->GetInt("QvMusicStatus", 1), 0);
  ASSERT_TRUE(TapButton(s->btnSound));
  EXPECT_FALSE(GameHelper::SoundStatus());
  EXPECT_EQ(store->GetInt("QvSoundStatus", 1), 0);
  // A second tap on the same button switches back, so it works as a toggle.
  ASSERT_TRUE(TapButton(s->btnMusic));
  EXPECT_TRUE(GameHelper::MusicStatus());
  // Services of later releases answer "not available".
  ASSERT_TRUE(TapButton(s->btnFbLogin));
  h->Advance(0.5);
  EXPECT_TRUE(Showing(AppPopupsManager::PopupIdAlert));
}

// Tapping a theme merely selects it; Confirm applies it. The first half picks Cars and leaves by
// the close button, so Fruits must remain. The second half picks Aqua and confirms.
TEST_F(HomeTest, ThemeChangeReloadsTheHomeAtOnceAndCloseKeepsTheOld) {
  Player(3, 1);
  HomeManager* home = Home();
  ThemeSelectPopup* t = ThemeSelectPopup::Create();
  t->ShowPopup(nullptr);
  h->Advance(0.5);
  t->OnThemeSelectTapAction(nullptr, ThemeType::Fruits);  // the current one: nothing
  EXPECT_EQ(Count("btn_tap"), 0);
  t->OnThemeSelectTapAction(nullptr, ThemeType::Cars);
  ASSERT_TRUE(TapButton(t->btnClose));
  h->Advance(0.5);
  EXPECT_EQ(GameHelper::CurrentTheme(), ThemeType::Fruits);

  int raised = 0;
  AppEventsListener::eventThemeUpdated.AddListener(home, [&] { ++raised; });
  // The first popup was closed, so it is asked for again instead of reusing the old pointer.
  t = ThemeSelectPopup::Create();
  t->ShowPopup(nullptr);
  h->Advance(0.5);
  t->OnThemeSelectTapAction(nullptr, ThemeType::Aqua);
  ASSERT_TRUE(TapButton(t->btnConfirm));
  EXPECT_EQ(GameHelper::CurrentTheme(), ThemeType::Aqua);
  // Checked right after the tap with no time advanced: the event is raised within the confirm, and
  // once.
  EXPECT_EQ(raised, 1);
  // Read through the pointer taken at the start, so the new background has to reach the home
  // object that already exists.
  EXPECT_EQ(home->backgroundPath(), "Images/Themes/aqua/bg");
}

TEST_F(HomeTest, LanguageChangeRerendersVisibleTextsAtOnce) {
  Player(7, 1);
  HomeManager* home = Home();
  Localization::Get().SelectLocale("en");
  h->Frames(1);
  Label* play = home->btnPlay->gameObject()->Find("txtCaption")->GetComponent<Label>();
  Label* level = home->txtCurrentLevel->textComp;
  // Copies, so the later comparisons are against the English strings and not against whatever the
  // labels hold by then.
  const std::string enPlay = play->text(), enLevel = level->text();
  LanguageSelectPopup* l = LanguageSelectPopup::Create();
  l->ShowPopup(nullptr);
  h->Advance(0.5);
  // Looked up by code, so the test does not depend on the order of the languages in the list.
  const int ru = LocaleList::IndexOf(Localization::Get().AvailableLocales(), "ru");
  // Selects the row; the language changes with the OK button below.
  l->OnLanguageSelectTapAction(nullptr, ru);
  ASSERT_TRUE(TapButton(l->btnOk));
  h->Advance(0.5);
  EXPECT_EQ(Localization::Get().SelectedLocale().code, "ru");
  EXPECT_NE(play->text(), enPlay);
  EXPECT_NE(level->text(), enLevel);
  EXPECT_NE(level->text().find('7'), std::string::npos) << "the level number stays";
  // The selected language is shared state, so English is put back for whatever runs next.
  Localization::Get().SelectLocale("en");
}

}  // namespace qv

namespace qv {

TEST_F(HomeTest, BackFromTheBackgroundTheWheelCountDownFollowsTheWallClock) {
  Player(3, 1);
  GameHelper::SetSecondsSinceWheelSpinByAd(Now());
  HomeManager* home = Home();
  EXPECT_FALSE(home->canSpinWheelByAd());
  // The script moves the wall clock by 14400 s, four hours, while the app is in the background,
  // with no game time passing for it. A count-down driven by game time alone would still be
  // waiting; the two frames after the return let the home read the clock again.
  ASSERT_EQ(h->RunScript("background\nclock +14400\nforeground\nframes 2\n").exitCode, 0);
  EXPECT_TRUE(home->canSpinWheelByAd());
}

TEST_F(HomeTest, DynamicTextKeepsWorkingWithBadArguments) {
  Player(3, 1);
  HomeManager* home = Home();
  LocalizeDynamicText* level = home->txtCurrentLevel;
  level->UpdateValue(int64_t{9}, 5);  // out of bounds: logged, nothing changes
  // The one argument is the level given to Player above, unchanged by the rejected index.
  EXPECT_EQ(level->arguments(), std::vector<std::string>{"3"});
  // The third argument is a colour: it wraps the value in colour tags within the text, and the
  // level's place in the sentence stays with the translation.
  level->UpdateValue(int64_t{12}, 0, "#ff0000");
  EXPECT_NE(level->textComp->text().find("<color=#ff0000>12</color>"), std::string::npos);
  // No parameters: logged, and the single argument 1 stands in.
  GameObject* go = UiSkin::Text("txtEmpty", home->gameObject(), "", {0, 0}, {100, 50}, 30)->gameObject();
  LocalizeDynamicText* empty = LocalizeDynamicText::Attach(*go, "generic_level", {});
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->arguments(), std::vector<std::string>{"1"});
}

// VersionText reads the flag on each call, so both forms can be compared within one run.
TEST_F(HomeTest, VersionLineOutsideProductionCarriesTheMemory) {
  GameHelper::IsProductionBuild = true;
  const std::string production = SettingsPopup::VersionText();
  GameHelper::IsProductionBuild = false;
  const std::string test = SettingsPopup::VersionText();
  EXPECT_EQ(production.find("MB"), std::string::npos);
  EXPECT_EQ(production.back(), ')');
  EXPECT_NE(test.find(std::to_string(GameHelper::SystemTotalRamInMB)), std::string::npos);
  EXPECT_GT(test.size(), production.size());
}

}  // namespace qv

namespace qv {

// On a phone the banner is taller than the room under the level-list button: the bottom buttons
// step up while it shows and back down when it goes.
TEST_F(HomeTest, TheBottomButtonsKeepClearOfTheBanner) {
  // At level 7, above the level from which the free-coins button appears, with the banner already
  // visible before the home loads, so the first layout has to allow for it.
  Player(7, 1);
  ads.bannerVisible = true;
  HomeManager* home = Home();
  const float screenH = static_cast<float>(h->engine().screenHeight());
  // On a screen 960 high this gives 960 - 75 = 885: the button's lower edge may reach that line
  // but not pass it.
  const float bannerTop = screenH - 150 * 0.5f;  // 150 reference units on a 540x960 phone
  // Runs a frame before measuring, because the new position is drawn then. Screen y grows
  // downwards, so the lower edge is y + h. Without a rectangle it answers one pixel below the
  // screen, which makes the checks with a banner fail.
  auto levelsBottom = [&] {
    h->Frames(1);
    const auto r = h->engine().renderer().ScreenRectOf(*home->btnAllLevels->gameObject());
    return r ? r->y + r->h : screenH + 1;
  };
  EXPECT_LE(levelsBottom(), bannerTop);
  ads.bannerVisible = false;
  // Changing the flag moves nothing by itself; the home reacts to this event and then asks whether
  // the banner is visible.
  AppEventsListener::eventBannerAdDisplayStatusUpdate.Raise();
  EXPECT_GT(levelsBottom(), bannerTop) << "back in its place without a banner";
  ads.bannerVisible = true;
  AppEventsListener::eventBannerAdDisplayStatusUpdate.Raise();
  EXPECT_LE(levelsBottom(), bannerTop);
}

}  // namespace qv
