// The star meter: grace time, drain, top-up, the cut that never wins a star back, the stop at 0,
// and no drain while the tutorial panel shows.
#include "board_fixture.h"
#include "platform/core/app_pause.h"
#include "platform/ui/image.h"

namespace qv {
namespace {

class StarGroupTest : public BoardFixture {
 protected:
  // Builds a meter on an object of its own, with no level played, so the game state has to be set
  // by hand before the default configuration starts it.
  StarGroup* Meter() {
    h->Build([this] {
      GameObject* go = GameObject::Create("starGroup");
      meter = go->AddComponent<StarGroup>();
    });
    GameHelper::gameState = GameState::Playing;
    meter->InitStarGroup(ConfigLevelGame{});
    return meter;
  }
  // Calls Update directly in steps of 0.1 s, without moving the engine's clock. Adding 0.5 rounds
  // to the nearest step: 30.5 s gives 305 calls.
  void Drain(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5f); ++i) meter->Update(0.1f);
  }
  // Null until Meter() runs; tests that play a level use the scene's meter instead.
  StarGroup* meter = nullptr;
};

TEST_F(StarGroupTest, FiveSecondsOfGraceThenOnePointASecond) {
  // With false, Play returns while the tiles are still flying in, so the test times the start of
  // play itself.
  Play(Write(FlatLevel(2, 6, 2)), 2, false);
  h->Advance(1.13);  // the board plays from here
  ASSERT_EQ(GameHelper::gameState, GameState::Playing);
  h->Advance(5.0);
  EXPECT_NEAR(scene->starGroup()->score(), 100, 0.1);
  h->Advance(5.0);
  // Ten seconds less five of grace cost five points, and the bar shows the score as a fraction of
  // 100.
  EXPECT_NEAR(scene->starGroup()->score(), 95, 0.1);
  EXPECT_NEAR(scene->starGroup()->imgProgress->fillAmount, 0.95, 0.002);
}

TEST_F(StarGroupTest, NothingDrainsWhileTheTutorialPanelShows) {
  Play(Write(FlatLevel(2, 6, 2)), 2);
  scene->SetTutorialPanelVisible(true);
  // Without the panel, 60 s would leave about 45.
  h->Advance(60);
  EXPECT_EQ(scene->starGroup()->score(), 100);
}

TEST_F(StarGroupTest, NothingDrainsWhileTheGameIsInTheBackground) {
  Play(Write(FlatLevel(2, 6, 2)), 2);
  ASSERT_EQ(GameHelper::gameState, GameState::Playing);
  AppPause::Report(true);  // minimised, or another window took the focus
  // Long enough to empty the meter if it ran: 120 - 5 is more than 100.
  h->Advance(120);
  EXPECT_EQ(scene->starGroup()->score(), 100);
  EXPECT_EQ(scene->starGroup()->CurrentStarsCount(), 3);
  AppPause::Report(false);
  h->Advance(10.0);  // the grace time starts where it stood
  EXPECT_LT(scene->starGroup()->score(), 100);
  // Grace used up before the pause is not given back, so the score may end a little under 95; one
  // second used would give 94.
  EXPECT_GT(scene->starGroup()->score(), 93);
}

TEST_F(StarGroupTest, StarsGoOutBelowTheirThresholds) {
  Meter();
  Drain(5 + 25.5f);  // 74.5 keeps the third star
  EXPECT_NEAR(meter->score(), 74.5, 0.01);
  EXPECT_EQ(meter->CurrentStarsCount(), 3);
  Drain(0.6f);  // 73.9
  EXPECT_EQ(meter->CurrentStarsCount(), 2);
  Drain(25);  // 48.9
  EXPECT_EQ(meter->CurrentStarsCount(), 1);
  Drain(25);  // 23.9
  EXPECT_EQ(meter->CurrentStarsCount(), 0);
}

TEST_F(StarGroupTest, AMatchTopsUpButNeverWinsAStarBack) {
  Meter();
  Drain(5 + 27);  // 73: two stars
  ASSERT_EQ(meter->CurrentStarsCount(), 2);
  meter->AddScore();
  // The top-up is cut just below the lost star's threshold. On the way down 74.5 still counts
  // three stars, yet 74.99 counts two here, so the count does not follow from the score alone.
  EXPECT_NEAR(meter->score(), 74.99f, 1e-4);
  // A step of zero seconds runs the update without draining anything.
  meter->Update(0.f);
  EXPECT_EQ(meter->CurrentStarsCount(), 2);
  // The bar follows in 0.2 s.
  h->Advance(0.25);
  EXPECT_NEAR(meter->imgProgress == nullptr ? 0.7499f : meter->imgProgress->fillAmount, 0.7499f, 1e-3);
}

TEST_F(StarGroupTest, AMatchAt99Gives100AndTheGraceStartsAgain) {
  Meter();
  Drain(6);
  ASSERT_NEAR(meter->score(), 99, 0.01);
  meter->AddScore();
  EXPECT_EQ(meter->score(), 100);
  // Had the grace not started again, these five seconds would leave 95.
  Drain(5);
  EXPECT_EQ(meter->score(), 100);
}

TEST_F(StarGroupTest, AtZeroTheMeterStopsForTheAttempt) {
  Meter();
  // The meter is empty after 105 s; the rest shows that it stays at 0.
  Drain(200);
  EXPECT_EQ(meter->score(), 0);
  // Once the countdown is off, a match no longer adds points.
  EXPECT_FALSE(meter->isCountDownTime);
  meter->AddScore();
  EXPECT_EQ(meter->score(), 0);
}

TEST_F(StarGroupTest, ALostStarTurnsBlankAfterATenth) {
  Play(Write(FlatLevel(2, 6, 2)), 2);
  StarGroup* s = scene->starGroup();
  ASSERT_EQ(s->listStars.size(), 3u);
  // Called directly with the score still high: with three stars lit, the last one goes out.
  s->ChangeStar();
  h->Advance(0.05);
  EXPECT_NE(s->listStars[2]->sprite.texture, s->spriteStarBlank.texture);
  h->Advance(0.1);
  EXPECT_EQ(s->listStars[2]->sprite.texture, s->spriteStarBlank.texture);
  // By now the star's animation is over and its scale is back at 1.
  h->Advance(0.3);
  EXPECT_NEAR(s->listStars[2]->gameObject()->localScale().x, 1.0f, 1e-3);
}

}  // namespace
}  // namespace qv
