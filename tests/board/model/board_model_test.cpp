// The rules model on tiny boards: reading order, dealing, difficulty, covering, tray, end of play,
// the help tools and the hint AI's rules, and the bot's repeatability.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/model/board_model.h"
#include "board/model/bot_player.h"
#include "board/model/level_template.h"

namespace qv::model {
namespace {

using nlohmann::json;

// One floor of a test template. Rows are listed from the top down, so the last string is the
// floor's lowest row. ox and oy place it in whole cells, while dx and dy shift it by parts of a
// cell, which is how a tile comes to cover two below.
struct FloorSpec {
  std::vector<std::string> rows;
  int ox = 0, oy = 0;
  double dx = 0, dy = 0;
};

// Builds the template as JSON text and runs it through the real parser, so test boards obey the
// same rules as level files. A parse failure is reported with the first issue but does not stop
// the test, because a function that returns a value cannot use ASSERT.
LevelTemplate Template(const std::vector<FloorSpec>& floors, std::vector<int> kinds = {1, 2, 3}, int level = 2) {
  json f = json::array();
  for (const auto& s : floors) f.push_back({{"origin", {s.ox, s.oy}}, {"offset", {s.dx, s.dy}}, {"rows", s.rows}});
  const json doc = {{"format", 1}, {"level", level}, {"kinds", kinds}, {"floors", f}};
  LevelTemplate t;
  std::vector<TemplateIssue> issues;
  EXPECT_TRUE(ParseLevelTemplate(doc.dump(), t, issues)) << (issues.empty() ? "" : issues[0].message);
  return t;
}

// Walks every tile index, so tiles in the tray are counted along with those on the board.
std::map<int, int> KindCounts(const BoardModel& b) {
  std::map<int, int> n;
  for (int t = 0; t < b.tileCount(); ++t) ++n[b.kind(t)];
  return n;
}

TEST(BoardModelTest, CellsAreReadLowestFloorFirstBottomRowFirstLeftToRight) {
  // The lower string \".X.\" is row 0, so the first cell read is (1, 0). On floor 1 the origin (5,
  // 5) is added: \"X.X\" becomes row 5 and \"XXX\" row 6.
  const auto tpl = Template({{{"X.X", ".X."}, 0, 0}, {{"XXX", "X.X"}, 5, 5}});
  const auto layout = BoardLayout::Build(tpl, false);
  ASSERT_EQ(layout->cells.size(), 8u);
  const std::vector<std::tuple<int, int, int>> want = {{0, 1, 0}, {0, 0, 1}, {0, 2, 1}, {1, 5, 5},
                                                       {1, 7, 5}, {1, 5, 6}, {1, 6, 6}, {1, 7, 6}};
  for (size_t i = 0; i < want.size(); ++i) {
    const auto& c = layout->cells[i];
    EXPECT_EQ(std::make_tuple(c.floor, c.x, c.y), want[i]) << i;
    // Numbers run from 1 without gaps; the dots take none.
    EXPECT_EQ(c.indexOnMap, static_cast<int>(i) + 1);
  }
}

TEST(BoardModelTest, DealsWholeTriplesFromTheShuffledKindList) {
  struct Case {
    int cells, kinds, kindsUsed, each;
  };
  // 9 cells are 3 triples, so two of the 5 kinds stay out. 18 cells are 6 triples, three for each
  // of 2 kinds. In 12 cells each of the 4 kinds gets exactly one triple.
  for (const Case c : {Case{9, 5, 3, 3}, Case{18, 2, 2, 9}, Case{12, 4, 4, 3}}) {
    std::vector<int> kinds;
    for (int k = 1; k <= c.kinds; ++k) kinds.push_back(k);
    const auto layout = BoardLayout::Build(Template({{{std::string(static_cast<size_t>(c.cells), 'X')}}}, kinds), false);
    // The seed may change which kinds are dealt and where, but never how many kinds there are or
    // how often each appears.
    for (uint64_t seed = 1; seed <= 20; ++seed) {
      ModelRandom rng(seed);
      auto b = BoardModel::Deal(layout, kinds, 2, {}, rng);
      ASSERT_TRUE(b);
      const auto counts = KindCounts(*b);
      EXPECT_EQ(static_cast<int>(counts.size()), c.kindsUsed) << c.cells << " cells, " << c.kinds << " kinds";
      for (auto [k, n] : counts) EXPECT_EQ(n, c.each) << "kind " << k;
    }
  }
}

TEST(BoardModelTest, ACountThatIsNotAMultipleOfThreeIsRefusedWithTheShortfall) {
  for (auto [cells, text] : {std::pair{10, "Number of Tiles 10 Must  be multiple of 3, need 2 tiles more!"},
                             std::pair{11, "Number of Tiles 11 Must  be multiple of 3, need 1 tiles more!"}}) {
    const auto layout = BoardLayout::Build(Template({{{std::string(static_cast<size_t>(cells), 'X')}}}), false);
    ModelRandom rng(1);
    std::string error;
    // Deal gives back no board and writes the reason to error. The shortfall is the distance to
    // the next multiple of three: 10 needs 2 to reach 12, and 11 needs 1.
    EXPECT_FALSE(BoardModel::Deal(layout, {1, 2}, 2, {}, rng, &error));
    EXPECT_EQ(error, text);
  }
}

TEST(BoardModelTest, LevelOneAddsItsOwnTripleOnFloorOne) {
  const auto tpl = Template({{{"XXXXXX"}, -3, -1}, {{"XXX"}, -1, 2, 0.5, 0}}, {1, 2}, 1);
  // The true asks for level 1's extra triple. It follows the 6 + 3 template cells, so its tiles
  // are 9, 10 and 11.
  const auto layout = BoardLayout::Build(tpl, true);
  ModelRandom rng(3);
  auto b = BoardModel::Deal(layout, tpl.kinds, 1, {}, rng);
  ASSERT_TRUE(b);
  ASSERT_EQ(b->tileCount(), 12);
  for (int i = 0; i < 3; ++i) {
    const auto& c = layout->cells[static_cast<size_t>(9 + i)];
    EXPECT_EQ(std::make_tuple(c.floor, c.x, c.y, c.indexOnMap), std::make_tuple(1, -i, 0, 100 + i));
    EXPECT_EQ(b->kind(9 + i), b->kind(9));
  }
  // The extra triple is placed on floor 1, so a template with floor 0 alone gives no layout.
  EXPECT_FALSE(BoardLayout::Build(Template({{{"XXX"}}}, {1, 2}, 1), true)) << "level 1 needs two floors";
}

TEST(BoardModelTest, DifficultyAddsOnFirstContactAndRemovesAfterFailures) {
  struct Case {
    int level, cells, kinds;
    // The first number counts loads including the current one, the second counts failures. A first
    // contact is therefore {1, 0, 0}, not all zeros.
    DifficultyRecord record;
    int added, removed;
    bool written;
    int count;
  };
  const Case cases[] = {
      {9, 60, 8, {1, 0, 0}, 2, 0, true, 2},      // ratio 7.5: two more kinds
      {9, 60, 8, {4, 0, 0}, 2, 1, true, 1},      // fourth load: the second added kind goes again
      {10, 60, 8, {1, 3, 0}, 0, 1, true, -1},    // r = 3 but limit 1: one template kind
      {1201, 60, 8, {1, 60, 0}, 0, 2, true, -2}, // above 1000: two template kinds
      {5, 60, 8, {1, 0, 0}, 0, 0, false, 0},     // below 6: never harder
      {12, 24, 6, {1, 0, 0}, 1, 0, true, 1},     // ratio 4: one more
  };
  for (const Case& c : cases) {
    std::vector<int> kinds;
    for (int k = 1; k <= c.kinds; ++k) kinds.push_back(k);
    ModelRandom rng(7);
    const DifficultyResult r = AdjustKinds(kinds, c.level, c.cells, c.record, rng);
    EXPECT_EQ(r.added, c.added) << "level " << c.level;
    EXPECT_EQ(r.removed, c.removed) << "level " << c.level;
    EXPECT_EQ(r.countWritten, c.written) << "level " << c.level;
    // When nothing was written the count has no meaning to check, as on level 5.
    if (c.written) EXPECT_EQ(r.difficultyCount, c.count) << "level " << c.level;
    EXPECT_EQ(static_cast<int>(r.kinds.size()), c.kinds + c.added - c.removed);
    // Added kinds go on the end, and removals take from the end too. The shorter length is used
    // because level 10 ends with 7 of its 8 kinds, and comparing all 8 would read past the result.
    EXPECT_TRUE(std::equal(r.kinds.begin(), r.kinds.begin() + std::min(c.kinds, static_cast<int>(r.kinds.size())), kinds.begin()))
        << "the template's kinds keep their order";
  }
}

TEST(BoardModelTest, FloorsZeroToThreeComeFromFourSidesAndFloorFourRepeatsFloorZero) {
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    ModelRandom rng(seed);
    const auto s = ChooseEntrySides(6, rng);
    std::vector<EntrySide> first(s.begin(), s.begin() + 4);
    // std::unique only finds equal neighbours, so the four sides must be sorted before it can
    // prove them distinct.
    std::sort(first.begin(), first.end());
    EXPECT_EQ(std::unique(first.begin(), first.end()), first.end());
    EXPECT_EQ(s[4], s[0]);
    EXPECT_EQ(s[5], s[1]);
  }
}

TEST(BoardModelTest, ATileIsCoveredWhileAnyHigherTileOverlapsItsSquare) {
  // Floor 0: x = 0, 1, 2; floor 1, half a cell right: over (0,1) and (1,2).
  const auto layout = BoardLayout::Build(Template({{{"XXX"}}, {{"XX"}, 0, 0, 0.5, 0}}), false);
  // FromKinds gives tile t the kind at position t, without shuffling. Tiles 0 to 2 are the lower
  // floor and 3 and 4 the upper, so tile 3 spans 0.5 to 1.5 and tile 4 spans 1.5 to 2.5. Both
  // reach over tile 1.
  auto b = BoardModel::FromKinds(layout, {1, 2, 3, 4, 5});
  EXPECT_EQ(b.covering(0), 1);
  EXPECT_EQ(b.covering(1), 2);
  EXPECT_EQ(b.covering(2), 1);
  EXPECT_EQ(b.FreeTiles(), (std::vector<int>{3, 4}));
  // Taking tile 3 away lowers the count of each tile under it: tile 0 drops from 1 to 0 and is
  // free, tile 1 from 2 to 1.
  ASSERT_TRUE(b.Tap(3));
  EXPECT_EQ(b.covering(1), 1) << "still under the second tile";
  EXPECT_TRUE(b.IsFree(0));
  EXPECT_FALSE(b.Tap(1)) << "a covered tile refuses a tap";
  ASSERT_TRUE(b.Tap(4));
  EXPECT_TRUE(b.IsFree(1));
  ASSERT_TRUE(b.Undo());
  EXPECT_EQ(b.covering(1), 1) << "a tile coming back covers again";
  EXPECT_EQ(b.covering(2), 1);
  // The returned tile lies on the top floor, so it comes back free itself.
  EXPECT_EQ(b.covering(4), 0);
}

TEST(BoardModelTest, SquaresThatOnlyTouchDoNotCover) {
  struct Case {
    double dx, dy;
    bool covered;
  };
  // Squares are one cell wide, so they overlap only when both shifts are smaller than 1 in size.
  // At 0.99 a strip of 0.01 still covers; at exactly 1.0 the edges merely meet.
  for (const Case c : {Case{1.0, 0, false}, Case{0, 1.0, false}, Case{1.0, 1.0, false}, Case{0.99, 0, true},
                       Case{0.25, 0.25, true}, Case{0, 0, true}, Case{-0.5, 0.99, true}}) {
    const auto layout = BoardLayout::Build(Template({{{"X"}}, {{"X"}, 0, 0, c.dx, c.dy}}), false);
    // above[0] lists the higher tiles that overlap tile 0, so an empty list means it is uncovered.
    EXPECT_EQ(!layout->above[0].empty(), c.covered) << c.dx << ", " << c.dy;
  }
  // Two tiles of one floor never cover each other, however close.
  const auto same = BoardLayout::Build(Template({{{"XX"}}}), false);
  EXPECT_TRUE(same->above[0].empty() && same->above[1].empty());
}

// One flat row of free tiles: kinds by position.
BoardModel Row(const std::vector<int>& kinds) {
  // With a single floor nothing is covered, so tests of the tray can tap in any order they like.
  const auto layout = BoardLayout::Build(Template({{{std::string(kinds.size(), 'X')}}}), false);
  return BoardModel::FromKinds(layout, kinds);
}

// The tray holds tile indices. This turns them into kinds, keeping the tray's order from left to
// right.
std::vector<int> TrayKinds(const BoardModel& b) {
  std::vector<int> out;
  for (int t : b.tray()) out.push_back(b.kind(t));
  return out;
}

TEST(BoardModelTest, ATileLandsRightOfTheLastOfItsKindAndThreeVanish) {
  auto b = Row({1, 2, 2, 3, 2, 4});
  for (int t : {0, 1, 2, 3}) ASSERT_TRUE(b.Tap(t));
  EXPECT_EQ(TrayKinds(b), (std::vector<int>{1, 2, 2, 3}));
  // Tile 4 is the third 2. It slots in after the other two, ahead of the 3, and the triple leaves
  // at once, so 1 and 3 close up.
  ASSERT_TRUE(b.Tap(4));
  EXPECT_EQ(TrayKinds(b), (std::vector<int>{1, 3}));
  EXPECT_EQ(b.matchedTiles(), 3);
  // These are tile indices, not kinds: tile 0 is the 1 and tile 3 is the 3.
  EXPECT_EQ(b.undoOrder(), (std::vector<int>{0, 3})) << "matched tiles leave the undo order";
  ASSERT_TRUE(b.Tap(5));
  EXPECT_EQ(TrayKinds(b), (std::vector<int>{1, 3, 4}));
}

TEST(BoardModelTest, ASeventhTileWithoutATripleLosesAndAPairCompletedDoesNot) {
  auto lost = Row({1, 2, 3, 4, 5, 6, 7, 1, 1});
  // Seven different kinds fill all seven places with no triple among them.
  for (int t = 0; t < 7; ++t) ASSERT_TRUE(lost.Tap(t));
  EXPECT_EQ(lost.outcome(), Outcome::Lost);
  EXPECT_FALSE(lost.Tap(7)) << "no taps after the loss";

  auto saved = Row({1, 1, 2, 2, 3, 3, 1, 4, 4});
  // The seventh tap again fills the last place, but it is the third 1. The match is settled before
  // the loss is judged, so three places come free and play goes on.
  for (int t = 0; t < 7; ++t) ASSERT_TRUE(saved.Tap(t));
  EXPECT_EQ(TrayKinds(saved), (std::vector<int>{2, 2, 3, 3}));
  EXPECT_EQ(saved.outcome(), Outcome::Playing);
}

TEST(BoardModelTest, TheMatchThatEmptiesTheFloorsWins) {
  auto b = Row({1, 2, 1, 2, 1, 2});
  // The fifth tap completes the 1s and leaves two 2s in the tray. Tile 5 is still on its floor, so
  // the game is not yet won.
  for (int t : {0, 1, 2, 3, 4}) ASSERT_TRUE(b.Tap(t));
  EXPECT_EQ(b.outcome(), Outcome::Playing);
  ASSERT_TRUE(b.Tap(5));
  EXPECT_EQ(b.outcome(), Outcome::Won);
  EXPECT_EQ(b.matchedTiles(), 6);
}

TEST(BoardModelTest, UndoTakesBackTheLastTileFirstAndPutsItAtItsFloorsEnd) {
  auto b = Row({1, 2, 3, 3, 3});
  ASSERT_TRUE(b.Tap(0));
  ASSERT_TRUE(b.Tap(1));
  ASSERT_TRUE(b.Undo());
  EXPECT_EQ(b.tray(), (std::vector<int>{0}));
  ASSERT_TRUE(b.Undo());
  EXPECT_TRUE(b.tray().empty());
  EXPECT_FALSE(b.Undo()) << "nothing left to undo";
  // Tiles that come back are appended in the order they return: tile 1 was undone first, then tile
  // 0. The untouched tiles 2, 3 and 4 stay ahead of them.
  EXPECT_EQ(b.BoardOrder(), (std::vector<int>{2, 3, 4, 1, 0}));
}

TEST(BoardModelTest, ShuffleKeepsPlacesCoveringAndEveryKindsCount) {
  const auto layout = BoardLayout::Build(Template({{{"XXXXXX", "XXXXXX"}}, {{"XXXXX"}, 0, 0, 0.5, 0.5}}), false);
  std::vector<int> kinds;
  for (int i = 0; i < 17; ++i) kinds.push_back(1 + i % 5);
  auto b = BoardModel::FromKinds(layout, kinds);
  // Tile 12 is the first tile of the upper floor, after the 12 below, so it is free to tap.
  ASSERT_TRUE(b.Tap(12));
  const int inTray = b.kind(12);
  std::vector<int> covering;
  // Covering is recorded after the tap, so the comparison shows the effect of the shuffle alone.
  for (int t = 0; t < b.tileCount(); ++t) covering.push_back(b.covering(t));
  auto before = KindCounts(b);
  ModelRandom rng(5);
  b.Shuffle(rng);
  EXPECT_EQ(KindCounts(b), before);
  EXPECT_EQ(b.kind(12), inTray) << "tray tiles keep their kinds";
  // Covering depends on where tiles lie, and a shuffle only trades kinds between places.
  for (int t = 0; t < b.tileCount(); ++t) EXPECT_EQ(b.covering(t), covering[static_cast<size_t>(t)]);
}

TEST(BoardModelTest, ReviveEmptiesTheTrayOntoTheBoardAndPlaysOn) {
  // 21 tiles, each of the 7 kinds three times. The first seven are all different, which forces the
  // loss.
  auto b = Row({1, 2, 3, 4, 5, 6, 7, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7});
  for (int t = 0; t < 7; ++t) ASSERT_TRUE(b.Tap(t));
  ASSERT_EQ(b.outcome(), Outcome::Lost);
  ModelRandom rng(9);
  ASSERT_TRUE(b.Revive(rng));
  EXPECT_TRUE(b.tray().empty());
  // The 14 tiles never tapped plus the 7 from the tray.
  EXPECT_EQ(b.tilesOnBoard(), 21);
  EXPECT_EQ(b.outcome(), Outcome::Playing);
  // The first revive set the outcome back to Playing, so a second has nothing to act on.
  EXPECT_FALSE(b.Revive(rng)) << "only after a loss";
}

// The hint board: floor 0 has a covered row (tiles 0…9, y = 0) and a free row (10…19, y = 2);
// floor 1 lies half a cell right over tiles 0…5 (tiles 20…24).
BoardModel HintBoard(const std::map<int, int>& rig) {
  const auto layout =
      BoardLayout::Build(Template({{{"XXXXXXXXXX", "..........", "XXXXXXXXXX"}}, {{"XXXXX"}, 0, 0, 0.5, 0}}), false);
  // Fillers: no kind three times, none free twice.
  std::vector<int> kinds;
  // Fillers use kinds 8 to 20 and repeat after 13 tiles, so tiles 0 and 13 share kind 8 and no
  // kind reaches three. The rigged kinds in these tests stay between 1 and 7, so a filler cannot
  // complete one by chance.
  for (int t = 0; t < 25; ++t) kinds.push_back(8 + t % 13);
  for (auto [t, k] : rig) kinds[static_cast<size_t>(t)] = k;
  return BoardModel::FromKinds(layout, kinds);
}

TEST(BoardModelTest, TheHintFollowsItsRulesInOrder) {
  struct Case {
    const char* what;
    // rig maps a tile index to its kind. The taps are played first to fill the tray, and hint is
    // the exact list expected, order included.
    std::map<int, int> rig;
    std::vector<int> taps;
    std::vector<int> hint;
  };
  // In X Y, tiles 10 and 13 put kinds 1 and 2 in the tray, and the two free 2s are taken highest
  // first: 15, 14. In X X Y Y, tile 14 would complete the 2s, yet the free triple of 7s is chosen.
  // With five kinds in the tray, the covered tiles 0 and 1 complete kind 1 and are listed lowest
  // first.
  const Case cases[] = {
      {"empty tray: a free triple, highest first", {{10, 1}, {11, 1}, {12, 1}}, {}, {12, 11, 10}},
      {"empty tray: no free triple, a covered one", {{13, 2}, {0, 2}, {1, 2}}, {}, {13, 1, 0}},
      {"X X Y: the free X", {{10, 1}, {11, 1}, {12, 1}, {13, 2}}, {10, 11, 13}, {12}},
      {"X Y: two free Y", {{10, 1}, {13, 2}, {14, 2}, {15, 2}}, {10, 13}, {15, 14}},
      {"X X Y Y, no free X: stops at the second X, takes a free triple",
       {{10, 1}, {11, 1}, {0, 1}, {12, 2}, {13, 2}, {14, 2}, {15, 7}, {16, 7}, {17, 7}},
       {10, 11, 12, 13},
       {17, 16, 15}},
      {"five kinds: A's last two anywhere", {{10, 1}, {0, 1}, {1, 1}, {11, 2}, {12, 3}, {13, 4}, {14, 5}}, {10, 11, 12, 13, 14}, {0, 1}},
      {"A A B C D E, no free A: the covered A", {{10, 1}, {11, 1}, {0, 1}, {12, 2}, {13, 3}, {14, 4}, {15, 5}},
       {10, 11, 12, 13, 14, 15},
       {0}},
      {"six different kinds: nothing", {{10, 1}, {11, 2}, {12, 3}, {13, 4}, {14, 5}, {15, 6}}, {10, 11, 12, 13, 14, 15}, {}},
  };
  for (const Case& c : cases) {
    auto b = HintBoard(c.rig);
    for (int t : c.taps) ASSERT_TRUE(b.Tap(t)) << c.what;
    // The lists are compared as vectors, so the right tiles in another order would fail.
    EXPECT_EQ(b.HintTiles(), c.hint) << c.what;
  }
}

TEST(BoardModelTest, TheHintSendsCoveredTilesAndIsRefusedIntoAFullTray) {
  auto b = HintBoard({{10, 1}, {11, 1}, {0, 1}, {12, 2}, {13, 3}, {14, 4}, {15, 5}});
  for (int t : {10, 11, 12, 13, 14, 15}) ASSERT_TRUE(b.Tap(t));
  // Tile 0 lies under tile 20 and could not be tapped, yet the hint may send it. It lands as the
  // seventh tile and completes the 1s, which leaves four in the tray.
  EXPECT_EQ(b.Hint(), (std::vector<int>{0}));
  EXPECT_EQ(TrayKinds(b), (std::vector<int>{2, 3, 4, 5}));

  auto full = HintBoard({{10, 1}, {11, 2}, {12, 3}, {13, 4}, {14, 5}, {15, 6}, {16, 7}});
  // Seven different kinds fill the tray, so there is no place left for a hinted tile.
  for (int t : {10, 11, 12, 13, 14, 15, 16}) ASSERT_TRUE(full.Tap(t));
  EXPECT_TRUE(full.Hint().empty());
}

TEST(BoardModelTest, TheSameSeedGivesTheSameDealSidesAndBotGame) {
  // 18 + 10 + 5 = 33 tiles, which is 11 whole triples, so the deal is accepted.
  const auto tpl = Template({{{"XXXXXX", "XXXXXX", "XXXXXX"}}, {{"XXXXX", "XXXXX"}, 0, 0, 0.5, 0.5}, {{"XXXXX"}, 0, 0}},
                            {1, 2, 3, 4, 5, 6});
  const auto layout = BoardLayout::Build(tpl, false);
  const BotOptions helped{3, true};
  const BotGame a = PlayBotGame(layout, tpl.kinds, 9, BotDealSeed(4, 9, 0), helped);
  const BotGame b = PlayBotGame(layout, tpl.kinds, 9, BotDealSeed(4, 9, 0), helped);
  ASSERT_EQ(a.firstKinds.size(), 33u);
  EXPECT_EQ(a.firstKinds, b.firstKinds);
  EXPECT_EQ(a.sides, b.sides);
  EXPECT_EQ(std::make_tuple(a.won, a.taps, a.tilesLeft, a.helpsUsed), std::make_tuple(b.won, b.taps, b.tilesLeft, b.helpsUsed));
  // Only the first argument of the seed differs from the games above, and that must be enough to
  // change the deal.
  const BotGame c = PlayBotGame(layout, tpl.kinds, 9, BotDealSeed(5, 9, 0), helped);
  EXPECT_NE(a.firstKinds, c.firstKinds) << "another seed, another deal";
  // The repeatability must also hold for totals over many deals, not just for one game.
  const auto s1 = PlayBotDeals(layout, tpl.kinds, 9, 30, 4, {});
  const auto s2 = PlayBotDeals(layout, tpl.kinds, 9, 30, 4, {});
  EXPECT_EQ(s1.wins, s2.wins);
}

TEST(BoardModelTest, TheBotOnlyTapsFreeTilesAndFinishesAPairFirst) {
  auto b = HintBoard({{10, 1}, {11, 1}, {12, 1}, {13, 2}});
  ASSERT_TRUE(b.Tap(10));
  ASSERT_TRUE(b.Tap(11));
  // With two 1s in the tray, tile 12 is the third. The choice must be that tile, and it must be
  // marked as safe.
  const BotChoice c = ChooseBotTap(b);
  EXPECT_EQ(c.tile, 12);
  EXPECT_TRUE(c.safe);
  // At most 23 of the 25 tiles are left to tap, so 40 rounds are enough, and the limit keeps a
  // refused tap from looping for ever. 25 tiles cannot all leave in triples, so this game cannot
  // be won.
  for (int i = 0; i < 40 && b.outcome() == Outcome::Playing; ++i) {
    const BotChoice next = ChooseBotTap(b);
    // A negative tile means the bot found nothing to tap.
    if (next.tile < 0) break;
    // This must be checked before the tap, while the tile is still on the board.
    EXPECT_TRUE(b.IsFree(next.tile));
    b.Tap(next.tile);
  }
}

}  // namespace
}  // namespace qv::model
