// The level engine's set-up: reading order and numbering, dealing in triples, the level-1 cells,
// entry sides and their timing, bad templates and the adaptive difficulty.
#include <limits>
#include <map>
#include <set>

#include "board_fixture.h"

namespace qv {
namespace {

using json = nlohmann::json;

// The tests load a template for a level through Play, then read what the engine built from lm,
// from GameHelper's static state and from the recent log lines.
// TemplateShapesAreRefusedWithTheRule is the exception: it calls the parser alone, without a
// scene.
class LevelEngineTest : public BoardFixture {};

TEST_F(LevelEngineTest, ReadsLowestFloorFirstBottomRowFirstLeftToRight) {
  Play(Fixture("reading_3_6.json"), 2);
  const auto& cells = lm->tilesData();
  ASSERT_EQ(cells.size(), 9u);
  // Each tuple is floor, column, row. Comparing whole tuples in vector order pins the reading
  // order as well as the places.
  const std::vector<std::tuple<int, int, int>> expected = {{0, 0, 0}, {0, 1, 0}, {0, 2, 1}, {1, 0, 0}, {1, 1, 0},
                                                           {1, 2, 0}, {1, 0, 1}, {1, 1, 1}, {1, 2, 1}};
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i].indexOnMap, static_cast<int>(i) + 1);
    EXPECT_EQ(std::make_tuple(cells[i].floorIndex, cells[i].posTile.x, cells[i].posTile.y), expected[i]) << i;
  }
  // Tiles are named by creation index, rest at 1.2 × cell with depth 800 − reading number.
  ItemTile* t = Tile(6);
  // Index 6 is the seventh cell read, on floor 1 at column 0, row 1. That gives y = 1 × 1.2 and
  // depth 800 − 7 = 793. Its layer is "Floor2" because layer names count floors from 1 while
  // floorIndex counts from 0.
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->gameObject()->name(), "6");
  EXPECT_EQ(t->gameObject()->localPosition(), (Vec3{0, 1.2f, 793}));
  EXPECT_EQ(t->sortingOrder(), 0 - 20 * 1 + 400);
  EXPECT_EQ(t->sortingLayerName(), "Floor2");
  EXPECT_FALSE(lm->tileMapGroup->activeSelf());
  EXPECT_TRUE(log::RecentContains("GameLevelManager:FloorGenerateItemTileDatas ItemDatas => 9"));
}

// Cells, kinds → how many kinds are dealt and how often each.
TEST_F(LevelEngineTest, DealsEveryKindInWholeTriples) {
  struct Case {
    // An each of 0 means the triples cannot be shared out evenly, so only divisibility by 3 is
    // checked for that case.
    int cells, kinds;
    size_t kindsDealt;
    int each;
  };
  // 9 cells make 3 triples, so 3 of the 5 kinds appear. 18 cells make 6 triples, so each of 2
  // kinds gets 3 triples, or 9 tiles. 30 cells make 10 triples, which 4 kinds cannot share
  // equally.
  for (const Case c : {Case{9, 5, 3, 3}, Case{18, 2, 2, 9}, Case{24, 8, 8, 3}, Case{30, 4, 4, 0}}) {
    // SetUp and TearDown run by hand around each case, so that no count or board from one case
    // reaches the next.
    SetUp();
    Play(Write(FlatLevel(2, c.cells, c.kinds)), 2);
    std::map<int, int> count;
    for (ItemTile* t : lm->AllTiles()) ++count[t->itemData->number()];
    EXPECT_EQ(count.size(), c.kindsDealt) << c.cells << " cells";
    for (auto [kind, n] : count) {
      EXPECT_EQ(n % 3, 0) << kind;
      if (c.each) EXPECT_EQ(n, c.each) << kind;
    }
    TearDown();
  }
}

TEST_F(LevelEngineTest, PlayedCountRisesWithEveryDeal) {
  Play(Write(FlatLevel(4, 9, 3)), 4);
  EXPECT_EQ(GameHelper::GetLevelPlayedCount(4), 1);
  // Building the scene again for the same level is a second deal, and it must raise the stored
  // count just as the first did.
  h->Build([this] { scene = LevelPlayScene::Build(4); }, "LevelPlay");
  EXPECT_EQ(GameHelper::GetLevelPlayedCount(4), 2);
}

TEST_F(LevelEngineTest, StoredCountsAtTheEndOfTheirRangeStayThere) {
  // An edited store or a server's copy may hold counts at the limits of their type.
  GameHelper::SetLevelPlayedCount(4, std::numeric_limits<int32_t>::max(), false);
  GameHelper::SetLevelFailedCount(4, 100, false);  // removals run
  // The lowest value is the hard case for removals: taking even 1 from it would leave the range of
  // int32_t.
  GameHelper::SetLevelDifficultyCount(4, std::numeric_limits<int32_t>::min(), false);
  Play(Write(FlatLevel(4, 9, 3)), 4);
  // The load adds one play, so at the maximum the count has to stay put. A plain increment would
  // be signed overflow.
  EXPECT_EQ(GameHelper::GetLevelPlayedCount(4), std::numeric_limits<int32_t>::max());
  // Only the sign is checked here: a count that wrapped round would come out as a large positive
  // number.
  EXPECT_LE(GameHelper::GetLevelDifficultyCount(4), 0);
}

TEST_F(LevelEngineTest, LevelOneAddsThreeTutorialTilesOfOneKind) {
  Play(Fixture("level1.json"), 1);
  const auto& cells = lm->tilesData();
  ASSERT_EQ(cells.size(), 12u);
  for (int i = 0; i < 3; ++i) {
    // The template's nine cells fill indices 0 to 8, so the tutorial triple sits at 9, 10 and 11.
    // Its reading numbers jump to 100, 101 and 102, and its columns run leftwards: 0, −1, −2.
    const TileData& c = cells[9 + static_cast<size_t>(i)];
    EXPECT_EQ(c.indexOnMap, 100 + i);
    EXPECT_EQ(c.floorIndex, 1);
    EXPECT_EQ(c.posTile, (TilePos{-i, 0}));
    EXPECT_EQ(c.itemData, cells[9].itemData);
    EXPECT_TRUE(Tile(9 + i)->IsTutorialTile());
    EXPECT_EQ(Tile(9 + i)->sortingLayerName(), "Tut");
  }
  EXPECT_EQ(lm->tutorialTiles().size(), 3u);
  EXPECT_TRUE(scene->IsTutorialPanelVisible());
  ASSERT_NE(lm->handPointer(), nullptr);
  EXPECT_EQ(lm->slotBG->GetComponent<SpriteRenderer>()->sortingLayerName, "TutUI");

  // Once the tutorial is done the three are ordinary tiles.
  GameHelper::FinishLevelTutorial(1);
  // The tutorial has to be marked as finished before this build, because the scene decides while
  // loading whether to show it.
  h->Build([this] { scene = LevelPlayScene::Build(1); }, "LevelPlay");
  // The old pointer belongs to the previous scene, so it must be fetched again before any check
  // uses it.
  lm = scene->levelManager();
  Settle();
  EXPECT_EQ(lm->tilesData().size(), 12u);
  EXPECT_FALSE(Tile(11)->IsTutorialTile());
  EXPECT_EQ(Tile(11)->sortingLayerName(), "Floor2");
  EXPECT_FALSE(scene->IsTutorialPanelVisible());
  EXPECT_EQ(lm->handPointer(), nullptr);
}

TEST_F(LevelEngineTest, FloorsFlyInFromFourDifferentSidesAndRepeatFromTheFifth) {
  json j = FlatLevel(2, 3, 1);
  // Each added floor is three cells wide and starts four columns after the one before, so the
  // added floors do not overlap. With the floor from FlatLevel there are five.
  for (int f = 1; f < 5; ++f) j["floors"].push_back({{"origin", {f * 4, 0}}, {"rows", {"XXX"}}});
  // Passing false lets the test see the tiles at their entry positions, before they have flown in.
  Play(Write(j), 2, false);
  const auto& sides = GameHelper::ListStartMoveType;
  ASSERT_EQ(sides.size(), 5u);
  EXPECT_EQ(std::set<StartMoveType>(sides.begin(), sides.begin() + 4).size(), 4u);
  EXPECT_EQ(sides[4], sides[0]);
  // Each tile starts displaced by its floor's side: 20 up or down, 12 left or right.
  for (ItemTile* t : lm->AllTiles()) {
    // Subtracting the resting position leaves only the entry shift, whatever the tile's own cell
    // is.
    const Vec3 d = t->gameObject()->localPosition() - t->RestingPosition();
    Vec3 want;
    switch (sides[static_cast<size_t>(t->floorIndex)]) {
      case StartMoveType::Top: want = {0, 20, 0}; break;
      case StartMoveType::Bottom: want = {0, -20, 0}; break;
      case StartMoveType::Left: want = {-12, 0, 0}; break;
      case StartMoveType::Right: want = {12, 0, 0}; break;
    }
    EXPECT_NEAR(d.x, want.x, 1e-4);
    EXPECT_NEAR(d.y, want.y, 1e-4);
    EXPECT_EQ(t->itemTileState, TileState::StartToFloor);
  }
}

TEST_F(LevelEngineTest, ThreeFloorsSoundAt036AndStartAt117) {
  json j = FlatLevel(2, 3, 1);
  for (int f = 1; f < 3; ++f) j["floors"].push_back({{"origin", {f * 4, 0}}, {"rows", {"XXX"}}});
  Play(Write(j), 2, false);
  // The two steps bracket the sound: nothing at 0.35 s, exactly one at 0.37 s.
  h->Advance(0.35);
  EXPECT_EQ(Count("level_appear"), 0);
  h->Advance(0.02);
  EXPECT_EQ(Count("level_appear"), 1);
  // This brings the clock to 1.15 s, after the last landing but just before play starts.
  h->Advance(1.15 - 0.37);
  EXPECT_EQ(GameHelper::gameState, GameState::Start);
  // The last floor (delay 0.08 s) has landed by 1.08 s; its tiles are on their floor.
  for (ItemTile* t : lm->AllTiles()) EXPECT_EQ(t->itemTileState, TileState::Floor);
  // Now 1.18 s, just past the change of state at 1.17 s.
  h->Advance(0.03);
  EXPECT_EQ(GameHelper::gameState, GameState::Playing);
  // The board opens 0.25 s later.
  EXPECT_TRUE(scene->interactionBlockerShown());
  // Now 1.44 s. The blocker is due to go at 1.17 + 0.25 = 1.42 s.
  h->Advance(0.26);
  EXPECT_FALSE(scene->interactionBlockerShown());
}

TEST_F(LevelEngineTest, BadTemplatesLeaveAnEmptyBoardWithALogLine) {
  struct Case {
    std::string file, log;
  };
  for (const Case& c : {Case{"bad_count.json", "Number of Tiles 10 Must  be multiple of 3, need 2 tiles more!"},
                        Case{"bad_kind.json", "LevelTemplate:Load => Level2: unknown kind 21"},
                        Case{"bad_json.json", "LevelTemplate:Load => Level2: the file is not valid JSON"},
                        Case{"missing.json", "LevelTemplate:Load => Level2: no template file"}}) {
    SetUp();
    Play(Fixture(c.file), 2);
    EXPECT_TRUE(log::RecentContains(c.log)) << c.file;
    // A refused load may leave no level manager at all, so the tile check runs only when there is
    // one.
    if (lm) EXPECT_TRUE(lm->AllTiles().empty()) << c.file;
    EXPECT_NE(GameHelper::gameState, GameState::Playing) << c.file;
    TearDown();
  }
}

TEST_F(LevelEngineTest, ElevenCellsAskForOneMore) {
  Play(Write(FlatLevel(2, 11, 2)), 2);
  EXPECT_TRUE(log::RecentContains("Number of Tiles 11 Must  be multiple of 3, need 1 tiles more!"));
}

TEST_F(LevelEngineTest, TemplateShapesAreRefusedWithTheRule) {
  struct Case {
    json j;
    std::string why;
  };
  const json ok = FlatLevel(2, 3, 1);
  // Copies the valid template and replaces one key, so each case breaks a single rule and the
  // message can only come from that rule.
  auto with = [&ok](const std::string& key, json v) {
    json j = ok;
    j[key] = std::move(v);
    return j;
  };
  json badRow = ok;
  badRow["floors"][0]["rows"] = {"XOX"};
  json nanOffset = ok;
  // 1e400 is larger than a double can hold, so this offset is not a finite number.
  nanOffset["floors"][0]["offset"] = {1e400, 0};
  for (const Case& c : {Case{with("format", 2), "\"format\" must be 1"},
                        Case{with("level", 3), "\"level\" is 3 in the file of level 2"},
                        Case{with("kinds", json::array()), "\"kinds\" must be a list"},
                        Case{with("kinds", {1, 1}), "kind 1 is listed twice"},
                        Case{with("floors", "XXX"), "\"floors\" must be a list"},
                        Case{with("stars", {{"thresholds", {5, 25, 50, 75}}}), "the first of"},
                        Case{badRow, "a row holds 'O'"},
                        Case{nanOffset, "\"offset\" must be two numbers"}}) {
    std::string error;
    EXPECT_FALSE(LevelTemplate::Parse(c.j, 2, error)) << c.why;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  std::string error;
  // Thousands of unclosed brackets must end in an empty result like other malformed text, however
  // deep they nest.
  EXPECT_TRUE(LevelTemplate::ParseText(std::string(5000, '[') , 2, error) == std::nullopt);
}

// The adaptive difficulty through the engine: level, cells, kinds, played and failed counts before
// the load → kinds added, kinds removed, the stored difficulty count.
TEST_F(LevelEngineTest, AdaptiveDifficultyTable) {
  struct Case {
    int level, cells, kinds, played, failed;
    size_t added, removed;
    int difficulty;
  };
  // Level 9 has 60 / 8 = 7.5 cells per kind and gains two kinds. With three plays stored, this
  // load is the fourth and one added kind goes again, so the count is 2 − 1 = 1.
  for (const Case c : {Case{9, 60, 8, 0, 0, 2, 0, 2}, Case{9, 60, 8, 3, 0, 2, 1, 1}, Case{10, 60, 8, 0, 3, 0, 1, -1},
                       Case{1201, 60, 8, 0, 60, 0, 2, -2}, Case{5, 60, 8, 0, 0, 0, 0, 0},
                       Case{6, 12, 3, 0, 0, 1, 0, 1}, Case{12, 120, 8, 0, 0, 3, 0, 3}}) {
    SetUp();
    // Both counts must be stored after SetUp and before Play, since the load reads them to adjust
    // the kinds.
    GameHelper::SetLevelPlayedCount(c.level, c.played, false);
    GameHelper::SetLevelFailedCount(c.level, c.failed, false);
    Play(Write(FlatLevel(c.level, c.cells, c.kinds, 10)), c.level);
    EXPECT_EQ(lm->kindsAdded.size(), c.added) << c.level;
    EXPECT_EQ(lm->kindsRemoved.size(), c.removed) << c.level;
    EXPECT_EQ(GameHelper::GetLevelDifficultyCount(c.level), c.difficulty) << c.level;
    // For the second case this is 8 + 2 − 1 = 9 kinds.
    EXPECT_EQ(lm->listItemDataOnMaps.size(), c.kinds + c.added - c.removed);
    std::set<int> distinct;
    for (const ItemData* d : lm->listItemDataOnMaps) distinct.insert(d->number());
    EXPECT_EQ(distinct.size(), lm->listItemDataOnMaps.size()) << "no kind twice";
    TearDown();
  }
  // GoogleTest calls TearDown once more after the body, so a live fixture is put back for it.
  SetUp();
}

TEST_F(LevelEngineTest, AddingLogsTheRatio) {
  Play(Write(FlatLevel(9, 60, 8, 10)), 9);
  EXPECT_TRUE(log::RecentContains(
      "GameLevelManager:UpdateItems AddExtraItems => 60 _initialNoOfItems => 8 Ratio => 7.5 itemsToAdd => 2"));
  EXPECT_TRUE(log::RecentContains("GameLevelManager:UpdateItems:AddExtraItems Can Add => 2"));
  EXPECT_TRUE(log::RecentContains("GameLevelManager:UpdateItems:AddExtraItems: Adding Items Item_"));
}

TEST_F(LevelEngineTest, AKindListEmptiedByTheDifficultyIsRefused) {
  GameHelper::SetLevelFailedCount(7, 10, false);
  // Nine cells pass the multiple-of-three rule, so the refusal comes from the kinds: ten failures
  // cause a removal, and the template lists only one kind.
  Play(Write(FlatLevel(7, 9, 1)), 7);
  EXPECT_TRUE(log::RecentContains("GameLevelManager:GenerateItemData => level 7 has no tile kinds left to deal"));
  EXPECT_TRUE(lm->AllTiles().empty());
}

TEST_F(LevelEngineTest, SameSeedSameDealAndSides) {
  auto deal = [this] {
    Play(Fixture("level12_butterfly.json"), 12);
    std::vector<int> kinds;
    for (ItemTile* t : lm->AllTiles()) kinds.push_back(t->itemData->number());
    // The list is static and the second deal rewrites it, so the first deal's sides are kept as a
    // copy.
    std::vector<StartMoveType> sides = GameHelper::ListStartMoveType;
    return std::make_pair(kinds, sides);
  };
  const auto first = deal();
  // Restarting the fixture puts the second deal in the same starting state as the first. Kinds are
  // compared tile by tile, not just as totals.
  TearDown();
  SetUp();
  EXPECT_EQ(deal(), first);
}

}  // namespace
}  // namespace qv
