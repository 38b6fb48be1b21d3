// The help bar: lock levels, stock badges, coin prices and video offers, buying a help, and the idle
// highlight with its explanation panel.
#include "board_scene_fixture.h"

#include "frame/widgets/loader_view.h"
#include "platform/l10n/localization.h"

namespace qv {
namespace {

using BoardHelpTest = BoardSceneTest;

std::string Text(Label* l) { return l ? l->text() : "<none>"; }

// Plays each row as a fresh scene and derives the expected badge, price and lock texts from the
// row itself, while the button sequences are spelled out.
TEST_F(BoardHelpTest, ButtonsShowLockStockPriceAndVideo) {
  struct Case {
    int level;
    int stock;
    uint64_t coins;
    bool video;
    const char* undo;
    const char* hint;
    const char* shuffle;
  };
  // Undo unlocks at level 2, hint at 3 and shuffle at 4, so level 3 leaves only shuffle locked.
  // With no stock, 150 coins cover the price of 100 and give "coins", while 50 do not and give
  // "ad".
  const Case cases[] = {
      {1, 4, 100, false, "locked", "locked", "locked"},
      {3, 4, 100, false, "normal", "normal", "locked"},
      {5, 0, 150, false, "coins", "coins", "coins"},
      {5, 0, 50, true, "ad", "ad", "ad"},
      {5, 120, 0, false, "normal", "normal", "normal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Stock, coins and video are set before Play, so the scene opens with this row's values and
    // not those of the row before.
    for (HelpType t : {HelpType::Undo, HelpType::Hint, HelpType::Shuffle}) GameHelper::SetHelpCount(t, c.stock);
    GameHelper::SetTotalCoins(c.coins);
    ads.videoLoaded = c.video;
    Play(c.level);
    EXPECT_EQ(board->HelpButtonSequence(HelpType::Undo), c.undo);
    EXPECT_EQ(board->HelpButtonSequence(HelpType::Hint), c.hint);
    EXPECT_EQ(board->HelpButtonSequence(HelpType::Shuffle), c.shuffle);
    for (int i = 0; i < 3; ++i) {
      const HelpType t = i == 0 ? HelpType::Undo : i == 1 ? HelpType::Hint : HelpType::Shuffle;
      const bool locked = c.level < GameBoardManager::UnlockLevelForHelpType(t);
      // The index gives the level in the text: 0, 1 and 2 become LVL 2, LVL 3 and LVL 4.
      EXPECT_EQ(Text(board->txtUnlockLevel[i]), locked ? "LVL " + std::to_string(i + 2) : "");
      EXPECT_EQ(Text(board->txtBuyWithCoins[i]), !locked && c.stock == 0 && c.coins > 99 ? "100" : "");
      // The badge is the label's parent object, so that is what must be switched off when the help
      // is locked or out of stock.
      EXPECT_EQ(board->txtNotif[i]->gameObject()->parent()->activeSelf(), !locked && c.stock > 0);
      if (!locked && c.stock > 0) {
        EXPECT_EQ(Text(board->txtNotif[i]), c.stock >= 100 ? "99+" : std::to_string(c.stock));
      }
    }
  }
}

TEST_F(BoardHelpTest, LockedButtonsDoNothingOnLevelOne) {
  Play(1);
  const int hints = GameHelper::GetHelpCount(HelpType::Hint);
  EXPECT_FALSE(board->btnHint->interactable());
  h->Tap("btnHint");
  h->Tap("btnShuffle");
  // Gives a hint time to run, the same 1.2 s the tests below allow it, so that a wrongly started
  // one would show in the count.
  h->Advance(1.2);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Hint), hints);
  EXPECT_TRUE(lm->listTilesSlot().empty());
}

TEST_F(BoardHelpTest, AnEmptyStockBuysOneHelpForCoinsAndUsesIt) {
  GameHelper::SetHelpCount(HelpType::Shuffle, 0);
  GameHelper::SetTotalCoins(150);
  Play(5);
  board->TapShuffle();
  // 150 - 100 = 50. The stock goes from 0 to 1 and back to 0, so helpUsedCount is what proves that
  // the help was used.
  EXPECT_EQ(GameHelper::TotalCoins(), 50u);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Shuffle), 0) << "bought and used at once";
  EXPECT_EQ(lm->helpUsedCount, 1);
  // A second tap while the shuffle holds the board buys nothing.
  board->TapShuffle();
  EXPECT_EQ(GameHelper::TotalCoins(), 50u);
  // Lets the shuffle finish, so that the next tap is turned down for lack of coins and not because
  // the board is held.
  h->Advance(0.6);
  // 50 coins, no video: only the toast; coins never go below zero.
  board->TapShuffle();
  EXPECT_EQ(GameHelper::TotalCoins(), 50u);
  EXPECT_EQ(Toast::last(), Localization::Get().GetText("toast_ad_not_available"));
  EXPECT_EQ(board->HelpButtonSequence(HelpType::Shuffle), "ad");
}

// A stock stored below zero must not turn one tap into a chain of purchases.
TEST_F(BoardHelpTest, ANegativeStoredStockBuysOneHelpForOneTap) {
  GameHelper::MyData->shuffle_count = -5;  // as read from a damaged record
  // 500 coins would pay for five helps, so a chain of purchases would show as less than the 400
  // left after one.
  GameHelper::SetTotalCoins(500);
  Play(5);
  EXPECT_EQ(board->HelpButtonSequence(HelpType::Shuffle), "coins");
  board->TapShuffle();
  EXPECT_EQ(GameHelper::TotalCoins(), 400u);
  // The negative stock counts as empty: one help is bought and used, which ends at 0 and not at -5
  // again.
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Shuffle), 0);
  EXPECT_EQ(lm->helpUsedCount, 1);
}

TEST_F(BoardHelpTest, AVideoBuysTheHelpOnlyWhenItEarnedItsReward) {
  GameHelper::SetHelpCount(HelpType::Hint, 0);
  // 50 coins are below the price of 100, which leaves the video as the only way to get the hint.
  GameHelper::SetTotalCoins(50);
  ads.videoLoaded = true;
  Play(5);
  ads.videoEarns = false;
  board->TapHint();
  EXPECT_TRUE(LoaderView::Instance()->IsVisible());
  // By now the loader has gone and the video has been shown; as it earned nothing, no hint is
  // credited or run.
  h->Advance(1.05);
  EXPECT_FALSE(LoaderView::Instance()->IsVisible());
  EXPECT_EQ(ads.videosShown, 1);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Hint), 0);
  EXPECT_TRUE(lm->listTilesSlot().empty());

  ads.videoEarns = true;
  board->TapHint();
  board->TapHint();  // a double tap starts one video
  h->Advance(1.05);
  // One video from the unrewarded try and one from the double tap.
  EXPECT_EQ(ads.videosShown, 2);
  h->Advance(1.2);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Hint), 0) << "credited, then used by the hint";
  // 18 tiles were dealt and the hint takes 3, which leaves 15.
  EXPECT_EQ(lm->TilesOnBoard().size(), 15u) << "the hint took a triple";
  EXPECT_EQ(GameHelper::TotalCoins(), 50u);
}

TEST_F(BoardHelpTest, ABoughtUndoWithNothingToUndoIsNotOffered) {
  GameHelper::SetHelpCount(HelpType::Undo, 0);
  GameHelper::SetTotalCoins(300);
  Play(5);
  board->TapUndo();
  // The stock is empty and the coins would suffice, so only the empty tray stops the purchase
  // here.
  EXPECT_EQ(GameHelper::TotalCoins(), 300u) << "an empty tray opens no offer";
  ASSERT_TRUE(h->TapTile(0));
  // The tile needs time to reach the tray before there is a move to undo.
  h->Advance(0.4);
  board->TapUndo();
  EXPECT_EQ(GameHelper::TotalCoins(), 200u);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Undo), 0);
  h->Advance(0.3);
  EXPECT_TRUE(lm->listTilesSlot().empty());
}

TEST_F(BoardHelpTest, IdleHighlightShowsThePanelOnceOnLevelNineThenAnimates) {
  GameHelper::SetTotalCoins(500);
  Play(9, 18, 3);
  // Play restarts the idle time at its end, so 4.9 s stays just short of the 5 s limit and the
  // next 0.2 s crosses it.
  h->Advance(4.9);
  EXPECT_FALSE(board->isHighlightPanelVisible());
  h->Advance(0.2);
  ASSERT_TRUE(board->isHighlightPanelVisible());
  EXPECT_EQ(board->txtHighlightHelpItem->text(), Localization::Get().GetText("help_highlight_hint_shuffle"));
  EXPECT_EQ(GameHelper::gameState, GameState::Pause);
  ASSERT_TRUE(h->Tap("btnGotIt")) << h->lastError();
  EXPECT_EQ(GameHelper::gameState, GameState::Playing);
  EXPECT_FALSE(board->isHighlightPanelVisible());
  // Closing the panel starts a new wait. This time the limit brings only the button animation, as
  // the panel has had its one showing in this attempt.
  h->Advance(5.1);
  EXPECT_FALSE(board->isHighlightPanelVisible()) << "once per attempt";
  EXPECT_EQ(board->highlightPanelShowCount(), 1);
  EXPECT_EQ(board->HelpButtonSequence(HelpType::Hint), "normal_highlight");
  EXPECT_EQ(board->HelpButtonSequence(HelpType::Shuffle), "normal_highlight");
  h->Advance(1.5);
  EXPECT_EQ(board->HelpButtonSequence(HelpType::Hint), "normal") << "back after the highlight";
}

TEST_F(BoardHelpTest, NoIdleHighlightUpToLevelFourAndOnlyAnimationsOffTheListedLevels) {
  struct Case {
    int level;
    bool panel;
    const char* hint;
  };
  // Level 4 gets neither panel nor animation, levels 10 and 27 get only the animation, and level
  // 24 gets the panel while its hint button stays "normal".
  for (const Case& c : {Case{4, false, "normal"}, Case{10, false, "normal_highlight"}, Case{27, false, "normal_highlight"},
                        Case{24, true, "normal"}}) {
    SCOPED_TRACE(c.level);
    GameHelper::SetTotalCoins(500);
    // Loads the scene again, so the idle time and the panel's showing start afresh for each level.
    Play(c.level, 18, 3);
    h->Advance(5.1);
    EXPECT_EQ(board->isHighlightPanelVisible(), c.panel);
    EXPECT_EQ(board->HelpButtonSequence(HelpType::Hint), c.hint);
  }
}

TEST_F(BoardHelpTest, TappingHintHidesThePanel) {
  GameHelper::SetTotalCoins(500);
  Play(12, 18, 3);
  h->Advance(5.1);
  ASSERT_TRUE(board->isHighlightPanelVisible());
  // The tap must close the panel and still run the hint: a tap that only closed it would leave 18
  // tiles on the board, not 15.
  board->TapHint();
  EXPECT_FALSE(board->isHighlightPanelVisible());
  h->Advance(1.2);
  EXPECT_EQ(lm->TilesOnBoard().size(), 15u) << "the hint ran";
}

}  // namespace
}  // namespace qv
