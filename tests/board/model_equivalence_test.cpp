// The bot's fast rules model and the animated engine agree. Two suites: the engine's deal replayed
// in the model with taps, undos and hints through both (fixture and real levels, a greedy and a
// careless player); and the same seed dealing alike in both, then bot games with undo, hint,
// shuffle and a revive on real levels of up to 150 tiles and eight floors. After every step: the
// same tiles on the floors, free tiles, covering counts, tray, undo order, matched tiles, outcome.
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "board/model/board_model.h"
#include "board/model/bot_player.h"
#include "board/model/level_template.h"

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


class ModelEngineStepsTest : public BoardFixture {
 protected:
  static std::string LevelFile(int level) {
    return model::LevelTemplatePath(std::string(QV_ASSETS_DIR) + "/Resources/Prefabs/Levels", level);
  }

  // Plays committed level `level` in the engine and builds the model from the engine's deal.
  model::BoardModel Start(int level, uint64_t seed) {
    Engine::Get().random().seed(seed);
    Play(LevelFile(level), level);
    h->Advance(0.5);  // eight floors land at 1.37 s; the blocker lifts 0.25 s later
    model::LevelTemplate tpl;
    std::vector<model::TemplateIssue> issues;
    EXPECT_TRUE(model::LoadLevelTemplate(LevelFile(level), tpl, issues));
    auto layout = model::BoardLayout::Build(tpl, level == 1);
    std::vector<int> kinds;
    for (int k = 0; k < static_cast<int>(layout->cells.size()); ++k) {
      ItemTile* t = Tile(k);
      EXPECT_NE(t, nullptr) << k;
      kinds.push_back(t ? t->itemData->number() : 1);
    }
    return model::BoardModel::FromKinds(layout, kinds);
  }

  // Copies the kinds of the engine's board after one of its own shuffles.
  void TakeShuffle(model::BoardModel& m) {
    for (int k = 0; k < m.tileCount(); ++k) {
      if (m.place(k) == model::TilePlace::Floor) m.ReplaceKind(k, Tile(k)->itemData->number());
    }
  }

  void ExpectSame(const model::BoardModel& m, const std::string& step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(TrayTiles(), m.tray());
    std::vector<int> undo;
    for (const ItemTileSlot* s : lm->listTilesUndo()) undo.push_back(s->itemTile->indexShowTile);
    EXPECT_EQ(undo, m.undoOrder());
    int matched = 0;
    for (int k = 0; k < m.tileCount(); ++k) {
      ItemTile* t = Tile(k);
      switch (m.place(k)) {
        case model::TilePlace::Matched:
          ++matched;
          EXPECT_EQ(t, nullptr) << "tile " << k << " is matched in the model";
          break;
        case model::TilePlace::Tray:
          ASSERT_NE(t, nullptr) << k;
          EXPECT_EQ(t->itemTileState, TileState::Slot) << "tile " << k;
          break;
        case model::TilePlace::Floor:
          ASSERT_NE(t, nullptr) << k;
          EXPECT_EQ(t->itemTileState, TileState::Floor) << "tile " << k;
          EXPECT_EQ(t->coveringCount(), m.covering(k)) << "tile " << k;
          EXPECT_EQ(t->IsInteractable(), m.IsFree(k)) << "tile " << k;
          EXPECT_EQ(t->itemData->number(), m.kind(k)) << "tile " << k;
          break;
      }
    }
    EXPECT_EQ(matched, m.matchedTiles());
    const GameState want = m.outcome() == model::Outcome::Won    ? GameState::Win
                           : m.outcome() == model::Outcome::Lost ? GameState::Lose
                                                                 : GameState::Playing;
    EXPECT_EQ(GameHelper::gameState, want);
  }

  // One tap in both; the engine's flight, slide, match and any level end run out.
  void Tap(model::BoardModel& m, int k, int step) {
    ASSERT_TRUE(m.Tap(k)) << "the model refuses tile " << k;
    ASSERT_TRUE(TapTile(k)) << "the engine refuses tile " << k;
    h->Advance(m.outcome() == model::Outcome::Playing ? 0.7 : 1.3);
    ExpectSame(m, "tap " + std::to_string(step) + " on tile " + std::to_string(k));
  }
};

TEST_F(ModelEngineStepsTest, TheSameSeedDealsTheSameKinds) {
  for (int level : {12, 14, 40, 1551}) {  // 12: the difficulty adds kinds on first contact
    model::LevelTemplate tpl;
    std::vector<model::TemplateIssue> issues;
    ASSERT_TRUE(model::LoadLevelTemplate(LevelFile(level), tpl, issues));
    Engine::Get().random().seed(77);
    Play(LevelFile(level), level);
    model::ModelRandom rng(77);
    auto m = model::BoardModel::Deal(model::BoardLayout::Build(tpl, false), tpl.kinds, level, {}, rng);
    ASSERT_TRUE(m);
    EXPECT_EQ(static_cast<int>(lm->kindsAdded.size()), m->difficulty().added) << "level " << level;
    if (level == 12) EXPECT_GT(m->difficulty().added, 0);
    for (int k = 0; k < m->tileCount(); ++k) {
      ASSERT_NE(Tile(k), nullptr);
      EXPECT_EQ(Tile(k)->itemData->number(), m->kind(k)) << "level " << level << " tile " << k;
    }
    std::vector<model::EntrySide> sides;
    for (StartMoveType s : GameHelper::ListStartMoveType) sides.push_back(static_cast<model::EntrySide>(s));
    EXPECT_EQ(sides, m->entrySides());
    TearDown();
    SetUp();
  }
}

class ModelEquivalenceByLevel : public ModelEngineStepsTest, public ::testing::WithParamInterface<int> {};

// Level 40: three floors of a figure; level 1551: 150 tiles on seven floors, quarter and half offsets.
TEST_P(ModelEquivalenceByLevel, ABotGameWithUndoHintAndShuffleEndsAlikeInBoth) {
  model::BoardModel m = Start(GetParam(), 5);
  ExpectSame(m, "dealt");
  bool undone = false, hinted = false;
  for (int step = 0; step < 300 && m.outcome() == model::Outcome::Playing; ++step) {
    if (!undone && step >= 6 && m.tray().size() >= 2) {
      undone = true;
      ASSERT_TRUE(m.Undo());
      lm->ExecuteHelpUndo();
      h->Advance(0.5);
      ExpectSame(m, "undo");
    }
    if (!hinted && step >= 9 && !m.HintTiles().empty()) {
      hinted = true;
      const std::vector<int> sent = m.Hint();
      scene->TapHint();
      h->Advance(1.5);
      ExpectSame(m, "hint of " + std::to_string(sent.size()) + " tiles");
    }
    if (step == 14) {
      scene->TapShuffle();
      h->Advance(0.7);
      TakeShuffle(m);
      ExpectSame(m, "shuffle");
    }
    if (m.outcome() != model::Outcome::Playing) break;
    const model::BotChoice c = model::ChooseBotTap(m);
    ASSERT_GE(c.tile, 0);
    Tap(m, c.tile, step);
    if (HasFailure()) return;
  }
  EXPECT_TRUE(undone && hinted);
  EXPECT_NE(m.outcome(), model::Outcome::Playing);
}

INSTANTIATE_TEST_SUITE_P(Levels, ModelEquivalenceByLevel, ::testing::Values(40, 1551, 2730));

TEST_F(ModelEngineStepsTest, ALossAndTheReviveAfterItAgree) {
  model::BoardModel m = Start(14, 9);
  // A careless player: always a kind the tray does not hold yet, so the tray fills up.
  for (int step = 0; step < 40 && m.outcome() == model::Outcome::Playing; ++step) {
    int pick = -1;
    for (int t : m.FreeTiles()) {
      if (m.TrayCount(m.kind(t)) == 0) {
        pick = t;
        break;
      }
    }
    if (pick < 0) pick = m.FreeTiles().front();
    Tap(m, pick, step);
    if (HasFailure()) return;
  }
  ASSERT_EQ(m.outcome(), model::Outcome::Lost);
  ASSERT_TRUE(scene->Revive());
  h->Advance(0.6);
  model::ModelRandom unused(1);
  ASSERT_TRUE(m.Revive(unused));
  TakeShuffle(m);
  ExpectSame(m, "revived");
  for (int step = 0; step < 300 && m.outcome() == model::Outcome::Playing; ++step) {
    Tap(m, model::ChooseBotTap(m).tile, 100 + step);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace qv
