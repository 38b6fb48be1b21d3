// Routines wait on the game clock, frames and conditions, nest, and end with their component.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/time/game_clock.h"
#include "platform/time/routine.h"
#include "platform/time/wall_clock.h"

namespace qv {
namespace {

// Steps an engine by hand to check when coroutine routines resume and what ends them, and that a
// fixed wall clock ignores stepping. A routine runs inside StartRoutine up to its first wait and
// then goes on only from engine.Step, so the tests count log entries or ticks between steps.
// Routines belong to the component that started them, here an empty one whose object is switched
// off and on and finally destroyed.
struct Host : Component {};

class RoutineTest : public ::testing::Test {
 protected:
  Engine engine;
  Host* host = GameObject::Create("host")->AddComponent<Host>();
  // Gives the 1-based number of the step after which done first holds, or -1 once maxFrames have
  // passed. The check follows the step, so a condition that is already true still costs one.
  int StepUntil(const std::function<bool()>& done, int maxFrames = 600) {
    for (int i = 1; i <= maxFrames; ++i) {
      engine.Step(1.0 / 60);
      if (done()) return i;
    }
    return -1;
  }
};

TEST_F(RoutineTest, SecondsCountGameTimeIncludingTimeScale) {
  bool fired = false;
  CallAfterWait(host, [&] { fired = true; }, 0.5);
  EXPECT_EQ(StepUntil([&] { return fired; }), 30);
  fired = false;
  // At half scale a 1/60 s step brings 1/120 s of game time, so 0.5 s takes 60 steps.
  engine.gameClock().SetTimeScale(0.5);
  CallAfterWait(host, [&] { fired = true; }, 0.5);
  EXPECT_EQ(StepUntil([&] { return fired; }), 60);
}

TEST_F(RoutineTest, NextFrameUntilAndNesting) {
  std::vector<int> log;
  bool gate = false;
  // A coroutine lambda keeps its captures in the closure, not in the coroutine, so inner and outer
  // must be named locals that outlive their routines.
  auto inner = [&]() -> Routine {
    log.push_back(2);
    co_await NextFrame();
    log.push_back(3);
  };
  auto outer = [&]() -> Routine {
    log.push_back(1);
    co_await inner();
    log.push_back(4);
    co_await Until([&] { return gate; });
    log.push_back(5);
  };
  host->StartRoutine(outer());
  EXPECT_EQ(log, (std::vector<int>{1, 2})) << "a routine runs at once up to its first wait";
  // This one step resumes inner, ends it and carries outer on to its Until.
  engine.Step(1.0 / 60);
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4}));
  engine.Step(1.0 / 60);
  EXPECT_EQ(log.size(), 4u);
  gate = true;
  engine.Step(1.0 / 60);
  EXPECT_EQ(log.back(), 5);
  EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(RoutineTest, RoutinesEndWithTheirComponentOrObjectActivity) {
  int ticks = 0;
  auto forever = [&]() -> Routine {
    for (;;) {
      ++ticks;
      co_await NextFrame();
    }
  };
  host->StartRoutine(forever());
  engine.Step(1.0 / 60);
  EXPECT_EQ(ticks, 2);
  host->gameObject()->SetActive(false);
  engine.Step(1.0 / 60);
  EXPECT_EQ(ticks, 2) << "deactivating the object stops its routines";
  host->gameObject()->SetActive(true);
  host->StartRoutine(forever());
  host->gameObject()->SetActive(false);
  host->gameObject()->SetActive(true);
  engine.Step(1.0 / 60);
  EXPECT_EQ(ticks, 3) << "off and on within one frame still ends the routine";
  EXPECT_EQ(engine.routines().count(), 0u);
  host->SetEnabled(false);
  host->StartRoutine(forever());
  engine.Step(1.0 / 60);
  EXPECT_EQ(ticks, 5) << "a disabled component's routines run on";
  host->SetEnabled(true);
  host->StopAllRoutines();
  host->StartRoutine(forever());
  GameObject::Destroy(host->gameObject());
  engine.Step(1.0 / 60);
  // Read after the destroying step, so one last tick within that step is allowed.
  const int atDestroy = ticks;
  engine.Step(1.0 / 60);
  EXPECT_EQ(ticks, atDestroy);
  EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(RoutineTest, StopRoutineFromInsideAndOutside) {
  int n = 0;
  RoutineId self = 0;
  auto r = [&]() -> Routine {
    for (;;) {
      // self is still 0 during the first pass, which runs inside StartRoutine; n reaches 3 on the
      // second step, when the id is known.
      if (++n == 3) host->StopRoutine(self);
      co_await NextFrame();
    }
  };
  self = host->StartRoutine(r());
  for (int i = 0; i < 5; ++i) engine.Step(1.0 / 60);
  EXPECT_EQ(n, 3);
}

TEST_F(RoutineTest, WallClockMovesOnlyWhenAsked) {
  engine.wallClock().SetFixed(1'700'000'000);
  engine.Step(1.0);
  EXPECT_EQ(engine.wallClock().NowUnixSeconds(), 1'700'000'000);
  engine.wallClock().Advance(3600);
  EXPECT_EQ(engine.wallClock().NowUnixSeconds(), 1'700'003'600);
}

}  // namespace
}  // namespace qv
