// The bot's fast rules model and the animated engine agree: the engine's deal replayed in the model,
// the same taps (and undos and hints) through both, and after every step the same free tiles,
// covering counts, tray, matched tiles and outcome.
#include "board/model/board_model.h"
#include "board/model/level_template.h"
#include "board_fixture.h"

namespace qv {
namespace {

class ModelEquivalenceTest : public BoardFixture {
 protected:
  std::optional<model::BoardModel> ReplayDeal(const std::filesystem::path& file, int level) {
    model::LevelTemplate tpl;
    std::vector<model::TemplateIssue> issues;
    if (!model::LoadLevelTemplate(file.string(), tpl, issues)) return std::nullopt;
    auto layout = model::BoardLayout::Build(tpl, level == 1);
    if (!layout || layout->cells.size() != lm->tilesData().size()) return std::nullopt;
    std::vector<int> kinds;
    for (size_t i = 0; i < layout->cells.size(); ++i) {
      const TileData& cell = lm->tilesData()[i];
      const model::LayoutCell& m = layout->cells[i];
      EXPECT_EQ(std::make_tuple(cell.floorIndex, cell.posTile.x, cell.posTile.y, cell.indexOnMap),
                std::make_tuple(m.floor, m.x, m.y, m.indexOnMap));
      kinds.push_back(cell.itemData->number());
    }
    return model::BoardModel::FromKinds(layout, kinds);
  }

  // The same picture of the board from both sides.
  void ExpectSame(const model::BoardModel& m, const std::string& step) {
    for (int k = 0; k < m.tileCount(); ++k) {
      ItemTile* t = Tile(k);
      const bool engineOnFloor = t && t->itemTileState == TileState::Floor;
      ASSERT_EQ(engineOnFloor, m.place(k) == model::TilePlace::Floor) << step << " tile " << k;
      if (!engineOnFloor) continue;
      EXPECT_EQ(t->IsInteractable(), m.IsFree(k)) << step << " tile " << k;
      EXPECT_EQ(t->coveringCount(), m.covering(k)) << step << " tile " << k;
      EXPECT_EQ(t->itemData->number(), m.kind(k)) << step << " tile " << k;
    }
    EXPECT_EQ(TrayTiles(), m.tray()) << step;
    EXPECT_EQ(static_cast<int>(lm->TilesOnBoard().size()), m.tilesOnBoard()) << step;
    const GameState s = GameHelper::gameState;
    const model::Outcome o = m.outcome();
    EXPECT_EQ(s == GameState::Win, o == model::Outcome::Won) << step;
    EXPECT_EQ(s == GameState::Lose, o == model::Outcome::Lost) << step;
  }

  // A sensible pick: a free tile of the kind the tray holds most of, else the first free one.
  static int Pick(const model::BoardModel& m, bool greedy) {
    const auto free = m.FreeTiles();
    if (free.empty()) return -1;
    if (!greedy) return free.front();
    int best = free.front(), bestCount = -1;
    for (int t : free)
      if (m.TrayCount(m.kind(t)) > bestCount) bestCount = m.TrayCount(m.kind(t)), best = t;
    return best;
  }

  void PlayBoth(const std::filesystem::path& file, int level, bool greedy) {
    Play(file, level);
    auto m = ReplayDeal(file, level);
    ASSERT_TRUE(m) << file;
    ExpectSame(*m, "dealt");
    for (int step = 0; step < 400 && m->outcome() == model::Outcome::Playing; ++step) {
      const std::string what = "step " + std::to_string(step);
      if (step % 11 == 5 && m->Undo()) {
        lm->ExecuteHelpUndo();
        h->Advance(0.4);
      } else if (step % 13 == 7 && !m->HintTiles().empty() && m->tray().size() < 7) {
        m->Hint();
        scene->TapHint();
        h->Advance(1.1);
      } else {
        const int tile = Pick(*m, greedy);
        ASSERT_GE(tile, 0) << what;
        ASSERT_TRUE(m->Tap(tile)) << what;
        ASSERT_TRUE(TapTile(tile)) << what;
        h->Advance(0.4);
      }
      if (m->outcome() != model::Outcome::Playing) h->Advance(1.2);  // the win's 0.8 s, the loss's 1 s
      ExpectSame(*m, what);
      if (HasFatalFailure() || ::testing::Test::HasFailure()) return;
    }
    EXPECT_NE(m->outcome(), model::Outcome::Playing);
    std::printf("level %d (%s): %s with %d tiles matched\n", level, greedy ? "greedy" : "careless",
                m->outcome() == model::Outcome::Won ? "won" : "lost", m->matchedTiles());
  }
};

TEST_F(ModelEquivalenceTest, FixtureToTheEnd) {
  PlayBoth(Fixture("level12_butterfly.json"), 12, true);
}

TEST_F(ModelEquivalenceTest, RealLevelsGreedyAndCareless) {
  for (int level : {1, 30, 500}) {
    for (bool greedy : {true, false}) {
      SetUp();
      GameHelper::SetHelpCount(HelpType::Hint, 50);
      GameHelper::FinishLevelTutorial(1);  // the model knows no tutorial panel
      PlayBoth(LevelTemplate::FileOf(level), level, greedy);
      TearDown();
      if (HasFailure()) return;
    }
  }
  SetUp();
}

}  // namespace
}  // namespace qv
