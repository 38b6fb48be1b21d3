// Tiles: covering through the probes (show, hide, undo, hint), the pointer rules, taps refused in
// each forbidden state, and the level-1 tutorial tiles.
#include "board_fixture.h"

namespace qv {
namespace {

class TilesTest : public BoardFixture {
 protected:
  Vec2 ScreenOf(int k) {
    const Vec3 p = Tile(k)->gameObject()->position();
    return h->engine().input().WorldToScreen({p.x, p.y});
  }
  Vec2 Nowhere() { return {5, 300}; }  // background, left of every fixture's board
  void ExpectCovered(int k, int count) {
    ItemTile* t = Tile(k);
    EXPECT_EQ(t->coveringCount(), count) << "tile " << k;
    EXPECT_EQ(t->IsInteractable(), count == 0) << "tile " << k;
    EXPECT_EQ(t->IsShadowShown(), count > 0) << "tile " << k;
  }
};

TEST_F(TilesTest, HigherTilesCoverLowerOnesAndUncoverThemWhenTheyLeave) {
  Play(Fixture("cover.json"), 2);
  for (int k = 0; k < 4; ++k) ExpectCovered(k, 1);
  ExpectCovered(4, 0);
  ExpectCovered(5, 0);
  ASSERT_TRUE(TapTile(4));
  for (int k = 0; k < 4; ++k) ExpectCovered(k, 0);
  // Undo brings the upper tile back over them: covered again once it rests.
  lm->ExecuteHelpUndo();
  h->Advance(0.1);
  ExpectCovered(0, 0);
  h->Advance(0.2);
  for (int k = 0; k < 4; ++k) ExpectCovered(k, 1);
  EXPECT_EQ(Tile(4)->itemTileState, TileState::Floor);
}

TEST_F(TilesTest, ATileUnderTwoStaysCoveredUntilBothLeft) {
  Play(Fixture("cover_two.json"), 2);
  ExpectCovered(0, 2);
  ASSERT_TRUE(TapTile(1));
  ExpectCovered(0, 1);
  // The hint takes the covered tile; undo puts it back under the tile still resting: counted afresh.
  Tile(0)->ApplyHint();
  h->Advance(0.4);
  EXPECT_EQ(Tile(0)->itemTileState, TileState::Slot);
  lm->ExecuteHelpUndo();
  h->Advance(0.4);
  ExpectCovered(0, 1);
  ASSERT_TRUE(TapTile(2));
  ExpectCovered(0, 0);
}

TEST_F(TilesTest, TilesOfOneFloorNeverCoverEachOther) {
  nlohmann::json j = FlatLevel(2, 6, 2);
  j["floors"][0]["rows"] = {"XXX", "XXX"};
  Play(Write(j), 2);
  for (int k = 0; k < 6; ++k) ExpectCovered(k, 0);
}

TEST_F(TilesTest, AShuffleKeepsACoveredTileCovered) {
  Play(Fixture("cover.json"), 2);
  lm->ExecuteHelpShuffle();
  h->Advance(0.5);
  for (int k = 0; k < 4; ++k) ExpectCovered(k, 1);
}

TEST_F(TilesTest, PressLiftsSlideOffDropsAndCancelsReleaseOverTaps) {
  Play(Write(FlatLevel(2, 6, 2)), 2);
  h->PointerDown(ScreenOf(0));
  EXPECT_EQ(Tile(0)->sortingLayerName(), "Hover");
  EXPECT_TRUE(Tile(0)->_isMouseDown);
  h->Advance(0.12);
  EXPECT_NEAR(Tile(0)->goContent->localScale().x, 1.1f, 1e-3);
  h->PointerMove(Nowhere());
  EXPECT_EQ(Tile(0)->sortingLayerName(), "Floor1");
  EXPECT_FALSE(Tile(0)->_isMouseDown);
  h->PointerUp(Nowhere());
  h->Advance(0.12);
  EXPECT_EQ(Tile(0)->itemTileState, TileState::Floor);
  EXPECT_NEAR(Tile(0)->goContent->localScale().x, 1.0f, 1e-3);
  EXPECT_EQ(Count("tile_tap"), 0);

  h->PointerDown(ScreenOf(1));
  h->PointerUp(ScreenOf(1));
  EXPECT_EQ(Tile(1)->itemTileState, TileState::MoveToSlot);
  EXPECT_EQ(Count("tile_tap"), 1);
  EXPECT_TRUE(log::RecentContains("ItemTile: OnMouseUpAsButton!"));
}

TEST_F(TilesTest, TapsAreIgnoredInEveryForbiddenState) {
  Play(Write(FlatLevel(2, 24, 8)), 2, false);
  // Flying in.
  Tile(0)->OnTileTap();
  EXPECT_EQ(Tile(0)->itemTileState, TileState::StartToFloor);
  Settle();
  // Not playing.
  for (GameState s : {GameState::Start, GameState::Pause, GameState::Shop, GameState::Win, GameState::Lose}) {
    GameHelper::gameState = s;
    Tile(0)->OnTileTap();
    EXPECT_EQ(Tile(0)->itemTileState, TileState::Floor) << NameOf(s);
  }
  GameHelper::gameState = GameState::Playing;
  // Tutorial panel over a level other than 1, or over a tile that is not a tutorial tile.
  scene->SetTutorialPanelVisible(true);
  Tile(0)->OnTileTap();
  EXPECT_EQ(Tile(0)->itemTileState, TileState::Floor);
  scene->SetTutorialPanelVisible(false);
  EXPECT_EQ(Count("tile_tap"), 0);
  // In the tray already.
  ASSERT_TRUE(TapTile(0));
  Tile(0)->OnTileTap();
  EXPECT_EQ(lm->listTilesSlot().size(), 1u);
}

TEST_F(TilesTest, ATapOnAFullTrayPlaysTheTapAndLeavesTheTile) {
  Play(Write(FlatLevel(2, 24, 8)), 2);
  SetKinds({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8});
  for (int k = 0; k < 7; ++k) ASSERT_TRUE(TapTile(k));
  EXPECT_EQ(lm->listTilesSlot().size(), 7u);
  // The seventh is still flying: the tray is full but not yet checked.
  EXPECT_FALSE(scene->interactionBlockerShown());
  ASSERT_TRUE(TapTile(7));
  EXPECT_EQ(Count("tile_tap"), 8);
  EXPECT_TRUE(log::RecentContains("Can not move to slot, It's Full!"));
  EXPECT_EQ(Tile(7)->itemTileState, TileState::Floor);
  EXPECT_TRUE(Tile(7)->IsInteractable());
}

TEST_F(TilesTest, TutorialTilesLiftAndTapWhileThePanelShows) {
  Play(Fixture("level1.json"), 1);
  ASSERT_TRUE(scene->IsTutorialPanelVisible());
  // Other tiles neither lift nor move.
  h->PointerDown(ScreenOf(0));
  EXPECT_EQ(Tile(0)->sortingLayerName(), "Floor1");
  h->PointerUp(ScreenOf(0));
  EXPECT_EQ(Tile(0)->itemTileState, TileState::Floor);
  // A tutorial tile lifts under the panel, and sliding off cancels its press.
  h->PointerDown(ScreenOf(9));
  EXPECT_EQ(Tile(9)->sortingLayerName(), "TutHover");
  h->PointerMove(Nowhere());
  EXPECT_EQ(Tile(9)->sortingLayerName(), "Tut");
  h->PointerUp(Nowhere());
  EXPECT_EQ(Tile(9)->itemTileState, TileState::Floor);
  // The hand points at the first tutorial tile still to tap, then moves on.
  const Vec3 hand = lm->handPointer()->position();
  EXPECT_NEAR(hand.x, Tile(9)->gameObject()->position().x, 1e-4);
  ASSERT_TRUE(TapTile(9));
  EXPECT_EQ(Tile(9)->sortingLayerName(), "TutMove");
  EXPECT_NEAR(lm->handPointer()->position().x, Tile(10)->gameObject()->position().x, 1e-4);
  ASSERT_TRUE(TapTile(10));
  ASSERT_TRUE(TapTile(11));
  EXPECT_FALSE(scene->IsTutorialPanelVisible());
  EXPECT_FALSE(GameHelper::CanShowLevelTutorial(1));
  const auto sent = ServerUpdates::Recorded();
  EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const ServerUpdate& u) {
    return u.column_name == "is_level_1_loaded" && u.column_value == "1";
  }));
  EXPECT_EQ(lm->slotBG->GetComponent<SpriteRenderer>()->sortingLayerName, "Default");
  h->Advance(0.5);
  EXPECT_TRUE(lm->listTilesSlot().empty()) << "the three tutorial tiles match";
  EXPECT_EQ(scene->matchCalls, 1);
}

TEST_F(TilesTest, OnLevelOneWithTheTutorialDueOnlyTutorialTilesLift) {
  Play(Fixture("level1.json"), 1);
  scene->SetTutorialPanelVisible(false);
  h->PointerDown(ScreenOf(0));
  EXPECT_EQ(Tile(0)->sortingLayerName(), "Floor1");
  h->PointerUp(Nowhere());
  h->PointerDown(ScreenOf(10));
  EXPECT_EQ(Tile(10)->sortingLayerName(), "TutHover");
}

TEST_F(TilesTest, IconsFollowTheTheme) {
  Play(Write(FlatLevel(2, 3, 1)), 2);
  ItemTile* t = Tile(0);
  ASSERT_NE(t->icon->sprite.texture, nullptr);
  const auto before = t->icon->sprite.texture;
  GameHelper::SetCurrentTheme(ThemeType::Cars);
  AppEventsListener::eventThemeUpdated.Raise();
  EXPECT_NE(t->icon->sprite.texture, before);
  EXPECT_NEAR(t->icon->drawSize().x, BoardTemplates::kIconUnits, 1e-4);
}

}  // namespace
}  // namespace qv
