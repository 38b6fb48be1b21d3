// The tray: where a tile lands, sliding, matching (also of tiles still flying), the win 0.8 s after
// the last match and the loss 1 s after a full tray, with the blocker up in between.
#include "board_fixture.h"

namespace qv {
namespace {

class TrayTest : public BoardFixture {
 protected:
  // 24 free tiles; the first ones get the kinds given, the rest kinds that never make a triple.
  void PlayFlat(const std::vector<int>& first) {
    Play(Write(FlatLevel(2, 24, 8)), 2);
    std::vector<int> kinds;
    for (int k = 0; k < 24; ++k) kinds.push_back(k < static_cast<int>(first.size()) ? first[static_cast<size_t>(k)] : 9 + k % 12);
    SetKinds(kinds);
  }
  float CellX(int trayIndex) { return lm->listTilesSlot()[static_cast<size_t>(trayIndex)]->gameObject()->localPosition().x; }
};

TEST_F(TrayTest, ATileLandsRightOfItsKindAndATripleVanishes) {
  PlayFlat({1, 2, 2, 3, 2});
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(TapTile(k));
  h->Advance(0.4);
  EXPECT_EQ(TrayKinds(), (std::vector<int>{1, 2, 2, 3}));
  ASSERT_TRUE(TapTile(4));
  EXPECT_EQ(TrayTiles(), (std::vector<int>{0, 1, 2, 4, 3}));
  h->Advance(0.25);
  EXPECT_NEAR(CellX(4), 1.2f, 1e-3) << "C slid one cell right";
  EXPECT_EQ(Tile(4)->sortingOrder(), 30);
  h->Advance(0.1);
  EXPECT_EQ(TrayKinds(), (std::vector<int>{1, 3}));
  EXPECT_EQ(Count("tile_match_3"), 1);
  EXPECT_EQ(scene->matchCalls, 1);
  // 0.3 s after the match the gaps close, in a 0.2 s slide.
  h->Advance(0.55);
  EXPECT_NEAR(CellX(0), -3.6f, 1e-3);
  EXPECT_NEAR(CellX(1), -2.4f, 1e-3);
  EXPECT_EQ(lm->listTilesUndo().size(), 2u);
}

TEST_F(TrayTest, ThreeTappedQuicklyMatchWhenTheFirstArrives) {
  PlayFlat({5, 5, 5});
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(TapTile(k));
  EXPECT_EQ(lm->listTilesSlot().size(), 3u);
  h->Advance(0.3 - 3 * 2 / 60.0 + 0.03);
  EXPECT_TRUE(lm->listTilesSlot().empty());
  EXPECT_TRUE(Tile(2) == nullptr || Tile(2)->itemTileState != TileState::Slot);
  EXPECT_EQ(scene->matchCalls, 1);
  h->Advance(0.5);
  EXPECT_EQ(Tile(0), nullptr);
  EXPECT_EQ(Tile(2), nullptr) << "destroyed with their cells";
}

TEST_F(TrayTest, ASeventhTileThatCompletesATripleIsNoLoss) {
  PlayFlat({2, 2, 3, 3, 4, 4, 2});
  for (int k = 0; k < 6; ++k) ASSERT_TRUE(TapTile(k));
  h->Advance(0.4);
  ASSERT_TRUE(TapTile(6));
  EXPECT_EQ(TrayTiles()[2], 6);
  h->Advance(0.4);
  EXPECT_EQ(TrayKinds(), (std::vector<int>{3, 3, 4, 4}));
  h->Advance(1.2);
  EXPECT_EQ(GameHelper::gameState, GameState::Playing);
  EXPECT_EQ(Count("tile_slot_full"), 0);
}

TEST_F(TrayTest, AFullTrayIsLostOneSecondLaterBehindTheBlocker) {
  PlayFlat({1, 2, 3, 4, 5, 6, 7});
  for (int k = 0; k < 7; ++k) ASSERT_TRUE(TapTile(k));
  h->Advance(0.2);
  EXPECT_EQ(Count("tile_slot_full"), 1);
  EXPECT_TRUE(scene->interactionBlockerShown());
  EXPECT_FALSE(TapTile(7) && Tile(7)->itemTileState != TileState::Floor) << "touches are swallowed";
  EXPECT_EQ(Tile(7)->itemTileState, TileState::Floor);
  h->Advance(0.75);
  EXPECT_EQ(GameHelper::gameState, GameState::Playing);
  h->Advance(0.1);
  EXPECT_EQ(GameHelper::gameState, GameState::Lose);
  EXPECT_EQ(scene->loseCalls, 1);
  h->Advance(0.35);  // the lose popup's show animation
  EXPECT_FALSE(scene->interactionBlockerShown()) << "the lose screen takes it down";
}

TEST_F(TrayTest, TheLastTripleWinsEightTenthsOfASecondLater) {
  Play(Write(FlatLevel(2, 6, 2)), 2);
  SetKinds({1, 1, 1, 2, 2, 2});
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(TapTile(k));
  h->Advance(0.4);
  EXPECT_EQ(Count("tile_all_matched"), 0);
  for (int k = 3; k < 6; ++k) ASSERT_TRUE(TapTile(k));
  // The first of the three to arrive completes it: at 0.3 s after its tap.
  h->Advance(0.3 - 4 / 60.0 + 0.02);
  ASSERT_EQ(Count("tile_all_matched"), 1);
  EXPECT_TRUE(scene->interactionBlockerShown());
  EXPECT_TRUE(lm->IsLevelEndPending());
  h->Advance(0.75);
  EXPECT_EQ(GameHelper::gameState, GameState::Playing);
  h->Advance(0.1);
  EXPECT_EQ(GameHelper::gameState, GameState::Win);
  EXPECT_EQ(scene->winCalls, 1);
  scene->OnGameWin();
  EXPECT_EQ(scene->winCalls, 1) << "a second call does nothing";
}

TEST_F(TrayTest, ATileFlyingBackByUndoKeepsTheLevelFromBeingWon) {
  Play(Write(FlatLevel(2, 6, 2)), 2);
  SetKinds({1, 1, 1, 2, 2, 2});
  for (int k : {0, 1, 3, 4}) ASSERT_TRUE(TapTile(k));
  h->Advance(0.4);
  lm->ExecuteHelpUndo();  // tile 4 flies back
  for (int k : {2, 5}) ASSERT_TRUE(TapTile(k));
  h->Advance(1.5);
  EXPECT_EQ(Count("tile_all_matched"), 0);
  EXPECT_EQ(GameHelper::gameState, GameState::Playing);
  EXPECT_EQ(TrayKinds(), (std::vector<int>{2, 2}));
}

}  // namespace
}  // namespace qv
