// Help tools: the hint AI's rules, hint timing, undo, shuffle invariants, revive, and a blocker that
// never opens the board while a win or a full-tray check is due.
#include <map>
#include <set>

#include "board_fixture.h"

namespace qv {
namespace {

// Creation order of the hint board: 0-5 free (bottom row), 6-17 covered (two rows under floor 2),
// 18-23 free (floor 2).
nlohmann::json HintBoard() {
  // Three rows of six make tiles 0 to 17 and the upper floor adds 18 to 23, 24 in all. The upper
  // row is shifted by half a tile both ways, so it lies across the two upper rows of the floor
  // below and leaves the bottom row free. The kinds listed here are replaced by Rig where a test
  // needs certain ones.
  return {{"format", 1},
          {"level", 2},
          {"kinds", {1, 2, 3, 4, 5, 6, 7, 8}},
          {"floors",
           {{{"origin", {-3, -1}}, {"rows", {"XXXXXX", "XXXXXX", "XXXXXX"}}},
            {{"origin", {-3, 0}}, {"offset", {0.5, 0.5}}, {"rows", {"XXXXXX"}}}}}};
}

class HelpToolsTest : public BoardFixture {
 protected:
  // Kinds 9…20 twice each (never a triple), with the given tiles changed.
  void Rig(const std::map<int, int>& kinds) {
    std::vector<int> all;
    for (int k = 0; k < 24; ++k) {
      auto it = kinds.find(k);
      // Tiles k and k + 12 share a kind: 0 and 12 get 9, 11 and 23 get 20. With two of each there
      // is no third tile to complete a match, so matches come only from the kinds a test sets
      // itself.
      all.push_back(it != kinds.end() ? it->second : 9 + k % 12);
    }
    SetKinds(all);
  }
  // Keeps the order of the list, because the order in which a hint sends its tiles is part of what
  // is checked.
  std::vector<int> Indices(const std::vector<ItemTile*>& tiles) {
    std::vector<int> out;
    for (const ItemTile* t : tiles) out.push_back(t->indexShowTile);
    return out;
  }
  // A multiset compares how many of each kind lie on the board and ignores where they lie, which
  // is just what a shuffle may change.
  std::multiset<int> BoardKinds() {
    std::multiset<int> out;
    for (ItemTile* t : lm->TilesOnBoard()) out.insert(t->itemData->number());
    return out;
  }
};

// Each row gives the kinds by tile index, the tiles tapped into the tray and the tiles the hint
// must pick, in order. The choice depends on what is in the tray and on which tiles are free.
TEST_F(HelpToolsTest, HintAIRules) {
  struct Case {
    const char* what;
    std::map<int, int> kinds;
    std::vector<int> taps;
    std::vector<int> expected;
  };
  // In the row "X Y, two free Y" the tray holds kinds 1 and 2. Kind 1 has just tile 22 left and
  // needs two, so the pair of kind 2 is taken, as 21 and 20. In the last row six kinds fill six of
  // the seven places; any triple needs two more tiles, so there is no hint.
  const std::vector<Case> cases = {
      {"tray empty: a free triple", {{18, 1}, {19, 1}, {20, 1}}, {}, {20, 19, 18}},
      {"tray empty: a triple somewhere, covered ones too", {{6, 1}, {7, 1}, {8, 1}}, {}, {8, 7, 6}},
      {"X X Y and one free X", {{0, 1}, {1, 1}, {2, 2}, {19, 1}}, {0, 1, 2}, {19}},
      {"X Y, two free Y", {{0, 1}, {1, 2}, {22, 1}, {20, 2}, {21, 2}}, {0, 1}, {21, 20}},
      {"X X Y Y, no free X: stops at the second X, then a free triple",
       {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {20, 2}, {21, 3}, {22, 3}, {23, 3}}, {0, 1, 2, 3}, {23, 22, 21}},
      {"five kinds: last then second-to-last of the first kind's tiles",
       {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {8, 1}, {19, 1}}, {0, 1, 2, 3, 4}, {8, 19}},
      {"A A B C D E, no free A: the covered A", {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {7, 1}},
       {0, 1, 2, 3, 4, 5}, {7}},
      {"six kinds: nothing", {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}, {0, 1, 2, 3, 4, 5}, {}},
  };
  for (const Case& c : cases) {
    // Every row gets a fresh fixture, so no tray, kinds or scene is left over from the row before.
    SetUp();
    Play(Write(HintBoard()), 2);
    // The kinds must be set before the taps, since they decide what matches in the tray.
    Rig(c.kinds);
    for (int k : c.taps) ASSERT_TRUE(TapTile(k)) << c.what;
    h->Advance(0.4);
    EXPECT_EQ(Indices(lm->TilesByHintAI()), c.expected) << c.what;
    TearDown();
  }
}

TEST_F(HelpToolsTest, SixInTheTrayLogsItsSearch) {
  Play(Write(HintBoard()), 2);
  // The tray's pair is kind 1, from tiles 0 and 1, and its third tile, 7, is covered. The count of
  // 2 and Item_1 in the messages fit that pair; the texts are matched literally, so rewording them
  // breaks this test.
  Rig({{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {7, 1}});
  for (int k = 0; k < 6; ++k) ASSERT_TRUE(TapTile(k));
  lm->TilesByHintAI();
  EXPECT_TRUE(log::RecentContains("Tim 1 item mo cho xuong"));
  EXPECT_TRUE(log::RecentContains("countItemData == 2"));
  EXPECT_TRUE(log::RecentContains("itemData:Item_1"));
}

// The tiles leave at 0, 0.3 and 0.6 s, and the checks fall just after, at 0.03, 0.33 and 0.63 s.
// At 0.93 s the blocker is still up and the stock untouched; at 1.03 s both have changed.
TEST_F(HelpToolsTest, AHintSendsItsTilesEveryThreeTenthsAndReleasesAtOneSecond) {
  Play(Write(HintBoard()), 2);
  Rig({{18, 1}, {19, 1}, {20, 1}});
  const int stock = GameHelper::GetHelpCount(HelpType::Hint);
  scene->TapHint();
  EXPECT_TRUE(scene->interactionBlockerShown());
  EXPECT_TRUE(log::RecentContains("Tiles Count By Hint AI => 3"));
  h->Advance(0.03);
  EXPECT_EQ(lm->listTilesSlot().size(), 1u);
  h->Advance(0.3);
  EXPECT_EQ(lm->listTilesSlot().size(), 2u);
  h->Advance(0.3);
  EXPECT_EQ(lm->listTilesUndo().size(), 3u);
  h->Advance(0.3);
  EXPECT_TRUE(scene->interactionBlockerShown());
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Hint), stock);
  h->Advance(0.1);
  EXPECT_FALSE(scene->interactionBlockerShown());
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Hint), stock - 1);
  EXPECT_EQ(lm->helpUsedCount, 1);
}

// The hint is left at 0.5 s, and the check comes 1.1 s after it began, past its release time. The
// stock must still be charged, but the late release must not lift the blocker of the board that
// has replaced the old one.
TEST_F(HelpToolsTest, LeavingDuringAHintTakesTheStockButLeavesTheNextBoardAlone) {
  Play(Write(HintBoard()), 2);
  Rig({{18, 1}, {19, 1}, {20, 1}});
  const int stock = GameHelper::GetHelpCount(HelpType::Hint);
  scene->TapHint();
  h->Advance(0.5);
  h->Build([this] { scene = LevelPlayScene::Build(2); }, "LevelPlay");  // retry
  // The old manager belonged to the scene just replaced, so the fixture's pointer has to follow
  // the new one.
  lm = scene->levelManager();
  h->Advance(0.6);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Hint), stock - 1);
  EXPECT_TRUE(scene->interactionBlockerShown()) << "the new level is still setting up";
  EXPECT_EQ(GameHelper::gameState, GameState::Start);
}

TEST_F(HelpToolsTest, TheHelpButtonsWorkThroughThePointer) {
  nlohmann::json board = HintBoard();
  board["level"] = 4;  // shuffle unlocks at level 4
  Play(Write(board), 4);
  const int undos = GameHelper::GetHelpCount(HelpType::Undo);
  ASSERT_TRUE(TapTile(0));
  ASSERT_TRUE(h->Tap("btnUndo"));
  // The undo empties the tray at once, without waiting for the tile to fly back.
  EXPECT_TRUE(lm->listTilesSlot().empty());
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Undo), undos - 1);
  ASSERT_TRUE(h->Tap("btnShuffle"));
  EXPECT_TRUE(scene->interactionBlockerShown());
  ASSERT_TRUE(h->Tap("btnUndo"));  // swallowed by the blocker
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Undo), undos - 1);
  // One for the undo and one for the shuffle; the tap caught by the blocker must not be counted.
  EXPECT_EQ(Count("btn_tap"), 2);
}

TEST_F(HelpToolsTest, AHintWithNothingToTakeKeepsTheStock) {
  Play(Write(HintBoard()), 2);
  Rig({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}});
  for (int k = 0; k < 6; ++k) ASSERT_TRUE(TapTile(k));
  const int stock = GameHelper::GetHelpCount(HelpType::Hint);
  scene->TapHint();
  // With no tile to send there is nothing to wait for, so the blocker must not go up at all.
  EXPECT_FALSE(scene->interactionBlockerShown());
  h->Advance(1.2);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Hint), stock);
  // The try is counted as a used help although the stock is not charged.
  EXPECT_EQ(lm->helpUsedCount, 1);
}

TEST_F(HelpToolsTest, AHintIntoAFullTrayIsRefusedAndStrandsNoTile) {
  Play(Write(HintBoard()), 2);
  // Seven different kinds fill the tray without a match. Tile 19 shares kind 1 with tile 0, so it
  // is a tile that a hint could wrongly send although there is no place for it.
  Rig({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {18, 7}, {19, 1}});
  for (int k : {0, 1, 2, 3, 4, 5, 18}) ASSERT_TRUE(TapTile(k));
  ASSERT_EQ(lm->listTilesSlot().size(), 7u);
  const int stock = GameHelper::GetHelpCount(HelpType::Hint);
  // Asked for before any time passes after the taps, so the loss has not been called yet and the
  // hint itself must notice the full tray.
  scene->TapHint();
  h->Advance(1.5);
  EXPECT_TRUE(log::RecentContains("GameLevelManager:ExecuteHelpHint => the tray is full, no hint"));
  EXPECT_EQ(Tile(19)->itemTileState, TileState::Floor);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Hint), stock);
  // A tile sent without a place would be stuck in some state between floor and tray, so all tiles
  // are checked, not just 19.
  for (ItemTile* t : lm->AllTiles())
    EXPECT_TRUE(t->itemTileState == TileState::Floor || t->itemTileState == TileState::Slot) << t->indexShowTile;
}

TEST_F(HelpToolsTest, AHintThatTakesTheLastTripleKeepsTheBlockerUpUntilTheWin) {
  Play(Write(FlatLevel(2, 3, 1)), 2);
  scene->TapHint();
  // The normal release at 1 s is past, yet the blocker has to stay because a win is due. The next
  // step reaches 1.8 s, just after it.
  h->Advance(1.1);
  EXPECT_TRUE(scene->interactionBlockerShown()) << "the win is due at about 1.72 s";
  EXPECT_EQ(GameHelper::gameState, GameState::Playing);
  h->Advance(0.7);
  EXPECT_EQ(GameHelper::gameState, GameState::Win);
}

// The shuffle and the full-tray check hold the blocker for separate reasons. When the shuffle lets
// go at 0.6 s, the other hold must keep the board closed until the loss is called, or the player
// could act on a lost board.
TEST_F(HelpToolsTest, AShuffleReleaseWaitsForAPendingFullTrayCheck) {
  Play(Write(HintBoard()), 2);
  Rig({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {18, 7}});
  for (int k : {0, 1, 2, 3, 4, 5, 18}) ASSERT_TRUE(TapTile(k));
  scene->TapShuffle();  // while the seventh tile still flies
  h->Advance(0.6);
  EXPECT_FALSE(lm->IsHeld(BlockerHold::Shuffle));
  EXPECT_TRUE(scene->interactionBlockerShown()) << "the full-tray check is still due";
  h->Advance(0.6);
  EXPECT_EQ(GameHelper::gameState, GameState::Lose);
}

TEST_F(HelpToolsTest, UndoTakesBackInReverseOrderAndNeverAMatchedTile) {
  Play(Write(HintBoard()), 2);
  // Tiles 2, 3 and 4 share kind 3 and match; 0 and 1 stay single and can be taken back.
  Rig({{0, 1}, {1, 2}, {2, 3}, {3, 3}, {4, 3}});
  for (int k : {2, 3, 4}) ASSERT_TRUE(TapTile(k));
  h->Advance(0.4);
  EXPECT_FALSE(lm->CanUndo()) << "the matched triple is gone from the undo list";
  ASSERT_TRUE(TapTile(0));
  ASSERT_TRUE(TapTile(1));
  EXPECT_EQ(lm->AvailableUndoCount(), 2);
  lm->ExecuteHelpUndo();
  // The last tile sent, 1, comes back first, and the tray is right at once.
  EXPECT_EQ(TrayTiles(), (std::vector<int>{0}));
  // The tile rejoins its floor, as the last child, when the undo starts. Its state and sorting
  // layer follow when the flight ends, so they are checked 0.25 s later.
  EXPECT_EQ(Tile(1)->gameObject()->parent(), lm->listFloors[0]);
  EXPECT_EQ(Tile(1)->gameObject()->siblingIndex(), static_cast<int>(lm->listFloors[0]->childCount()) - 1);
  EXPECT_EQ(Tile(1)->sortingOrder(), 0);
  h->Advance(0.25);
  EXPECT_EQ(Tile(1)->itemTileState, TileState::Floor);
  EXPECT_EQ(Tile(1)->sortingLayerName(), "Floor1");
  lm->ExecuteHelpUndo();
  h->Advance(0.25);
  EXPECT_EQ(Tile(0)->itemTileState, TileState::Floor);
  EXPECT_TRUE(lm->listTilesSlot().empty());
  lm->ExecuteHelpUndo();  // nothing left: nothing happens
}

TEST_F(HelpToolsTest, ShuffleDealsTheBoardsKindsAnewAndLeavesTheRest) {
  Play(Write(HintBoard()), 2);
  // Two tiles lie in the tray during the shuffle, which must leave their kinds alone.
  ASSERT_TRUE(TapTile(0));
  ASSERT_TRUE(TapTile(18));
  const auto kindsBefore = BoardKinds();
  const auto tray = TrayKinds();
  std::vector<Vec3> places;
  std::vector<int> covering;
  // Places and cover counts are noted in list order and compared by index afterwards. This relies
  // on TilesOnBoard giving the same order before and after the shuffle.
  for (ItemTile* t : lm->TilesOnBoard()) {
    places.push_back(t->gameObject()->localPosition());
    covering.push_back(t->coveringCount());
  }
  scene->TapShuffle();
  h->Advance(0.6);
  EXPECT_EQ(BoardKinds(), kindsBefore);
  EXPECT_EQ(TrayKinds(), tray);
  const auto board = lm->TilesOnBoard();
  for (size_t i = 0; i < board.size(); ++i) {
    EXPECT_EQ(board[i]->gameObject()->localPosition(), places[i]);
    EXPECT_EQ(board[i]->coveringCount(), covering[i]);
    EXPECT_EQ(board[i]->itemTileState, TileState::Floor);
    // The content must be back at full size by the end; a smaller scale would mean the shuffle
    // stopped halfway.
    EXPECT_NEAR(board[i]->goContent->localScale().x, 1.0f, 1e-3);
  }
  EXPECT_FALSE(scene->interactionBlockerShown());
  EXPECT_EQ(lm->helpUsedCount, 1);
}

// A revive sends the seven tray tiles back to their floors and then shuffles. At 0.12 s the tray
// is empty and all 24 tiles are on the board, but the state stays Lose until the revive is over,
// by 0.32 s.
TEST_F(HelpToolsTest, ReviveEmptiesTheTrayAtOnceShufflesAndPlaysOn) {
  Play(Write(HintBoard()), 2);
  Rig({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {18, 7}});
  for (int k : {0, 1, 2, 3, 4, 5, 18}) ASSERT_TRUE(TapTile(k));
  h->Advance(1.5);
  ASSERT_EQ(GameHelper::gameState, GameState::Lose);
  ASSERT_TRUE(scene->Revive());
  h->Advance(0.12);
  EXPECT_TRUE(lm->listTilesSlot().empty());
  EXPECT_EQ(lm->TilesOnBoard().size(), 24u);
  for (int k : {0, 18}) EXPECT_EQ(Tile(k)->itemTileState, TileState::Floor);
  EXPECT_EQ(GameHelper::gameState, GameState::Lose) << "taps wait for the revive to end";
  h->Advance(0.2);
  EXPECT_EQ(GameHelper::gameState, GameState::Playing);
  EXPECT_TRUE(scene->isReviveDone());
  EXPECT_EQ(lm->helpUsedCount, 1);
  // Tile 18 lies over tile 6 and had been tapped away, so a count of 1 shows that its return
  // covers the tile below again.
  EXPECT_EQ(Tile(6)->coveringCount(), 1);
  EXPECT_TRUE(Tile(0)->IsInteractable());
  EXPECT_FALSE(scene->Revive()) << "one revive per attempt";
}

}  // namespace
}  // namespace qv
