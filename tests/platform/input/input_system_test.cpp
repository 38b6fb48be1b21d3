// Pointer notices on touch areas, the topmost-first hit test and single touch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/input/input_system.h"
#include "platform/physics/box_collider2d.h"
#include "platform/render/renderer2d.h"
#include "platform/render/sprite_renderer.h"

namespace qv {
namespace {

// Records the notices of its object as "name:Notice".
std::vector<std::string> gLog;
// All objects write to the one global list, so a test can check the order of notices between two
// objects and not just within one.
struct PointerLog : Component {
  void OnPointerEnter() override { Add("Enter"); }
  void OnPointerExit() override { Add("Exit"); }
  void OnPointerDown() override { Add("Down"); }
  void OnPointerUp() override { Add("Up"); }
  void OnPointerUpAsButton() override { Add("Click"); }
  void Add(const char* what) { gLog.push_back(gameObject()->name() + ":" + what); }
};

// A screen-space element, the way the UI kit joins the hit test.
struct OverlayRect : Component, PointerTarget {
  // In screen pixels, unlike the world units of the box colliders.
  Rect px;
  int order = 0;
  bool on = true;
  bool HitTest(Vec2 p) const override { return px.Contains(p); }
  // The order stays 0 here, yet the blocker test expects this element to be hit before a sprite
  // with sortingOrder 1000, so a UI element does not need a high order to cover the world.
  SortKey sortKey() const override { return {0, order, 0, 0}; }
  GameObject* pointerObject() const override { return gameObject(); }
  // The extra flag switches off the hit test alone; the component stays active and registered, so
  // a test can turn the element on again between two events.
  bool pointerEnabled() const override { return on && isActiveAndEnabled(); }
  // Registers with the current engine, so an Engine must exist before this component is added to
  // an object.
  void Awake() override { Engine::Get().input().AddTarget(*this); }
};

class InputSystemTest : public ::testing::Test {
 protected:
  // 540x960 screen, 96 px per world unit, the world origin at the screen centre (270, 480).
  Engine engine;
  // Refers into the engine, so it has to be declared after it: members are initialised in the
  // order of their declaration.
  InputSystem& input = engine.input();

  // The list is global and may still hold notices that an earlier test did not take.
  void SetUp() override { gLog.clear(); }

  // Makes a touchable, recorded object. The box is centred on pos, so the default size reaches
  // half a unit (48 pixels) to each side: an area at 0 covers -0.5 to 0.5.
  GameObject* Area(const std::string& name, Vec2 pos, Vec2 size = {1, 1}) {
    GameObject* o = GameObject::Create(name);
    o->SetLocalPosition({pos, 0});
    o->AddComponent<BoxCollider2D>(size);
    o->AddComponent<PointerLog>();
    return o;
  }
  Vec2 Screen(Vec2 world) { return input.WorldToScreen(world); }
  // One event per frame: Inject queues it and Step delivers it. Tests that need a press and a
  // release in the same frame use Tap with a single Step instead.
  void Send(PointerPhase phase, Vec2 screen, int id = 0) {
    input.Inject({phase, screen, id});
    engine.Step(1.0 / 60);
  }
  // Hands over the notices so far and leaves the list empty, so each check sees just what happened
  // since the previous one.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(gLog);
    return out;
  }
  using Log = std::vector<std::string>;
};

TEST_F(InputSystemTest, TapOnAnAreaGivesEveryNotice) {
  Area("a", {0, 0});
  // The point is off the centre but inside the box: 0.2 * 96 = 19.2 pixels to the side, with the
  // edge at 48. Press and release are both handled by the single Step that follows.
  input.Tap(Screen({0.2f, 0.1f}));
  engine.Step(1.0 / 60);
  EXPECT_EQ(Take(), (Log{"a:Enter", "a:Down", "a:Up", "a:Click", "a:Exit"}));
  EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputSystemTest, StartRunsBeforeTheFirstTouchIsDelivered) {
  struct StartLog : Component {
    void Start() override { gLog.push_back(gameObject()->name() + ":Start"); }
  };
  // The object is new and the tap is queued before any frame has run, so the one Step below has to
  // call Start first and deliver the input after it.
  Area("a", {0, 0})->AddComponent<StartLog>();
  input.Tap(Screen({0, 0}));
  engine.Step(1.0 / 60);
  EXPECT_EQ(Take(), (Log{"a:Start", "a:Enter", "a:Down", "a:Up", "a:Click", "a:Exit"}));
}

TEST_F(InputSystemTest, PressSlideOffReleaseIsNoTap) {
  Area("a", {0, 0});
  Area("b", {3, 0});
  Send(PointerPhase::Down, Screen({0, 0}));
  EXPECT_EQ(input.touchCount(), 1);
  // 1.5 lies in the gap between the areas: a ends at 0.5 and b begins at 2.5. The pressed object
  // still hears the release, but without a click.
  Send(PointerPhase::Move, Screen({1.5f, 0}));
  Send(PointerPhase::Up, Screen({1.5f, 0}));
  EXPECT_EQ(Take(), (Log{"a:Enter", "a:Down", "a:Exit", "a:Up"}));

  // Released over another area: that one is entered but never pressed or clicked.
  Send(PointerPhase::Down, Screen({0, 0}));
  Send(PointerPhase::Move, Screen({3, 0}));
  Send(PointerPhase::Up, Screen({3, 0}));
  // The order matters: a is left before b is entered, and the release goes to the pressed a before
  // the pointer leaves b.
  EXPECT_EQ(Take(), (Log{"a:Enter", "a:Down", "a:Exit", "b:Enter", "a:Up", "b:Exit"}));

  // Sliding off and back before the release is still a tap.
  Send(PointerPhase::Down, Screen({0, 0}));
  Send(PointerPhase::Move, Screen({1.5f, 0}));
  // A click needs the release to be over the pressed area; what the pointer did in between does
  // not count.
  Send(PointerPhase::Move, Screen({0.1f, 0}));
  Send(PointerPhase::Up, Screen({0.1f, 0}));
  EXPECT_EQ(Take(), (Log{"a:Enter", "a:Down", "a:Exit", "a:Enter", "a:Up", "a:Click", "a:Exit"}));
}

TEST_F(InputSystemTest, UpComesAfterAPressWhereverTheRelease) {
  Area("a", {0, 0});
  Send(PointerPhase::Down, Screen({0, 0}));
  // No move is sent before this, so the release itself has to update what is under the pointer.
  // That is why Exit comes before Up. The point is 268 pixels, about 2.8 units, left of the
  // centre.
  Send(PointerPhase::Up, {2, 2});  // the far corner of the screen
  EXPECT_EQ(Take(), (Log{"a:Enter", "a:Down", "a:Exit", "a:Up"}));
  // A release with no press before it is nothing.
  Send(PointerPhase::Up, Screen({0, 0}));
  EXPECT_TRUE(Take().empty());
}

TEST_F(InputSystemTest, TopmostAreaTakesThePointer) {
  GameObject* low = Area("low", {0, 0}, {2, 2});
  // This box covers -0.3 to 0.7 and low covers -1 to 1, so both contain 0.2 while -0.9 is inside
  // low alone.
  GameObject* high = Area("high", {0.2f, 0}, {1, 1});
  low->AddComponent<SpriteRenderer>()->sortingOrder = 5;
  high->AddComponent<SpriteRenderer>()->sortingOrder = 6;
  EXPECT_EQ(input.HitObject(Screen({0.2f, 0})), high);
  EXPECT_EQ(input.HitObject(Screen({-0.9f, 0})), low);
  high->GetComponent<SpriteRenderer>()->sortingOrder = 4;  // now drawn below: it is hit below too
  EXPECT_EQ(input.HitObject(Screen({0.2f, 0})), low);
  // Without sprites, the nearer object (smaller z) is on top.
  GameObject* nearA = Area("nearA", {5, 5});
  GameObject* farA = Area("farA", {5, 5});
  nearA->SetLocalPosition({5, 5, -1});
  farA->SetLocalPosition({5, 5, 3});
  EXPECT_EQ(input.HitObject(Screen({5, 5})), nearA);
}

TEST_F(InputSystemTest, FullScreenBlockerSwallowsEverythingBelow) {
  GameObject* a = Area("a", {0, 0});
  a->AddComponent<SpriteRenderer>()->sortingOrder = 1000;
  GameObject* blocker = GameObject::Create("Blocker");
  auto* overlay = blocker->AddComponent<OverlayRect>();
  // Covers the full 540x960 screen, and with it the area in the centre whose sprite has order
  // 1000.
  overlay->px = {0, 0, 540, 960};
  blocker->AddComponent<PointerLog>();

  input.Tap(Screen({0, 0}));
  engine.Step(1.0 / 60);
  EXPECT_EQ(Take(), (Log{"Blocker:Enter", "Blocker:Down", "Blocker:Up", "Blocker:Click", "Blocker:Exit"}));

  // A disabled blocker is transparent.
  overlay->on = false;
  input.Tap(Screen({0, 0}));
  engine.Step(1.0 / 60);
  EXPECT_EQ(Take(), (Log{"a:Enter", "a:Down", "a:Up", "a:Click", "a:Exit"}));

  // A blocker shown while a finger is down on the area: the release still reaches the area, not as a click.
  Send(PointerPhase::Down, Screen({0, 0}));
  // Switched on between press and release without a move. The release finds the blocker on top, so
  // a is left and gets Up but no Click, and the blocker is entered without ever being pressed.
  overlay->on = true;
  Send(PointerPhase::Up, Screen({0, 0}));
  EXPECT_EQ(Take(), (Log{"a:Enter", "a:Down", "a:Exit", "Blocker:Enter", "a:Up", "Blocker:Exit"}));

  // A world area above another blocks it the same way.
  overlay->on = false;
  // 20 units are 1920 pixels, more than the screen in both directions, and order 2000 is above the
  // 1000 of a.
  GameObject* cover = Area("cover", {0, 0}, {20, 20});
  cover->AddComponent<SpriteRenderer>()->sortingOrder = 2000;
  input.Tap(Screen({0, 0}));
  engine.Step(1.0 / 60);
  EXPECT_EQ(Take(), (Log{"cover:Enter", "cover:Down", "cover:Up", "cover:Click", "cover:Exit"}));
}

TEST_F(InputSystemTest, DisabledTouchAreaReceivesNothing) {
  // Each row switches off the upper object in another way; the lambdas capture nothing, so they
  // convert to plain function pointers.
  struct Case {
    const char* how;
    void (*disable)(GameObject*);
  };
  const Case cases[] = {
      {"area disabled", [](GameObject* o) { o->GetComponent<BoxCollider2D>()->SetEnabled(false); }},
      {"not touchable", [](GameObject* o) { o->GetComponent<BoxCollider2D>()->SetTouchable(false); }},
      {"object inactive", [](GameObject* o) { o->SetActive(false); }},
  };
  for (const Case& c : cases) {
    GameObject* below = Area("below", {0, 0}, {3, 3});
    GameObject* a = Area("a", {0, 0});
    // Puts a above the larger area, so a tap that reaches below shows that a was left out of the
    // hit test and did not just lose it.
    a->AddComponent<SpriteRenderer>()->sortingOrder = 1;
    c.disable(a);
    input.Tap(Screen({0, 0}));
    engine.Step(1.0 / 60);
    EXPECT_EQ(Take(), (Log{"below:Enter", "below:Down", "below:Up", "below:Click", "below:Exit"})) << c.how;
    GameObject::Destroy(a);
    GameObject::Destroy(below);
    // Destruction takes effect with the frame, so this step removes both objects before the next
    // row creates new ones at the same place.
    engine.Step(1.0 / 60);
  }

  // Disabled while pressed: neither the release nor the click arrive.
  GameObject* a = Area("a", {0, 0});
  Send(PointerPhase::Down, Screen({0, 0}));
  // Once the collider is off, the press is dropped without a word: not even Exit is sent.
  a->GetComponent<BoxCollider2D>()->SetEnabled(false);
  Send(PointerPhase::Up, Screen({0, 0}));
  EXPECT_EQ(Take(), (Log{"a:Enter", "a:Down"}));
  // A disabled component on a live area hears nothing either.
  a->GetComponent<BoxCollider2D>()->SetEnabled(true);
  // The area itself is live again and takes the hit, but a disabled component on it is not called.
  a->GetComponent<PointerLog>()->SetEnabled(false);
  input.Tap(Screen({0, 0}));
  engine.Step(1.0 / 60);
  EXPECT_TRUE(Take().empty());
}

TEST_F(InputSystemTest, SingleTouchFollowsTheFirstFinger) {
  Area("a", {0, 0});
  Area("b", {2, 0});
  Send(PointerPhase::Down, Screen({0, 0}), 0);
  Send(PointerPhase::Down, Screen({2, 0}), 1);  // a second finger is ignored
  EXPECT_EQ(input.touchCount(), 1);
  // Lifting the ignored finger must not end the touch of the first one, which still completes its
  // tap below.
  Send(PointerPhase::Up, Screen({2, 0}), 1);
  Send(PointerPhase::Up, Screen({0, 0}), 0);
  EXPECT_EQ(Take(), (Log{"a:Enter", "a:Down", "a:Up", "a:Click", "a:Exit"}));

  // From here each finger id has its own touch, so the count rises to 2 and falls by one with each
  // release.
  input.SetMultiTouchEnabled(true);
  Send(PointerPhase::Down, Screen({0, 0}), 0);
  Send(PointerPhase::Down, Screen({2, 0}), 1);
  EXPECT_EQ(input.touchCount(), 2);
  Send(PointerPhase::Up, Screen({2, 0}), 1);
  EXPECT_EQ(input.touchCount(), 1);
  Send(PointerPhase::Up, Screen({0, 0}), 0);
  EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputSystemTest, MouseStyleQueriesFollowTheFrameAndKeepTheLastPosition) {
  // The expected state after each frame. Down and up are true for one frame only, and held is
  // already false in the frame of the release.
  struct Case {
    PointerPhase phase;
    Vec2 at;
    bool down, held, up;
  } const frames[] = {
      {PointerPhase::Down, {100, 400}, true, true, false},
      {PointerPhase::Move, {160, 400}, false, true, false},
      {PointerPhase::Up, {220, 410}, false, false, true},
  };
  for (const Case& f : frames) {
    Send(f.phase, f.at);
    EXPECT_EQ(input.pointerWentDown(), f.down);
    EXPECT_EQ(input.pointerHeld(), f.held);
    EXPECT_EQ(input.pointerWentUp(), f.up);
    EXPECT_EQ(input.pointerScreen(), f.at);
  }
  engine.Step(1.0 / 60);
  EXPECT_FALSE(input.pointerWentUp()) << "a release counts in its own frame only";
  EXPECT_EQ(input.pointerScreen(), (Vec2{220, 410})) << "the position outlives the lifted finger";
  // A press and release within one frame must not get lost: both edges are reported, although the
  // pointer is not held when the frame ends.
  input.Tap({50, 60});
  engine.Step(1.0 / 60);
  EXPECT_TRUE(input.pointerWentDown() && input.pointerWentUp());
  EXPECT_FALSE(input.pointerHeld());
}

TEST_F(InputSystemTest, DestroyedWhilePressedIsForgotten) {
  GameObject* a = Area("a", {0, 0});
  Send(PointerPhase::Down, Screen({0, 0}));
  GameObject::Destroy(a);
  // The object is gone after this step while the finger is still down. The release must not reach
  // it, yet the touch itself has to end, so the count returns to 0.
  engine.Step(1.0 / 60);
  Send(PointerPhase::Up, Screen({0, 0}));
  EXPECT_EQ(Take(), (Log{"a:Enter", "a:Down"}));
  EXPECT_EQ(input.touchCount(), 0);
}

}  // namespace
}  // namespace qv
