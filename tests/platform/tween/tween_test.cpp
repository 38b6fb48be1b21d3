// Tweens, eases, loops, punches and sequences, stepped on the game clock; killing and dying with targets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/time/game_clock.h"
#include "platform/tween/ease.h"
#include "platform/tween/sequence.h"
#include "platform/tween/transform_tweens.h"
#include "platform/tween/tween.h"
#include "platform/tween/tween_manager.h"

namespace qv {
namespace {

// Steps tweens and sequences at 1/60 s and checks values, callbacks and active handles at chosen
// step numbers. EaseTest covers the curves alone and needs no engine; the TweenTest cases start
// tweens on objects, advance them with Steps and read the transforms back. A tween made between
// steps first moves on the next one, so 0.1 s is six steps. Values part of the way are compared
// within kTol, while ends are mostly compared exactly.
constexpr float kTol = 1e-4f;

// engine is declared first so that it is constructed before GameObject::Create runs for obj.
class TweenTest : public ::testing::Test {
 protected:
  Engine engine;
  GameObject* obj = GameObject::Create("obj");

  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.Step(1.0 / 60);
  }
  float x() const { return obj->localPosition().x; }
  // A float tween of obj's x that counts its setter calls.
  Tween CountedMoveX(float to, float duration, int& calls) {
    // The setter keeps calls by reference, so the counter must outlive the tween. It also writes y
    // and z as 0.
    return Tween::To(
        obj, [this] { return x(); },
        [this, &calls](float v) {
          ++calls;
          obj->SetLocalPosition({v, 0, 0});
        },
        to, duration);
  }
};

// Eases

const Ease kAllEases[] = {Ease::Linear,    Ease::InQuad,    Ease::OutQuad,  Ease::InOutQuad, Ease::InCubic,
                          Ease::OutCubic,  Ease::InOutCubic, Ease::InQuart, Ease::OutQuart, Ease::InOutQuart,
                          Ease::InBack,    Ease::OutBack,   Ease::OutBounce, Ease::OutElastic, Ease::Flash};

TEST(EaseTest, EveryEaseMapsZeroToZeroAndOneToOne) {
  // The compare is exact because a tween must land on its end value, not near it. A new ease is
  // covered only once it is added to kAllEases.
  for (Ease e : kAllEases) {
    EXPECT_EQ(EvaluateEase(e, 0), 0.f) << EaseName(e);
    EXPECT_EQ(EvaluateEase(e, 1), 1.f) << EaseName(e);
  }
  EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

// Worked by hand, InOutQuad at 0.25 is 2 · 0.25² = 0.125, and at 0.75 it is 1 - 2 · 0.25² = 0.875.
// OutBounce at 0.5 is in its second arc: 7.5625 · (0.5 - 1.5/2.75)² + 0.75 = 0.765625.
TEST(EaseTest, MidValuesFollowTheirFormulas) {
  struct Case {
    Ease ease;
    float t, expected;
  } const cases[] = {
      {Ease::Linear, 0.3f, 0.3f},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.75f, 0.9375f},
      {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::OutQuart, 0.5f, 0.9375f},
      {Ease::InOutQuart, 0.25f, 0.03125f},
      {Ease::InBack, 0.5f, 2.70158f * 0.125f - 1.70158f * 0.25f},        // dips below 0
      {Ease::OutBack, 0.5f, 1 - 2.70158f * 0.125f + 1.70158f * 0.25f},   // overshoots 1
      {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::OutElastic, 0.5f, 1.015625f},  // 2^-5 · sin(4.25 · 2π/3) + 1
      {Ease::Flash, 1.f / 6, 0.5f},
      {Ease::Flash, 0.5f, 0.5f},            // on its way back
  };
  for (const Case& c : cases) EXPECT_NEAR(EvaluateEase(c.ease, c.t), c.expected, 1e-5f) << EaseName(c.ease);
}

// Timing and options

TEST_F(TweenTest, EndsExactlyOnTheStepItsTimeIsUpAndUsesTheDefaultEase) {
  int completed = 0;
  // 0.3f is slightly more than 0.3, so 18 steps of 1/60 s summed in double fall short of it by
  // about 1e-8. A bare compare would need a 19th step; the checks below hold the end to the 18th.
  Tween t = DOLocalMoveX(obj, 0.3f, 0.3f).OnComplete([&] { ++completed; });
  Steps(9);
  EXPECT_NEAR(x(), 0.3f * 0.75f, kTol) << "half the time, out-quad: three quarters of the way";
  Steps(8);
  EXPECT_EQ(completed, 0);
  EXPECT_LT(x(), 0.3f);
  Steps(1);
  EXPECT_EQ(x(), 0.3f) << "18 steps of 1/60 s end a 0.3 s tween exactly";
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(t.IsActive());
  Steps(5);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(engine.tweens().activeCount(), 0u);
}

TEST_F(TweenTest, DelayWaitsAndTakesTheStartValueWhenItEnds) {
  DOLocalMoveX(obj, 2, 0.2f).SetEase(Ease::Linear).SetDelay(0.1f);
  Steps(5);
  EXPECT_EQ(x(), 0);
  obj->SetLocalPosition({1, 0, 0});  // moved during the delay: the tween starts from here
  // One step ends the 0.1 s delay and six more are half of 0.2 s: 1 + (2 - 1) / 2 = 1.5. A start
  // value taken at creation would give 1 here.
  Steps(1 + 6);
  EXPECT_NEAR(x(), 1.5f, kTol);
  Steps(6);
  EXPECT_EQ(x(), 2);
}

TEST_F(TweenTest, LoopsRestartOrYoyo) {
  struct Case {
    LoopType type;
    float at8, end;
  } const cases[] = {{LoopType::Restart, 1.f / 3, 1}, {LoopType::Yoyo, 2.f / 3, 0}};
  for (const Case& c : cases) {
    // The tween starts from the current position, and the restart case leaves x at 1, from where
    // the yoyo case would have no way to go.
    obj->SetLocalPosition({0, 0, 0});
    int completed = 0;
    DOLocalMoveX(obj, 1, 0.1f).SetEase(Ease::Linear).SetLoops(2, c.type).OnComplete([&] { ++completed; });
    Steps(6);
    EXPECT_NEAR(x(), 1, kTol);
    // Step 8 is two of six steps into the second pass: 1/3 going forward, or 1 - 1/3 = 2/3 going
    // back.
    Steps(2);
    EXPECT_NEAR(x(), c.at8, kTol) << "second pass, a third of the way";
    Steps(3);
    EXPECT_EQ(completed, 0);
    Steps(1);
    EXPECT_EQ(x(), c.end);
    EXPECT_EQ(completed, 1);
  }
  Tween forever = DOLocalMoveX(obj, 5, 0.1f).SetLoops(-1, LoopType::Yoyo);
  Steps(600);
  EXPECT_TRUE(forever.IsActive());
  EXPECT_TRUE(Tween::IsTweening(obj));
}

TEST_F(TweenTest, FromShowsItsStartAtOnceRelativeAddsAndUnscaledIgnoresTimeScale) {
  obj->SetLocalPosition({1, 0, 0});
  // From() without a value makes the 400 the start and the object's current y the end, so y runs
  // from 400 to 0. From(360) below names the start itself, and the rotation ends at the 0 passed
  // to DORotate.
  DOLocalMoveY(obj, 400, 0.3f).From();
  EXPECT_EQ(obj->localPosition().y, 400) << "a from-tween shows its start before any step";
  DORotate(obj, 0, 0.3f).From(360).SetEase(Ease::Linear);
  EXPECT_EQ(obj->localRotation(), 360);
  DOLocalMoveX(obj, 2, 0.3f).SetRelative();
  Steps(9);
  EXPECT_NEAR(obj->localRotation(), 180, kTol) << "a full turn, not the short way";
  Steps(9);
  EXPECT_EQ(obj->localPosition().y, 0);
  EXPECT_EQ(obj->localRotation(), 0);
  EXPECT_EQ(x(), 3);

  engine.gameClock().SetTimeScale(0.5);
  GameObject* other = GameObject::Create("other");
  DOScale(obj, 2, 0.3f);
  DOScale(other, 2, 0.3f).SetUnscaled();
  // 18 steps are 0.3 s unscaled but only 0.15 s of game time at half scale, so obj needs 18 more.
  Steps(18);
  EXPECT_EQ(other->localScale(), (Vec2{2, 2}));
  EXPECT_LT(obj->localScale().x, 2);
  Steps(18);
  EXPECT_EQ(obj->localScale(), (Vec2{2, 2}));
}

// Punch

TEST_F(TweenTest, PunchSwingsBothWaysAndEndsAtItsStart) {
  struct Case {
    float elasticity;
    bool passesStart;
  } const cases[] = {{1, true}, {0, false}};
  for (const Case& c : cases) {
    obj->SetLocalScale(1);
    DOPunchScale(obj, 0.2f, 0.5f, 8, c.elasticity);
    float above = 0, below = 0;
    int turns = 0;
    float prev = 1;
    // 0.5 s is 30 steps; the last one is left for the exact check after the loop.
    for (int i = 0; i < 29; ++i) {
      Steps(1);
      const float s = obj->localScale().x;
      above = std::fmax(above, s - 1);
      below = std::fmax(below, 1 - s);
      // A change of sign around 1 is a pass through the start. prev skips samples equal to 1, so
      // 1.05, 1, 0.97 still counts as one turn.
      if ((s - 1) * (prev - 1) < 0) ++turns;
      if (s != 1) prev = s;
    }
    EXPECT_GT(above, 0.05f);
    EXPECT_LE(above, 0.2f);
    if (c.passesStart) {
      EXPECT_GT(below, 0.02f);
      EXPECT_GE(turns, 3) << "several swings through the start";
    } else {
      EXPECT_LE(below, 1e-6f) << "without elasticity the swings never pass the start";
    }
    Steps(1);
    EXPECT_EQ(obj->localScale(), (Vec2{1, 1})) << "ends exactly at its start on the 30th step";
  }

  // Start values other than 0 tell a return to the start from a return to zero. 0.25 s is 15
  // steps, taken as 7 and 8.
  obj->SetLocalPosition({2, 3, 4});
  obj->SetLocalRotation(10);
  DOPunchPosition(obj, {1, 0, 0}, 0.25f, 4);
  DOPunchRotation(obj, 30, 0.25f, 4);
  Steps(7);
  EXPECT_NE(obj->localPosition(), (Vec3{2, 3, 4}));
  Steps(8);
  EXPECT_EQ(obj->localPosition(), (Vec3{2, 3, 4}));
  EXPECT_EQ(obj->localRotation(), 10);
}

// Sequences

TEST_F(TweenTest, SequencePlacesTweensAndCallbacksOnOneTimeline) {
  std::vector<std::string> log;
  Sequence s = Sequence::Create();
  // The first move takes 0 to 0.1, the second 0.1 to 0.3, the interval lasts to 0.4 and the scale
  // to 0.5, where the last callback sits. AppendInterval counts from the latest end, 0.3, and not
  // from the 0.05 callback inserted just before it.
  s.InsertCallback(0, [&] { log.push_back("at 0"); })
      .Insert(0, DOLocalMoveX(obj, 1, 0.1f).SetEase(Ease::Linear))
      .Insert(0.1f, DOLocalMoveX(obj, 0, 0.2f).SetEase(Ease::Linear))  // starts from where the first left it
      .InsertCallback(0.05f, [&] { log.push_back("at 0.05"); })
      .AppendInterval(0.1f)
      .Append(DOScale(obj, 2, 0.1f).SetEase(Ease::Linear))
      .AppendCallback([&] { log.push_back("appended"); })
      .OnComplete([&] { log.push_back("complete"); })
      .SetDelay(0.1f);
  // The 0.1 s delay is not part of the duration but moves the timeline six steps later: time 0.05
  // is step 9 and the end, 0.5, is step 36.
  EXPECT_NEAR(s.Duration(), 0.5f, kTol);
  Steps(5);
  EXPECT_TRUE(log.empty()) << "the sequence's tweens wait for it: they are not stepped on their own";
  EXPECT_EQ(x(), 0);
  Steps(1);
  EXPECT_EQ(log, (std::vector<std::string>{"at 0"})) << "the delay is over on the 6th step";
  Steps(2);
  EXPECT_EQ(log.size(), 1u);
  Steps(1);
  EXPECT_EQ(log.back(), "at 0.05");
  EXPECT_NEAR(x(), 0.5f, kTol);
  Steps(3);
  EXPECT_NEAR(x(), 1, kTol);
  Steps(6);
  EXPECT_NEAR(x(), 0.5f, kTol);
  Steps(6);
  EXPECT_EQ(x(), 0);
  Steps(6);
  EXPECT_EQ(obj->localScale().x, 1) << "after the interval";
  Steps(5);
  EXPECT_EQ(log.size(), 2u);
  Steps(1);
  EXPECT_EQ(obj->localScale().x, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"at 0", "at 0.05", "appended", "complete"}));
  EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, SequenceLoopsReplayCallbacksAndYoyoPlaysBackward) {
  int starts = 0, mids = 0, completed = 0;
  Sequence r = Sequence::Create();
  GameObject* other = GameObject::Create("other");
  // Step 8 finds this x at 1/3 only if the second pass reuses the start value 0; a start read
  // again would be 1, where the first pass ended.
  r.Insert(0, DOLocalMoveX(other, 1, 0.1f).SetEase(Ease::Linear))
      .InsertCallback(0, [&] { ++starts; })
      .InsertCallback(0.05f, [&] { ++mids; })
      .SetLoops(3, LoopType::Restart);
  Sequence y = Sequence::Create();
  y.Insert(0, DOLocalMoveX(obj, 1, 0.1f).SetEase(Ease::Linear))
      .SetLoops(2, LoopType::Yoyo)
      .OnComplete([&] { ++completed; });
  Steps(8);
  EXPECT_NEAR(other->localPosition().x, 1.f / 3, kTol) << "a restart pass begins again from the start";
  EXPECT_NEAR(x(), 2.f / 3, kTol) << "the yoyo pass runs back";
  Steps(4);
  EXPECT_EQ(x(), 0);
  EXPECT_EQ(completed, 1);
  Steps(6);
  EXPECT_EQ(other->localPosition().x, 1);
  EXPECT_EQ(starts, 3);
  EXPECT_EQ(mids, 3);
  EXPECT_FALSE(r.IsActive());
}

TEST_F(TweenTest, SequencesNestAndKillByTargetOfAnInnerTweenKillsTheWhole) {
  GameObject* other = GameObject::Create("other");
  int completed = 0, calls = 0;
  Sequence inner = Sequence::Create();
  inner.Append(CountedMoveX(1, 0.1f, calls));
  Sequence outer = Sequence::Create();
  outer.Append(DOScale(other, 2, 0.1f)).Append(inner).OnComplete([&] { ++completed; });
  EXPECT_TRUE(Tween::IsTweening(obj));
  Steps(8);
  EXPECT_GT(calls, 0) << "the inner sequence starts after the first tween";
  // The result counts the outer sequence once, not the tweens and the sequence inside it.
  EXPECT_EQ(Tween::Kill(obj), 1);
  const int before = calls;
  Steps(20);
  EXPECT_EQ(calls, before);
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(outer.IsActive());
  EXPECT_FALSE(Tween::IsTweening(other));
}

// Kill and targets

TEST_F(TweenTest, KillByTargetStopsSetterCallsOrCompletes) {
  int calls = 0, completed = 0;
  Tween t = CountedMoveX(5, 0.5f, calls).OnComplete([&] { ++completed; });
  DOScale(obj, 3, 0.5f);
  Steps(3);
  EXPECT_TRUE(Tween::IsTweening(obj));
  EXPECT_EQ(Tween::Kill(obj), 2);
  EXPECT_FALSE(Tween::IsTweening(obj));
  EXPECT_FALSE(t.IsActive());
  const int before = calls;
  // 40 steps run past the 0.5 s duration, so a tween that survived would have reached its end and
  // completed.
  Steps(40);
  EXPECT_EQ(calls, before);
  EXPECT_EQ(completed, 0);
  EXPECT_LT(x(), 5);

  CountedMoveX(5, 0.5f, calls).OnComplete([&] { ++completed; });
  Sequence s = Sequence::Create();
  s.Append(DOScale(obj, 3, 0.5f)).AppendCallback([&] { ++completed; });
  Steps(3);
  // The move and the sequence count as one each. Completing them runs two callbacks: the
  // OnComplete of the move and the one appended to the sequence.
  EXPECT_EQ(Tween::Kill(obj, true), 2);
  EXPECT_EQ(x(), 5) << "complete-on-kill leaves the end values";
  EXPECT_EQ(obj->localScale(), (Vec2{3, 3}));
  EXPECT_EQ(completed, 2);
  EXPECT_EQ(engine.tweens().activeCount(), 0u);
}

struct Fader : Component {
  float alpha = 1;
};

TEST_F(TweenTest, TweensOfADestroyedObjectOrComponentDieSilently) {
  int calls = 0, callbacks = 0;
  CountedMoveX(5, 0.5f, calls).OnComplete([&] { ++callbacks; });
  Sequence s = Sequence::Create();
  s.Append(DOScale(obj, 3, 0.2f)).AppendCallback([&] { ++callbacks; }).OnComplete([&] { ++callbacks; });
  GameObject* holder = GameObject::Create("holder");
  Fader* fader = holder->AddComponent<Fader>();
  int fades = 0;
  // The target is the component, not its object: holder lives on, and the fade has to end with
  // fader alone. The lambdas hold a raw pointer, so a call after destruction would use a dead
  // component.
  Tween fade = Tween::To(
      fader, [fader] { return fader->alpha; },
      [fader, &fades](float a) {
        ++fades;
        fader->alpha = a;
      },
      0, 0.5f);
  Steps(2);
  GameObject::Destroy(obj);
  GameObject::Destroy(fader);
  Steps(1);  // destruction happens at the end of this frame
  // Taken after the destroying step, since setters may still run in it. 60 more steps outlast the
  // longest tween, 0.5 s.
  const int before = calls, fadesBefore = fades;
  Steps(60);
  EXPECT_EQ(calls, before);
  EXPECT_EQ(fades, fadesBefore);
  EXPECT_EQ(callbacks, 0);
  EXPECT_FALSE(s.IsActive());
  EXPECT_FALSE(fade.IsActive());
  EXPECT_EQ(engine.tweens().activeCount(), 0u);
}

TEST_F(TweenTest, ANewTweenAfterAKillNeverFightsTheOldOne) {
  // The trigger is made first so that its callback runs before the old tween's turn in the same step.
  GameObject* other = GameObject::Create("other");
  int oldCalls = 0;
  Tween replacement;
  // Its 0.1 s end on the sixth step, so the kill and the new tween both happen inside that step.
  DOScale(other, 2, 0.1f).OnComplete([&] {
    Tween::Kill(obj);
    replacement = DOLocalMoveX(obj, -5, 0.5f).SetEase(Ease::Linear);
  });
  CountedMoveX(10, 2, oldCalls);
  Steps(5);
  const float atKill = x();
  const int callsAtKill = oldCalls;
  Steps(1);
  EXPECT_EQ(oldCalls, callsAtKill) << "a killed tween is not stepped later in the same frame";
  EXPECT_EQ(x(), atKill) << "the new tween starts with the next step";
  EXPECT_TRUE(replacement.IsActive());
  float prev = x();
  for (int i = 0; i < 30; ++i) {
    Steps(1);
    EXPECT_LT(x(), prev);
    prev = x();
    if (i == 0) {
      // A linear 0.5 s is 30 steps, so the first covers 1/30 of the way: from x = 1 it would reach
      // 1 - 6/30 = 0.8.
      EXPECT_NEAR(x(), atKill + (-5 - atKill) / 30, kTol) << "from where the old one left it";
    }
  }
  EXPECT_EQ(x(), -5);
  EXPECT_EQ(oldCalls, callsAtKill);
}

TEST_F(TweenTest, EmptyHandlesAndMissingObjectsAreHarmless) {
  Tween none;
  // An empty handle takes the whole chain of calls and stays inactive, so a caller can configure
  // the result of a DOMove on a null object without checking it.
  none.SetEase(Ease::OutBack).SetDelay(1).OnComplete([] {}).Kill(true);
  EXPECT_FALSE(none.IsActive());
  EXPECT_FALSE(DOMove(nullptr, {1, 1, 0}, 0.2f).IsActive());
  EXPECT_EQ(Tween::Kill(nullptr), 0);
  Sequence s;
  s.Append(DOScale(obj, 2, 0.1f)).AppendCallback([] {});
  EXPECT_FALSE(s.IsActive());
}

}  // namespace
}  // namespace qv
