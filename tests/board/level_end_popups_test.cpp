// The tutorial of level 1 and the popups that end a level: win (stars, chest, coins), lose (revive,
// failure record), reward, arrear bonus and chest of stars (crediting once).
#include "board_scene_fixture.h"

#include "board/arrear_bonus_popup.h"
#include "board/chest_stars_popup.h"
#include "board/lose_popup.h"
#include "board/reward_popup.h"
#include "board/tutorial_manager.h"
#include "board/win_popup.h"
#include "platform/device/toast.h"
#include "platform/l10n/localization.h"
#include "platform/render/camera.h"
#include "platform/render/renderer2d.h"

namespace qv {
namespace {

using LevelEndTest = BoardSceneTest;

// ---- Tutorial ------------------------------------------------------------------------------------

TEST_F(LevelEndTest, TheTutorialTeachesLevelOneOnceAndTellsTheServer) {
  // While the panel shows, just the three tutorial tiles answer. The third one hides the panel,
  // records the tutorial as done and tells the server once; the second start below then has
  // neither panel nor hand.
  LevelTemplate::RegisterFile(1, std::filesystem::path(QV_TEST_DATA_DIR) / "levels" / "level1.json");
  PlayRegistered(1);
  ASSERT_TRUE(board->IsTutorialPanelVisible());
  ASSERT_EQ(lm->tutorialTiles().size(), 3u);
  GameObject* hand = lm->handPointer();
  ASSERT_NE(hand, nullptr);
  ItemTile* first = lm->tutorialTiles().front();
  EXPECT_FLOAT_EQ(hand->position().x, first->gameObject()->position().x);
  // Another tile does nothing while the panel shows.
  int other = -1;
  // The tile chosen here is free and would go to the tray in normal play, so the empty tray below
  // shows that the tutorial refused it. The tap itself still succeeds, as it was delivered.
  for (ItemTile* t : lm->AllTiles())
    if (!t->IsTutorialTile() && t->IsInteractable()) other = t->indexShowTile;
  ASSERT_GE(other, 0);
  ASSERT_TRUE(h->TapTile(other));
  h->Advance(0.4);
  EXPECT_TRUE(lm->listTilesSlot().empty());
  ServerUpdates::ClearRecorded();
  std::vector<int> tut;
  // The indices are copied first, so that the loop does not walk a list the taps may change.
  for (ItemTile* t : lm->tutorialTiles()) tut.push_back(t->indexShowTile);
  for (size_t i = 0; i < tut.size(); ++i) {
    ASSERT_TRUE(h->TapTile(tut[i]));
    h->Advance(0.35);
    // The panel has to stay after the first and the second tile and go with the third.
    if (i + 1 < tut.size()) {
      EXPECT_TRUE(board->IsTutorialPanelVisible());
    }
  }
  EXPECT_FALSE(board->IsTutorialPanelVisible());
  EXPECT_EQ(ServerCount("is_level_1_loaded"), 1);
  EXPECT_FALSE(GameHelper::CanShowLevelTutorial(1));
  h->Advance(1);
  // AllTiles also counts tiles lying in the tray, so the two sizes agree only when the triple has
  // left the tray for good.
  EXPECT_EQ(lm->TilesOnBoard().size(), lm->AllTiles().size()) << "the tutorial triple matched";

  // The second start: no panel, no hand.
  PlayRegistered(1);
  EXPECT_FALSE(board->IsTutorialPanelVisible());
  EXPECT_EQ(lm->handPointer(), nullptr);
}

// The panel over the board lets the tutorial tiles lift under a finger; the others stay put.
TEST_F(LevelEndTest, TutorialTilesLiftUnderAFingerWhileThePanelShows) {
  LevelTemplate::RegisterFile(1, std::filesystem::path(QV_TEST_DATA_DIR) / "levels" / "level1.json");
  PlayRegistered(1);
  ASSERT_TRUE(board->IsTutorialPanelVisible());
  ItemTile* tut = lm->tutorialTiles().front();
  Engine& e = Engine::Get();
  const Vec3 at = tut->gameObject()->position();
  // The harness takes pointer positions in pixels, so the tile's world position goes through the
  // camera first.
  const Vec2 px = e.renderer().camera().WorldToScreen({at.x, at.y}, e.screenWidth(), e.screenHeight());
  h->PointerDown(px);
  h->Frames(1);
  // One frame under the finger is enough to lift the tile to its own sorting layer; it goes to the
  // tray after the finger is raised.
  EXPECT_EQ(tut->sortingLayerName(), "TutHover");
  h->PointerUp(px);
  h->Advance(0.4);
  EXPECT_EQ(lm->listTilesSlot().size(), 1u) << "the press sent it";
}

// ---- Win popup --------------------------------------------------------------------------------------

struct WinCase {
  // The first three values are set before the win: the stars stored for the level, the stars
  // earned now and the stars in the chest. The others are what the win must leave behind, and
  // whether the server hears of it.
  int storedStars, earned, chestBefore;
  int storedAfter, chestAfter;
  bool serverStars;
};

// A better result replaces the stored one and puts all the earned stars into the chest, not just
// the gain: 1 stored and 2 earned take the chest from 3 to 5. Equalling the stored 3 changes
// nothing and sends nothing.
TEST_F(LevelEndTest, TheWinPopupStoresABetterResultAndFillsTheChest) {
  const WinCase cases[] = {{1, 2, 3, 2, 5, true}, {3, 3, 3, 3, 3, false}, {0, 1, 10, 1, 11, true}};
  for (const WinCase& c : cases) {
    SCOPED_TRACE(c.earned);
    GameHelper::SetCurrentChestStars(c.chestBefore);
    GameHelper::SetLevelStars(14, c.storedStars, false);
    Play(14);
    // The star meter is set by hand just before the win, so the result does not depend on how long
    // the level ran.
    board->starGroup()->SetCurrentStarsCount(c.earned);
    ServerUpdates::ClearRecorded();
    board->OnGameWin();
    WinPopup* win = WinPopup::Get();
    ASSERT_NE(win, nullptr);
    // Five coins for each star and five for the win: 10, 15 or 20 for one, two or three stars.
    EXPECT_EQ(win->earnedCoins(), c.earned * 5 + 5);
    // The stars are stored and the chest filled as soon as the win is called, before the popup has
    // animated any star.
    EXPECT_EQ(GameHelper::GetLevelStars(14), c.storedAfter);
    EXPECT_EQ(GameHelper::CurrentChestStars(), c.chestAfter);
    EXPECT_EQ(ServerCount("stars"), c.serverStars ? 1 : 0);
    EXPECT_EQ(win->txtTitle->text(), Localization::Get().GetText("popup_win_title_" + std::to_string(c.earned)));
    // Time enough for the stars to finish, after which the blocker must be gone so that the
    // buttons can be pressed.
    h->Advance(4);
    EXPECT_EQ(win->starsAnimated(), c.earned);
    EXPECT_FALSE(board->interactionBlockerShown()) << "the buttons are ready";
    EXPECT_TRUE(h->Find("btnContinue") != nullptr);
    EXPECT_FALSE(win->btnAd->interactable()) << "no video loaded";
  }
}

TEST_F(LevelEndTest, NextLoadsTheNextLevelAndHomeGoesHome) {
  Play(14);
  board->OnGameWin();
  h->Advance(4);
  ASSERT_TRUE(h->Tap("btnContinue")) << h->lastError();
  h->Advance(0.5);
  ASSERT_NE(GameBoardManager::Current(), nullptr);
  EXPECT_EQ(GameBoardManager::Current()->levelPlaying(), 15);
  // Continue has loaded a new scene, so the current board is asked for; the fixture's pointer
  // still means the board of level 14.
  GameBoardManager::Current()->OnGameWin();
  h->Advance(4);
  ASSERT_TRUE(h->Tap("btnHome"));
  h->Advance(0.5);
  EXPECT_EQ(Engine::Get().scenes().activeSceneName(), "HomeScene");
}

// There is no level after LevelMax, so the popup has to leave out Continue. A video is loaded, so
// the video button must still be there.
TEST_F(LevelEndTest, TheLastLevelOffersHomeAndTheVideoButtonNoContinue) {
  ads.videoLoaded = true;
  Play(AppConst::LevelMax);
  board->OnGameWin();
  h->Advance(4);
  EXPECT_EQ(h->Find("btnContinue"), nullptr);
  EXPECT_NE(h->Find("btnHome"), nullptr);
  EXPECT_NE(h->Find("btnAd"), nullptr);
}

// Three stars are worth 3 * 5 + 5 = 20 coins, so 100 becomes 120. The video just opens the reward
// popup; the coins come when that popup is closed, and three clicks must credit them once.
TEST_F(LevelEndTest, TheWinVideoCreditsTheCoinsOnceThroughTheRewardPopup) {
  ads.videoLoaded = true;
  GameHelper::SetTotalCoins(100);
  Play(14);
  board->starGroup()->SetCurrentStarsCount(3);
  board->OnGameWin();
  h->Advance(4);
  ASSERT_TRUE(h->Tap("btnAd")) << h->lastError();
  h->Advance(0.5);
  ASSERT_TRUE(Showing(AppPopupsManager::PopupIdReward));
  EXPECT_EQ(GameHelper::TotalCoins(), 100u) << "credited when collected";
  RewardPopup* reward = RewardPopup::Get();
  // Click goes to the button directly, so a blocker over the popup cannot hide a missing guard
  // against a second credit.
  reward->btnClose->Click();
  reward->btnClose->Click();  // a double tap
  h->Advance(0.05);
  reward->btnClose->Click();  // a tap during the close
  h->Advance(0.5);
  EXPECT_EQ(GameHelper::TotalCoins(), 120u);
  EXPECT_FALSE(Showing(AppPopupsManager::PopupIdReward));
  EXPECT_EQ(h->Find("btnAd"), nullptr) << "the video button is gone";
}

TEST_F(LevelEndTest, AFullChestOpensAfterTheStarsAndItsRewardIsCreditedOnce) {
  // One star short of a full chest: the single star earned below makes 15 and opens it. The level
  // has 0 stars stored, so that one star counts as a better result.
  GameHelper::SetCurrentChestStars(14);
  GameHelper::SetTotalCoins(0);
  GameHelper::SetLevelStars(20, 0, false);
  // Emptied so that the counts at the end show exactly what the chest and the gift gave.
  for (HelpType t : {HelpType::Undo, HelpType::Hint, HelpType::Shuffle}) GameHelper::SetHelpCount(t, 0);
  // A server gift still pending is kept beside the chest's reward.
  AppDefault::RewardsData gift;
  gift.coins = 7;
  gift.hint_count = 1;
  GameHelper::ArrearBonus = gift;
  Play(20);
  board->starGroup()->SetCurrentStarsCount(1);
  board->OnGameWin();
  WinPopup* win = WinPopup::Get();
  EXPECT_TRUE(win->canOpenChestBox());
  EXPECT_EQ(GameHelper::CurrentChestStars(), 15);
  // The win popup's buttons stay hidden, since the chest takes over after the stars.
  EXPECT_FALSE(win->goButtonsContainer->activeSelf());
  h->Advance(2.5);
  ASSERT_TRUE(Showing(AppPopupsManager::PopupIdChestStars));
  EXPECT_FALSE(Showing(AppPopupsManager::PopupIdWin)) << "hidden while the chest is open";
  ChestStarsPopup* chest = dynamic_cast<ChestStarsPopup*>(
      h->Find(ChestStarsPopup::kTemplateName)->GetComponent<ChestStarsPopup>());
  ASSERT_NE(chest, nullptr);
  // Copied here because the amounts are needed after this popup has closed. The helps may be 1 or
  // 2 of each kind, so the later checks use these values and not fixed ones.
  const AppDefault::RewardsData r = chest->rewardData();
  EXPECT_EQ(r.coins, 50);
  for (int n : {r.undo_count, r.hint_count, r.shuffle_count}) EXPECT_TRUE(n == 1 || n == 2) << n;
  ASSERT_TRUE(chest->btnChestBoxOpen->interactable());
  ASSERT_TRUE(chest->btnChestBoxOpen->isActiveAndEnabled());
  chest->btnChestBoxOpen->Click();
  chest->btnChestBoxOpen->Click();
  h->Advance(2.5);
  EXPECT_EQ(chest->txtChestRewardCoin->text(), "50");
  ASSERT_TRUE(chest->btnChestBoxRewardCollect->gameObject()->activeInHierarchy());
  // Collecting credits nothing yet. It adds the reward to the pending record, 50 + 7 = 57 coins,
  // and the double click must not add it twice.
  chest->btnChestBoxRewardCollect->Click();
  chest->btnChestBoxRewardCollect->Click();
  EXPECT_EQ(GameHelper::ArrearBonus->coins, 57) << "added to the pending gift";
  EXPECT_EQ(GameHelper::ArrearBonus->hint_count, r.hint_count + 1);
  h->Advance(0.6);
  ASSERT_TRUE(Showing(AppPopupsManager::PopupIdArrearBonus));
  // Looked up by its full path because other popups have a btnClose as well.
  Button* collect = FindButton("ArrearBonusPopup/goPopupView/btnClose");
  ASSERT_NE(collect, nullptr);
  collect->Click();
  collect->Click();
  h->Advance(0.6);
  // The total moves only now, when the arrear popup is collected, and again two clicks count once.
  // The record is then empty and the chest back at 0.
  EXPECT_EQ(GameHelper::TotalCoins(), 57u);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Undo), r.undo_count);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Hint), r.hint_count + 1);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Shuffle), r.shuffle_count);
  EXPECT_FALSE(GameHelper::ArrearBonus.has_value());
  EXPECT_EQ(GameHelper::CurrentChestStars(), 0);
  h->Advance(0.5);
  ASSERT_NE(GameBoardManager::Current(), nullptr);
  // The board goes on to the next level without a press on Continue, as the win popup gave way to
  // the chest.
  EXPECT_EQ(GameBoardManager::Current()->levelPlaying(), 21) << "the next level";
}

// ---- Lose popup -------------------------------------------------------------------------------------

TEST_F(LevelEndTest, ARevivePaysOnceEvenOnADoubleTap) {
  // A revive costs 300 coins here, so 700 becomes 400 and a second charge would leave 100. The
  // clicks come twice in one frame and once more while the revive is starting.
  GameHelper::SetTotalCoins(700);
  Play(10, 21, 7);
  FillTrayWithoutTriple();
  h->Advance(1.5);
  ASSERT_TRUE(Showing(AppPopupsManager::PopupIdLose));
  EXPECT_FALSE(board->interactionBlockerShown());
  LosePopup* lose = LosePopup::Get();
  lose->btnContinueWithCoin->Click();
  lose->btnContinueWithCoin->Click();
  h->Advance(0.05);
  lose->btnContinueWithCoin->Click();
  EXPECT_EQ(GameHelper::TotalCoins(), 400u);
  h->Advance(1);
  EXPECT_EQ(GameHelper::gameState, GameState::Playing);
  EXPECT_TRUE(board->isReviveDone());
  EXPECT_TRUE(lm->listTilesSlot().empty());
  // All 21 tiles are on the board again, the seven from the tray included.
  EXPECT_EQ(lm->TilesOnBoard().size(), 21u);
  EXPECT_EQ(GameHelper::TotalCoins(), 400u);

  // A second loss: the failure panel at once, and the failure recorded at once.
  FillTrayWithoutTriple();
  h->Advance(1.5);
  // The popup is fetched again for the second loss. The revive has been used, so the offer is
  // skipped and the failure panel comes at once.
  lose = LosePopup::Get();
  EXPECT_TRUE(lose->goLevelFail->activeSelf());
  EXPECT_FALSE(lose->goOutOfBox->activeSelf());
  // The count is 1 after two losses, because the first one was revived and so is not a failure.
  EXPECT_EQ(GameHelper::GetLevelFailedCount(10), 1);
  EXPECT_EQ(GameHelper::GetLevelHelpUsedCount(10), 1) << "the revive counts as a help";
}

TEST_F(LevelEndTest, TooFewCoinsTakeNothingAndGivingUpRecordsTheFailureOnce) {
  // Too little for the 300 a revive costs. The click must open the shop, take no coins and leave
  // the popup usable.
  GameHelper::SetTotalCoins(250);
  int shop = 0;
  BoardServices::Get().showShopPage = [&] { ++shop; };
  Play(10, 21, 7);
  FillTrayWithoutTriple();
  h->Advance(1.5);
  LosePopup* lose = LosePopup::Get();
  lose->btnContinueWithCoin->Click();
  EXPECT_EQ(shop, 1);
  EXPECT_EQ(GameHelper::TotalCoins(), 250u);
  EXPECT_TRUE(Showing(AppPopupsManager::PopupIdLose));
  EXPECT_TRUE(lose->btnCloseOutOfBox->interactable()) << "the buttons are back";
  EXPECT_FALSE(lose->btnContinueAd->interactable()) << "no video loaded";
  lose->btnCloseOutOfBox->Click();
  // Giving up records the failure at this point. Neither this second click nor the restart below
  // may record it again.
  lose->btnCloseOutOfBox->Click();
  h->Advance(1);
  EXPECT_TRUE(lose->goLevelFail->activeSelf());
  EXPECT_EQ(GameHelper::GetLevelFailedCount(10), 1);
  ASSERT_TRUE(h->Tap("btnRestart"));
  h->Advance(0.5);
  EXPECT_EQ(GameHelper::GetLevelFailedCount(10), 1);
  ASSERT_NE(GameBoardManager::Current(), nullptr);
  EXPECT_EQ(GameBoardManager::Current()->levelPlaying(), 10);
}

TEST_F(LevelEndTest, AVideoReviveNeedsTheReward) {
  // With no coins the revive can come from the video alone.
  GameHelper::SetTotalCoins(0);
  ads.videoLoaded = true;
  // The video plays but is not watched to its reward. The popup must stay, with its button ready
  // for the second try below, which does earn the revive.
  ads.videoEarns = false;
  Play(10, 21, 7);
  FillTrayWithoutTriple();
  h->Advance(1.5);
  LosePopup* lose = LosePopup::Get();
  ASSERT_TRUE(lose->btnContinueAd->interactable());
  lose->btnContinueAd->Click();
  h->Advance(0.5);
  EXPECT_TRUE(Showing(AppPopupsManager::PopupIdLose)) << "no reward, no revive";
  ads.videoEarns = true;
  lose->btnContinueAd->Click();
  h->Advance(1);
  EXPECT_EQ(GameHelper::gameState, GameState::Playing);
  EXPECT_TRUE(board->isReviveDone());
}

TEST_F(LevelEndTest, AVideoReviveWhoseVideoWentAwaySaysSoAndChargesNothing) {
  GameHelper::SetTotalCoins(0);
  ads.videoLoaded = true;
  Play(10, 21, 7);
  FillTrayWithoutTriple();
  h->Advance(1.5);
  LosePopup* lose = LosePopup::Get();
  // The button was enabled while a video was loaded, and nothing refreshes it when the video goes
  // away. The click itself has to find that out, show the toast and turn the button off.
  ASSERT_TRUE(lose->btnContinueAd->interactable());
  ads.videoLoaded = false;  // the network went away
  lose->btnContinueAd->Click();
  h->Advance(0.5);
  EXPECT_EQ(Toast::last(), Localization::Get().GetText("toast_ad_not_available"));
  EXPECT_TRUE(Showing(AppPopupsManager::PopupIdLose));
  EXPECT_FALSE(lose->btnContinueAd->interactable());
  EXPECT_EQ(GameHelper::TotalCoins(), 0u);
}

// ---- Reward and arrear bonus popups ------------------------------------------------------------------

TEST_F(LevelEndTest, ArrearRecordsShowOnlyTheirLinesAndEmptyOnesNothing) {
  Play(5);
  GameHelper::SetHelpCount(HelpType::Hint, 0);
  // Kept to show that a record with hints alone leaves the coins as they were.
  const uint64_t coins = GameHelper::TotalCoins();
  AppDefault::RewardsData hints;
  hints.hint_count = 3;
  GameHelper::ArrearBonus = hints;
  bool closed = false;
  ArrearBonusPopup::ShowArrearBonus("Arrear Bonus", [&] { closed = true; });
  h->Advance(0.5);
  ArrearBonusPopup* popup = h->Find("ArrearBonusPopup")->GetComponent<ArrearBonusPopup>();
  // Just the line with an amount above zero shows; coins and undo stay hidden.
  EXPECT_TRUE(popup->goHint->activeSelf());
  EXPECT_FALSE(popup->goCoins->activeSelf());
  EXPECT_FALSE(popup->goUndo->activeSelf());
  EXPECT_EQ(popup->txtTitle->text(), Localization::Get().GetText("popup_arrear_title_arrear"));
  popup->btnClose->Click();
  h->Advance(0.5);
  EXPECT_TRUE(closed);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Hint), 3);
  EXPECT_EQ(GameHelper::TotalCoins(), coins);
  EXPECT_EQ(board->HelpButtonSequence(HelpType::Hint), "normal") << "the board's button was refreshed";

  AppDefault::RewardsData negative;
  negative.coins = -5;
  GameHelper::ArrearBonus = negative;
  closed = false;
  // Created and shown directly, so the popup's own check of the amounts is what refuses the
  // record.
  ArrearBonusPopup* empty = ArrearBonusPopup::Create();
  empty->OnCloseAction = [&] { closed = true; };
  empty->ShowPopup("Arrear Bonus", nullptr);
  h->Advance(0.5);
  EXPECT_FALSE(Showing(AppPopupsManager::PopupIdArrearBonus));
  // A popup that was refused was not closed, so its close action must not run.
  EXPECT_FALSE(closed);
  EXPECT_TRUE(log::RecentContains("Not Showing ArrearBonus as All Rewards Values are 0 or lesser!"));
}

// The request is made while the pause popup is open. It must not be shown on top or lost: once the
// pause closes, it appears within 1.5 s without being asked for again.
TEST_F(LevelEndTest, AnArrearWaitsWhileAnotherPopupShows) {
  Play(5);
  ASSERT_TRUE(h->Tap("btnPause"));
  h->Advance(0.5);
  AppDefault::RewardsData r;
  r.coins = 10;
  GameHelper::ArrearBonus = r;
  ArrearBonusPopup::ShowArrearBonus("Arrear Bonus");
  h->Advance(2.2);
  EXPECT_FALSE(Showing(AppPopupsManager::PopupIdArrearBonus));
  ASSERT_TRUE(h->Tap("btnContinue"));
  h->Advance(1.5);
  EXPECT_TRUE(Showing(AppPopupsManager::PopupIdArrearBonus));
}

// The same popup object is shown twice. Its close action must be dropped after it has run, or the
// second showing, which sets none, would run the first one's again and make the count 2.
TEST_F(LevelEndTest, ARewardPopupShowingRunsOnlyItsOwnCloseAction) {
  Play(5);
  RewardPopup* reward = RewardPopup::Get();
  int first = 0;
  reward->OnCloseAction = [&] { ++first; };
  reward->ShowPopup(HelpType::Undo, 2, nullptr);
  h->Advance(0.5);
  // Read while the popup is open, because the two undos are credited when it closes.
  const int undo = GameHelper::GetHelpCount(HelpType::Undo);
  reward->btnClose->Click();
  h->Advance(0.5);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Undo), undo + 2);
  reward->ShowPopup(HelpType::None, 0, nullptr);
  h->Advance(0.5);
  reward->btnClose->Click();
  h->Advance(0.5);
  EXPECT_EQ(first, 1);
}

}  // namespace
}  // namespace qv
