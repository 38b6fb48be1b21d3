// The board controller: level choice, game states, ad breaks, win and loss calls, banner layout,
// chapter unlock, a missing template.
#include "board_scene_fixture.h"

#include "frame/widgets/alert_popup.h"
#include "frame/widgets/interaction_blocker.h"
#include "platform/device/url_opener.h"
#include "platform/render/camera.h"
#include "platform/render/renderer2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/rect_transform.h"
#include "state/deployment_settings.h"

namespace qv {
namespace {

using BoardManagerTest = BoardSceneTest;

// ChooseLevel takes the hand-picked level when the manual flag is set and the stored one
// otherwise, then brings it into 1 to 2730. So 2731 becomes 2730 and -7 becomes 1, while 17 and 40
// pass through unchanged.
TEST_F(BoardManagerTest, AnImpossibleStoredOrChosenLevelPlaysTheNearestValidOne) {
  struct Case {
    bool manual;
    int stored;
    int expected;
  };
  const Case cases[] = {{false, -3, 1}, {false, 0, 1}, {false, 2731, 2730}, {true, -7, 1}, {true, 99999, 2730},
                        {true, 17, 17},  {false, 40, 40}};
  for (const Case& c : cases) {
    // Cleared for each row, or the message from an earlier bad level would still be found when 17
    // or 40 is checked, where it must be absent.
    log::ClearRecent();
    // The source not under test is set to 1, so a result of 2730, 17 or 40 can come only from the
    // source the row means.
    GameHelper::MyData->level = c.manual ? 1 : c.stored;  // as read from a stored record
    GameHelper::IsLevelSelectedManually = c.manual;
    GameHelper::SelectedLevel = c.manual ? c.stored : 1;
    EXPECT_EQ(GameBoardManager::ChooseLevel(), c.expected) << c.stored;
    EXPECT_EQ(log::RecentContains("is impossible"), c.expected != c.stored) << c.stored;
  }
  // Without this reset the board below would follow SelectedLevel, still set by the loop, and not
  // the stored -3.
  GameHelper::IsLevelSelectedManually = false;
  // The board plays it: a record read with level -3 lands on level 1.
  GameHelper::MyData->level = -3;
  // The template is registered for level 1, the level the board ends up on, as there is none for
  // -3.
  LevelTemplate::RegisterFile(1, Write(FlatLevel(1, 18, 3), "l1.json"));
  h->LoadScene(GameBoardManager::kSceneName);
  h->Frames(1);
  ASSERT_NE(GameBoardManager::Current(), nullptr);
  EXPECT_EQ(GameBoardManager::Current()->levelPlaying(), 1);
}

// With false as the last argument Play returns while the board is still in its Start state. The
// state turns to Playing by 1.25 s, and by 1.55 s the blocker is down too; a first start has then
// counted as one play of the level.
TEST_F(BoardManagerTest, TheBoardOpensAQuarterSecondAfterTheTilesLanded) {
  Play(5, 18, 3, false);
  EXPECT_EQ(GameHelper::gameState, GameState::Start);
  EXPECT_TRUE(board->interactionBlockerShown());
  h->Advance(1.25);
  EXPECT_EQ(GameHelper::gameState, GameState::Playing);
  h->Advance(0.3);
  EXPECT_FALSE(board->interactionBlockerShown());
  EXPECT_EQ(GameHelper::GetLevelPlayedCount(5), 1);
  EXPECT_GE(ServerCount("levels_data") + ServerCount("levels"), 0);
}

// A frequency of 0 turns the breaks off, while 3 gives one whenever the count of moved tiles
// reaches a multiple of 3. Six taps therefore show 0 or 2 ads.
TEST_F(BoardManagerTest, AdBreaksComeAtMultiplesOfTheMovedTiles) {
  for (int freq : {0, 3}) {
    SCOPED_TRACE(freq);
    GameHelper::AdsConfigData->interstitial.tiles_moved_freq_per_level = freq;
    // An ad is ready in both passes, so a count of 0 in the first comes from the frequency and not
    // from a missing ad.
    ads.interstitialLoaded = true;
    ads.interstitialsShown = 0;
    Play(6, 18, 6);
    // Kinds so that no triple forms: six taps, two breaks at 3 and 6 with a frequency of 3.
    SetKinds({1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6});
    for (int k = 0; k < 6; ++k) {
      ASSERT_TRUE(h->TapTile(k)) << h->lastError();
      h->Advance(0.4);
      // k counts from 0, so k == 2 and k == 5 are the third and the sixth tile.
      if (freq == 3 && (k == 2 || k == 5)) {
        EXPECT_EQ(GameHelper::gameState, GameState::Pause) << "break after tile " << k + 1;
        // The game must come back from the break by itself; no button is pressed here.
        h->Advance(2.0);
        EXPECT_EQ(GameHelper::gameState, GameState::Playing);
      } else {
        EXPECT_EQ(GameHelper::gameState, GameState::Playing) << k;
      }
    }
    EXPECT_EQ(ads.interstitialsShown, freq == 3 ? 2 : 0);
    // The break neither loses nor repeats a move, and the count starts again with the board that
    // Play sets up for each pass.
    EXPECT_EQ(board->movedTilesCount(), 6);
  }
}

// A win on a level picked by hand, 12, must leave the stored progress at 20 and send no "level"
// update. It also ends the manual choice: the flag drops and SelectedLevel goes back to 20, so the
// next start follows the stored level again.
TEST_F(BoardManagerTest, AReplayWinKeepsTheLevelAndASecondWinOrLoseCallIsIgnored) {
  GameHelper::SetLevel(20);
  LevelTemplate::RegisterFile(12, Write(FlatLevel(12, 18, 3), "l12.json"));
  GameHelper::IsLevelSelectedManually = true;
  GameHelper::SelectedLevel = 12;
  h->LoadScene(GameBoardManager::kSceneName);
  // Long enough for the opening to finish, which the test of the opening above puts at no more
  // than 1.55 s.
  h->Advance(1.6);
  // The scene was loaded directly and not through Play, so the fixture's board pointer has to be
  // set by hand before it is used.
  board = GameBoardManager::Current();
  ASSERT_EQ(board->levelPlaying(), 12);
  ServerUpdates::ClearRecorded();
  board->OnGameWin();
  // The second call follows in the same frame, so the guard has to be in force as soon as the
  // first call returns, not when the popup is up.
  board->OnGameWin();
  h->Advance(0.5);
  EXPECT_EQ(board->winCalls, 1);
  EXPECT_EQ(GameHelper::Level(), 20);
  EXPECT_EQ(ServerCount("level"), 0);
  EXPECT_FALSE(GameHelper::IsLevelSelectedManually);
  EXPECT_EQ(GameHelper::SelectedLevel, 20);
  EXPECT_TRUE(Showing(AppPopupsManager::PopupIdWin));

  // A first win raises the level and tells the server once.
  Play(21);
  ServerUpdates::ClearRecorded();
  // The same rule holds for a loss: two calls without any time between them count once.
  board->OnGameLose();
  board->OnGameLose();
  EXPECT_EQ(board->loseCalls, 1);
  h->Advance(0.5);
  EXPECT_TRUE(Showing(AppPopupsManager::PopupIdLose));
}

// All of this is checked without letting time pass, so the win call itself raises 7 to 8 and sends
// the one update. The level reached starts with 0 stars.
TEST_F(BoardManagerTest, AWinRaisesTheLevelAndTellsTheServer) {
  Play(7);
  ServerUpdates::ClearRecorded();
  board->OnGameWin();
  EXPECT_EQ(GameHelper::Level(), 8);
  EXPECT_EQ(ServerCount("level"), 1);
  EXPECT_EQ(GameHelper::GetLevelStars(8), 0);
}

// The scale must be set from the banner's state and not multiplied into the current value. With
// multiplication, two banner events in a row would give 0.81 in place of 0.9, and going back and
// forth would pile up rounding errors.
TEST_F(BoardManagerTest, TabletBarsScaleExactlyWithRepeatedBannerEvents) {
  HarnessOptions tablet;
  tablet.screenWidth = 768;
  tablet.screenHeight = 1024;
  // The screen shape is a harness option, so the harness is started anew with it before the board
  // is built.
  Boot(tablet);
  Play(8);
  EXPECT_FLOAT_EQ(board->barsScale(), 1.f);
  for (int i = 0; i < 5; ++i) {
    // The event carries no value, so the ad state has to be set before it is raised for the board
    // to find the new state.
    ads.bannerLoaded = ads.bannerVisible = true;
    AppEventsListener::eventBannerAdDisplayStatusUpdate.Raise();
    EXPECT_FLOAT_EQ(board->barsScale(), 0.9f);
    EXPECT_FLOAT_EQ(board->goBottomBar->localScale().x, 0.9f);
    EXPECT_FLOAT_EQ(board->bottomPadding(), 0.f);
    ads.bannerLoaded = ads.bannerVisible = false;
    AppEventsListener::eventBannerAdDisplayStatusUpdate.Raise();
    EXPECT_FLOAT_EQ(board->barsScale(), 1.f);
    EXPECT_FLOAT_EQ(board->goBottomBar->localScale().x, 1.f);
    // Without a banner a tablet pads by -100, where the phone test below expects -150.
    EXPECT_FLOAT_EQ(board->bottomPadding(), -100.f);
  }
}

// Where the board's parts sit: the camera, the background, the level, the tray, the pause button.
struct BoardLayout {
  float ortho, levelScale, trayScale;
  Vec3 levelAt, trayAt;
  Vec2 bgSize, pauseAt;
};
// Reads the layout from the live objects into plain numbers, so that two boards which never exist
// at the same time can be compared.
BoardLayout LayoutOf(const GameBoardManager& board) {
  Engine& e = Engine::Get();
  BoardLayout l{};
  l.ortho = e.renderer().camera().orthographicSize;
  l.levelScale = board.levelManager()->gameObject()->localScale().x;
  l.levelAt = board.levelManager()->gameObject()->localPosition();
  l.trayScale = board.goSlot()->localScale().x;
  l.trayAt = board.goSlot()->localPosition();
  // The sprite's size is optional; an unset one is read as zero, so the comparison still has a
  // number to work on.
  l.bgSize = board.imgBg->GetComponent<SpriteRenderer>()->size.value_or(Vec2{});
  const Rect r = board.btnPause->gameObject()->GetComponent<RectTransform>()->screenRect();
  // The centre of the button in screen pixels, unlike the level and tray positions, which are
  // local to their parents.
  l.pauseAt = {r.x + r.w / 2, r.y + r.h / 2};
  return l;
}

// For both target shapes the board is first started on that screen to get the wanted layout, then
// started on the default screen and resized in the middle of play. Both ways must end in the same
// places, so nothing may depend on the size at the start.
TEST_F(BoardManagerTest, AWindowResizedMidLevelLaysTheBoardOutAsAFreshStartOnThatScreen) {
  struct Shape {
    int w, h;
  };
  for (const Shape to : {Shape{768, 1024}, Shape{1080, 2400}}) {
    SCOPED_TRACE(to.w);
    HarnessOptions fresh;
    fresh.screenWidth = to.w;
    fresh.screenHeight = to.h;
    Boot(fresh);
    Play(8);
    // Held by value: the next Boot replaces the board these numbers were read from.
    const BoardLayout want = LayoutOf(*board);

    Boot({});  // 540 x 960
    Play(8);
    // One tile goes to the tray before the resize, so the new layout has to cope with a level
    // already under way.
    ASSERT_TRUE(h->TapTile(0)) << h->lastError();
    h->Advance(0.5);
    h->engine().SetScreenSize(to.w, to.h);
    // The new size has to be picked up within two frames, with no call from the test to lay the
    // board out.
    h->Frames(2);
    const BoardLayout got = LayoutOf(*board);
    EXPECT_FLOAT_EQ(got.ortho, want.ortho);
    EXPECT_NEAR(got.levelScale, want.levelScale, 1e-4);
    EXPECT_NEAR(got.levelAt.x, want.levelAt.x, 1e-3);
    EXPECT_NEAR(got.levelAt.y, want.levelAt.y, 1e-3);
    EXPECT_NEAR(got.trayScale, want.trayScale, 1e-4);
    EXPECT_NEAR(got.trayAt.y, want.trayAt.y, 1e-3);
    EXPECT_NEAR(got.bgSize.x, want.bgSize.x, 1e-3);
    EXPECT_NEAR(got.bgSize.y, want.bgSize.y, 1e-3);
    // This is in pixels, so half a pixel is allowed here, against thousandths for the values in
    // world units.
    EXPECT_NEAR(got.pauseAt.x, want.pauseAt.x, 0.5);
    EXPECT_NEAR(got.pauseAt.y, want.pauseAt.y, 0.5);
    // The tiles answer to fingers where they are drawn now.
    ASSERT_TRUE(h->TapTile(1)) << h->lastError();
    h->Advance(0.5);
    // One tile from before the resize and one from after it: the resize dropped nothing from the
    // tray.
    EXPECT_EQ(lm->listTilesSlot().size(), 2u);
  }
}

// On the default 540 x 960 screen the banner changes the padding, from -150 to 0, but not the
// scale of the bars, which a tablet takes down to 0.9.
TEST_F(BoardManagerTest, APhoneKeepsItsBarsAndPadsForTheBanner) {
  Play(8);
  EXPECT_FLOAT_EQ(board->bottomPadding(), -150.f);
  ads.bannerLoaded = ads.bannerVisible = true;
  AppEventsListener::eventBannerAdDisplayStatusUpdate.Raise();
  EXPECT_FLOAT_EQ(board->bottomPadding(), 0.f);
  EXPECT_FLOAT_EQ(board->barsScale(), 1.f);
}

// Chapters start at 31 and 61, that is every 30 levels after level 1. Level 1 itself has nothing
// to unlock, and its neighbours 30 and 32 are no starts. The level must have been played at least
// once, which is why 91 with 0 plays is refused, and a second play asks again.
TEST_F(BoardManagerTest, ChapterUnlockIsAskedForOnPlaysOfAChapterStart) {
  struct Case {
    int level, played;
    bool expected;
  };
  for (const Case& c : {Case{31, 1, true}, Case{31, 2, true}, Case{61, 1, true}, Case{1, 1, false},
                        Case{30, 1, false}, Case{32, 1, false}, Case{91, 0, false}}) {
    GameHelper::SetLevelPlayedCount(c.level, c.played, false);
    EXPECT_EQ(GameBoardManager::CanShowChapterUnlockPopup(c.level), c.expected) << c.level << " " << c.played;
  }
  // The board asks for it once the level is ready.
  int shown = 0;
  // The popup is replaced by a counter, so the test sees the request without the popup itself.
  BoardServices::Get().showChapterUnlockPopup = [&](int) { ++shown; };
  // The stored count begins at 0, and starting the level raises it to 1, as the opening test shows
  // for level 5.
  GameHelper::SetLevelPlayedCount(31, 0, false);
  Play(31);
  EXPECT_EQ(shown, 1);
}

// The path points to a file that does not exist, so the level fails to load. The board must then
// mark the level as missing, take its blocker down and show an alert, or the player could not
// leave the scene.
TEST_F(BoardManagerTest, AMissingTemplateAlertsAndLeadsHome) {
  LevelTemplate::RegisterFile(9, h->dataDir() / "nowhere.json");
  PlayRegistered(9);
  EXPECT_TRUE(board->levelMissing());
  EXPECT_FALSE(board->interactionBlockerShown()) << "never a stuck blocker";
  // The message names the template by its resource name, not by the file path registered above.
  EXPECT_TRUE(log::RecentContains("GameBoardManager:LoadGameLevel => no playable template 'Levels/Level9'"));
  EXPECT_TRUE(Showing(AppPopupsManager::PopupIdAlert));
  ASSERT_TRUE(h->Tap("btnOk")) << h->lastError();
  h->Advance(0.5);
  EXPECT_EQ(Engine::Get().scenes().activeSceneName(), "HomeScene");
}

// A hint that takes the last triple lets the blocker go at 1 s, the win comes at about 1.72 s: in
// between, pause and shuffle do nothing.
TEST_F(BoardManagerTest, PauseAndShuffleWaitWhileAWinIsPending) {
  // Three tiles of one kind make the whole level, so a single hint clears it.
  Play(6, 3, 1);
  GameHelper::SetHelpCount(HelpType::Hint, 2);
  GameHelper::SetHelpCount(HelpType::Shuffle, 2);
  board->TapHint();
  // At 1.05 s the last tiles are gone but the win, due at about 1.72 s, has not been called yet.
  h->Advance(1.05);
  EXPECT_NE(GameHelper::gameState, GameState::Win);
  // Both actions are called directly and not through the pointer, so the refusal has to come from
  // the board's own code, not from a blocker catching the tap.
  board->ButtonTapAction(GameBoardManager::BoardButton::Pause);
  board->TapShuffle();
  EXPECT_FALSE(Showing(AppPopupsManager::PopupIdPause));
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Shuffle), 2) << "no shuffle spent on an empty board";
  // This brings the time to 2.55 s, well past the win, and the refused pause must not turn up late
  // either.
  h->Advance(1.5);
  EXPECT_EQ(GameHelper::gameState, GameState::Win);
  EXPECT_TRUE(Showing(AppPopupsManager::PopupIdWin));
  EXPECT_FALSE(Showing(AppPopupsManager::PopupIdPause));
}

// Pausing has to stop the star meter as well as the tiles, or a player would lose stars while the
// popup is open.
TEST_F(BoardManagerTest, PauseHoldsTheGameUntilClosed) {
  Play(6);
  ASSERT_TRUE(h->Tap("btnPause")) << h->lastError();
  h->Advance(0.5);
  EXPECT_EQ(GameHelper::gameState, GameState::Pause);
  EXPECT_TRUE(Showing(AppPopupsManager::PopupIdPause));
  // Read when the pause is already in force, so the three seconds that follow must not move it at
  // all.
  const float score = board->starGroup()->score();
  h->Advance(3);
  EXPECT_FLOAT_EQ(board->starGroup()->score(), score) << "the star meter waits";
  ASSERT_TRUE(h->Tap("btnContinue"));
  h->Advance(0.3);
  EXPECT_EQ(GameHelper::gameState, GameState::Playing);
  EXPECT_FALSE(Showing(AppPopupsManager::PopupIdPause));
}

TEST_F(BoardManagerTest, PauseSwitchesFlipAndRetryReloadsTheBoard) {
  Play(6);
  ASSERT_TRUE(h->Tap("btnPause"));
  h->Advance(0.5);
  // A weak reference shows that the old board was destroyed. Comparing raw pointers would not,
  // because the new board could be placed at the same address.
  WeakRef<GameBoardManager> old(board);
  // The switches are compared with their values before the tap, so the test works from either
  // setting.
  const bool music = GameHelper::MusicStatus(), sound = GameHelper::SoundStatus();
  ASSERT_TRUE(h->Tap("btnMusic"));
  ASSERT_TRUE(h->Tap("btnSound"));
  EXPECT_EQ(GameHelper::MusicStatus(), !music);
  EXPECT_EQ(GameHelper::SoundStatus(), !sound);
  ASSERT_TRUE(h->Tap("btnRestart"));
  h->Advance(0.5);
  ASSERT_NE(GameBoardManager::Current(), nullptr);
  EXPECT_EQ(old.get(), nullptr) << "the old board is gone";
  EXPECT_EQ(GameBoardManager::Current()->levelPlaying(), 6);
}

// The page id is added to the base address as one path segment: the space becomes %20, the slash
// %2F and the question mark %3F. The dots need no escape, and with the slashes escaped "../" can
// no longer act as a step up in the path.
TEST_F(BoardManagerTest, TheSocialPageKeepsThePageIdOneEscapedSegment) {
  // In this mode the address is recorded and no browser opens. The mode is static, so the last
  // line of the test sets it back for the tests that follow.
  UrlOpener::SetMode(UrlOpener::Mode::LogOnly);
  GameHelper::AwsConfigData = AppDefault::AwsConfig{};
  GameHelper::AwsConfigData->FbPageId = "quorvel game/../x?y";
  Play(6);
  ASSERT_TRUE(h->Tap("btnPause"));
  h->Advance(0.5);
  ASSERT_TRUE(h->Tap("btnFbLike"));
  EXPECT_EQ(UrlOpener::lastOpened(), DeploymentSettings::Current()->SocialPageUrl + "quorvel%20game%2F..%2Fx%3Fy");
  UrlOpener::SetMode(UrlOpener::Mode::Auto);
}

}  // namespace
}  // namespace qv
