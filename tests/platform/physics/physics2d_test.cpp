// Trigger areas: overlaps start and end on show, hide, move and destroy, and only then.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene_manager.h"
#include "platform/physics/box_collider2d.h"
#include "platform/physics/physics2d.h"

namespace qv {
namespace {

// Counts the notices its object receives, by the tag of the other object.
struct OverlapCounter : Component {
  std::map<std::string, int> enters, exits;
  int entersTotal = 0, exitsTotal = 0;
  void OnTriggerEnter2D(Collider2D& other) override {
    ++enters[other.tag()];
    ++entersTotal;
  }
  void OnTriggerExit2D(Collider2D& other) override {
    ++exits[other.tag()];
    ++exitsTotal;
  }
  int open() const { return entersTotal - exitsTotal; }
};

class Physics2DTest : public ::testing::Test {
 protected:
  Engine engine;

  // An object with a box of `size` at `pos`, tagged, with a counter.
  GameObject* Area(const std::string& tag, Vec2 pos, Vec2 size = {1, 1}, GameObject* parent = nullptr) {
    GameObject* o = GameObject::Create(tag, parent);
    o->SetTag(tag);
    o->SetLocalPosition({pos, 0});
    o->AddComponent<BoxCollider2D>(size)->SetTrigger(true);
    o->AddComponent<OverlapCounter>();
    return o;
  }
  static OverlapCounter& Count(GameObject* o) { return *o->GetComponent<OverlapCounter>(); }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Step(1.0 / 60);
  }
};

TEST_F(Physics2DTest, ShowAndHideStartAndEndOverlaps) {
  GameObject* a = Area("a", {0, 0});
  GameObject* b = Area("b", {0.5f, 0});
  Step();
  EXPECT_EQ(Count(a).enters["b"], 1);
  EXPECT_EQ(Count(b).enters["a"], 1);
  const auto work = engine.physics().pairUpdates();
  Step(3);
  EXPECT_EQ(Count(a).entersTotal, 1) << "a resting overlap is not reported again";
  EXPECT_EQ(engine.physics().pairUpdates(), work) << "nothing moved, so nothing was worked out";

  b->GetComponent<BoxCollider2D>()->SetEnabled(false);
  EXPECT_EQ(Count(a).exits["b"], 1) << "hiding ends the overlap at once";
  EXPECT_EQ(Count(b).exits["a"], 1);
  EXPECT_TRUE(a->GetComponent<BoxCollider2D>()->overlaps().empty());

  b->GetComponent<BoxCollider2D>()->SetEnabled(true);
  Step();
  EXPECT_EQ(Count(a).enters["b"], 2) << "showing starts it again";

  b->SetActive(false);  // deactivating the object hides its area too
  EXPECT_EQ(Count(a).exits["b"], 2);
  b->SetActive(true);
  Step();
  EXPECT_EQ(Count(a).enters["b"], 3);
  EXPECT_EQ(Count(a).open(), 1);
}

TEST_F(Physics2DTest, MovingInAndOut) {
  GameObject* a = Area("a", {0, 0});
  GameObject* holder = GameObject::Create("holder");
  GameObject* b = Area("b", {5, 0}, {1, 1}, holder);
  Step();
  EXPECT_EQ(Count(a).entersTotal, 0);

  b->SetLocalPosition({0.9f, 0, 0});
  Step();
  EXPECT_EQ(Count(a).enters["b"], 1);
  EXPECT_EQ(Count(b).enters["a"], 1);

  b->SetLocalPosition({0.95f, 0.2f, 0});  // still inside: no new notice
  Step();
  EXPECT_EQ(Count(a).entersTotal, 1);
  EXPECT_EQ(Count(a).exitsTotal, 0);

  holder->SetLocalPosition({3, 0, 0});  // moving a parent moves the area with it
  Step();
  EXPECT_EQ(Count(a).exits["b"], 1);
  EXPECT_EQ(Count(b).exits["a"], 1);

  holder->SetLocalPosition({0, 0, 0});
  holder->SetLocalScale(0.01f);  // b shrinks to a speck at (0.009, 0): inside a
  Step();
  EXPECT_EQ(Count(a).enters["b"], 2);

  // Changing the box's own size counts as a move.
  a->GetComponent<BoxCollider2D>()->SetOffset({10, 0});
  Step();
  EXPECT_EQ(Count(a).exits["b"], 2);
}

TEST_F(Physics2DTest, AreasMovingInTheSameFrame) {
  GameObject* a = Area("a", {-5, 0});
  GameObject* b = Area("b", {5, 0});
  GameObject* c = Area("c", {0, 0});
  Step();
  ASSERT_EQ(Count(c).entersTotal, 0);
  a->SetLocalPosition({-0.3f, 0, 0});  // all three now overlap, a and b moved
  b->SetLocalPosition({0.3f, 0, 0});
  Step();
  EXPECT_EQ(Count(a).enters["b"], 1);
  EXPECT_EQ(Count(b).enters["a"], 1);
  EXPECT_EQ(Count(c).entersTotal, 2);
  a->SetLocalPosition({-0.4f, 0.1f, 0});  // a and b both move, still overlapping each other
  b->SetLocalPosition({0.4f, 0.1f, 0});
  Step();
  EXPECT_EQ(Count(a).entersTotal, 2);
  EXPECT_EQ(Count(a).exitsTotal, 0);
  b->SetLocalPosition({5, 0, 0});  // b leaves while a moves on
  a->SetLocalPosition({-0.5f, 0, 0});
  Step();
  EXPECT_EQ(Count(a).exits["b"], 1);
  EXPECT_EQ(Count(b).exits["a"], 1);
  EXPECT_EQ(Count(b).exits["c"], 1);
  EXPECT_EQ(Count(c).open(), 1);
  EXPECT_EQ(a->GetComponent<BoxCollider2D>()->overlaps().size(), 1u);
  EXPECT_TRUE(b->GetComponent<BoxCollider2D>()->overlaps().empty());
}

TEST_F(Physics2DTest, EdgesThatOnlyTouchDoNotOverlap) {
  struct Case {
    Vec2 pos;
    bool overlaps;
  };
  const Case cases[] = {
      {{1.0f, 0}, false},      // right edge on left edge
      {{0.99f, 0}, true},      //
      {{0, -1.0f}, false},     // below, touching
      {{-0.99f, 0.99f}, true}, // corner inside
      {{1.0f, 1.0f}, false},   // corners touching
  };
  GameObject* a = Area("a", {0, 0});
  for (const Case& c : cases) {
    GameObject* b = Area("b", c.pos);
    Step();
    EXPECT_EQ(Count(b).entersTotal, c.overlaps ? 1 : 0) << "at " << c.pos.x << "," << c.pos.y;
    GameObject::Destroy(b);
    Step();
  }
  EXPECT_EQ(Count(a).open(), 0);
}

TEST_F(Physics2DTest, AreasOfOneObjectNeverOverlapEachOther) {
  GameObject* a = Area("a", {0, 0});
  a->AddComponent<BoxCollider2D>(Vec2{1, 1}, Vec2{0.5f, 0})->SetTrigger(true);  // overlaps the first
  Step();
  EXPECT_EQ(Count(a).entersTotal, 0);

  GameObject* b = Area("b", {0.4f, 0});  // overlaps both of a's areas
  Step();
  EXPECT_EQ(Count(b).enters["a"], 2) << "one notice per pair of areas";
  EXPECT_EQ(Count(a).enters["b"], 2);
  EXPECT_EQ(Count(a).enters["a"], 0);

  // A child is another object: its area does overlap its parent's.
  GameObject* child = Area("child", {0, 0}, {0.2f, 0.2f}, a);
  Step();
  EXPECT_EQ(Count(child).enters["a"], 2);
}

TEST_F(Physics2DTest, HiddenAndPlainAreasTakeNoPart) {
  GameObject* a = Area("a", {0, 0});
  GameObject* hidden = Area("hidden", {5, 0});
  hidden->GetComponent<BoxCollider2D>()->SetEnabled(false);
  GameObject* plain = Area("plain", {5, 0});
  plain->GetComponent<BoxCollider2D>()->SetTrigger(false);  // a touch area only, as areas are by default
  Step();
  hidden->SetLocalPosition({0, 0, 0});
  plain->SetLocalPosition({0, 0, 0});
  Step();
  EXPECT_EQ(Count(a).entersTotal, 0);
  EXPECT_EQ(Count(hidden).entersTotal, 0);
  EXPECT_EQ(Count(plain).entersTotal, 0);

  // An object made inactive before its first frame never shows its area.
  GameObject* parent = GameObject::Create("parent");
  parent->SetActive(false);
  GameObject* asleep = Area("asleep", {0, 0}, {1, 1}, parent);
  Step();
  EXPECT_EQ(Count(asleep).entersTotal, 0);
  EXPECT_FALSE(asleep->GetComponent<BoxCollider2D>()->shown());

  // Turning trigger off ends the overlap; on again starts it.
  GameObject* b = Area("b", {0.5f, 0});
  Step();
  ASSERT_EQ(Count(a).enters["b"], 1);
  b->GetComponent<BoxCollider2D>()->SetTrigger(false);
  Step();
  EXPECT_EQ(Count(a).exits["b"], 1);
  b->GetComponent<BoxCollider2D>()->SetTrigger(true);
  Step();
  EXPECT_EQ(Count(a).enters["b"], 2);
}

TEST_F(Physics2DTest, DestroyedObjectsEndTheirOverlaps) {
  GameObject* a = Area("a", {0, 0});
  GameObject* b = Area("b", {0.5f, 0});
  GameObject* c = Area("c", {-0.5f, 0});
  Step();
  ASSERT_EQ(Count(a).open(), 2);

  WeakRef<GameObject> bRef(b);
  GameObject::Destroy(b);
  EXPECT_EQ(Count(a).exitsTotal, 0) << "destruction waits for the end of the frame";
  Step();
  EXPECT_FALSE(bRef.alive());
  EXPECT_EQ(Count(a).exits["b"], 1);
  EXPECT_EQ(Count(a).open(), 1);
  EXPECT_EQ(a->GetComponent<BoxCollider2D>()->overlaps().size(), 1u);

  // Destroying only the area does the same; the object stays.
  GameObject::Destroy(c->GetComponent<BoxCollider2D>());
  Step();
  EXPECT_EQ(Count(a).exits["c"], 1);
  EXPECT_EQ(Count(c).exits["a"], 1);
  EXPECT_EQ(engine.physics().shownCount(), 1u);

  // A scene load tears everything down without leaving a dangling partner.
  engine.scenes().Register("Next", [] {});
  engine.scenes().LoadSceneNow("Next");
  EXPECT_EQ(engine.physics().shownCount(), 0u);
  Step();
}

// A handler that destroys or hides in the middle of the notices keeps every count whole.
struct HideOnEnter : Component {
  Collider2D* victim = nullptr;
  void OnTriggerEnter2D(Collider2D&) override {
    if (victim) victim->SetEnabled(false);
    victim = nullptr;
  }
};

TEST_F(Physics2DTest, HandlersMayHideAreasWhileNoticesGoOut) {
  GameObject* a = Area("a", {0, 0});
  GameObject* b = Area("b", {0.5f, 0});
  GameObject* c = Area("c", {-0.5f, 0});
  a->AddComponent<HideOnEnter>()->victim = c->GetComponent<BoxCollider2D>();
  Step(2);
  EXPECT_EQ(Count(a).open(), 1);
  EXPECT_EQ(Count(b).open(), 1);
  EXPECT_EQ(Count(c).open(), 0) << "c saw each enter matched by an exit";
  EXPECT_FALSE(c->GetComponent<BoxCollider2D>()->shown());
}

TEST_F(Physics2DTest, LargeAndFarAreasAreFound) {
  engine.physics().SetCellSize(1.f);
  GameObject* big = Area("big", {0, 0}, {100, 100});  // spans more cells than are filed one by one
  GameObject* far = Area("far", {-40, 45});
  GameObject* small = Area("small", {-400, 400});
  Step();
  EXPECT_EQ(Count(big).enters["far"], 1);
  EXPECT_EQ(Count(big).enters["small"], 0);
  EXPECT_EQ(engine.physics().OverlapPoint({-40, 45}).size(), 2u);
  EXPECT_EQ(engine.physics().OverlapArea({-401, 399, 2, 2}).size(), 1u);
  small->SetLocalPosition({10, -10, 0});
  Step();
  EXPECT_EQ(Count(big).enters["small"], 1);
  EXPECT_EQ(Count(far).entersTotal, 1);
}

}  // namespace
}  // namespace qv
