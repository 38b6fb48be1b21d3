// Lifecycle order, activation, deferred destroy, handles, scenes and persistent objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/persistent_singleton.h"
#include "platform/core/scene_manager.h"

namespace qv {
namespace {

// Records lifecycle callbacks in one shared list and compares it with the exact order expected,
// while other tests check transforms, lookup and scene changes directly. Objects are created
// against the fixture's engine, a Recorder appends its tag and the callback's name, and Step moves
// the engine on by whole frames. The list is global, so it is emptied before each test and again
// inside tests that care only about what follows.
std::vector<std::string> gCalls;

struct Recorder : Component {
  std::string tag;
  explicit Recorder(std::string t) : tag(std::move(t)) {}
  void Awake() override { gCalls.push_back(tag + ":Awake"); }
  void OnEnable() override { gCalls.push_back(tag + ":OnEnable"); }
  void Start() override { gCalls.push_back(tag + ":Start"); }
  void Update(float) override { gCalls.push_back(tag + ":Update"); }
  void OnDisable() override { gCalls.push_back(tag + ":OnDisable"); }
  void OnDestroy() override { gCalls.push_back(tag + ":OnDestroy"); }
};

class GameObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { gCalls.clear(); }
  // Must be alive before any object is created, because GameObject::Create takes no engine.
  Engine engine;
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Step(1.0 / 60);
  }
};

TEST_F(GameObjectTest, LifecycleRunsInOrderAndDestroyIsDeferred) {
  GameObject* go = GameObject::Create("A");
  go->AddComponent<Recorder>("a");
  // Both ran inside AddComponent, before any frame; Start waits for the first step.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  Step();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a:Awake", "a:OnEnable", "a:Start", "a:Update"}));
  gCalls.clear();
  // The raw pointer cannot be asked whether its object still exists, but the weak reference can.
  WeakRef<GameObject> ref(go);
  GameObject::Destroy(go);
  EXPECT_TRUE(ref.alive()) << "destroy waits for the end of the frame";
  Step();
  EXPECT_FALSE(ref.alive());
  // The object gets one more Update in the frame that ends with its removal, and is disabled
  // before it is destroyed.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a:Update", "a:OnDisable", "a:OnDestroy"}));
}

TEST_F(GameObjectTest, InactiveObjectWakesOnFirstActivation) {
  GameObject* parent = GameObject::Create("P");
  GameObject* child = GameObject::Create("C", parent);
  parent->SetActive(false);
  // Added under an inactive parent, so even Awake is held back until the parent is switched on.
  child->AddComponent<Recorder>("c");
  Step();
  EXPECT_TRUE(gCalls.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  parent->SetActive(true);
  Step();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"c:Awake", "c:OnEnable", "c:Start", "c:Update"}));
  gCalls.clear();
  parent->SetActive(false);
  Step();
  // Switching off stops Update at once and does not destroy anything.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"c:OnDisable"}));
}

TEST_F(GameObjectTest, DisabledComponentSkipsUpdateAndStartWaits) {
  GameObject* go = GameObject::Create("A");
  auto* r = go->AddComponent<Recorder>("a");
  // Awake and OnEnable have already run by now, hence the clear below. Start has not, and it stays
  // due until the component is enabled again.
  r->SetEnabled(false);
  gCalls.clear();
  Step(2);
  EXPECT_TRUE(gCalls.empty());
  r->SetEnabled(true);
  Step();
  // Awake is not repeated, and Start still comes before the first Update.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a:OnEnable", "a:Start", "a:Update"}));
}

TEST_F(GameObjectTest, WorldTransformFollowsParents) {
  GameObject* parent = GameObject::Create("P");
  GameObject* child = GameObject::Create("C", parent);
  parent->SetLocalPosition({10, 0, 1});
  parent->SetLocalScale(2);
  parent->SetLocalRotation(90);
  child->SetLocalPosition({1, 0, 2});
  // Scale, then rotate, then move: (1, 0) becomes (2, 0), then (0, 2), then (10, 2). Depth is only
  // added, 1 + 2 = 3, and takes no part in the scaling.
  const Vec3 p = child->position();
  EXPECT_NEAR(p.x, 10, 1e-4);
  EXPECT_NEAR(p.y, 2, 1e-4);
  EXPECT_FLOAT_EQ(p.z, 3);
  // Sets a world position, so the local one is worked back through the parent: depth is 0 - 1 =
  // -1.
  child->SetPosition({0, 0, 0});
  EXPECT_NEAR(child->position().x, 0, 1e-4);
  EXPECT_NEAR(child->position().y, 0, 1e-4);
  EXPECT_NEAR(child->localPosition().z, -1, 1e-4);
}

TEST_F(GameObjectTest, FindByPathAndChildOrder) {
  GameObject* root = GameObject::Create("Root");
  GameObject* a = GameObject::Create("a", root);
  GameObject* b = GameObject::Create("b", root);
  GameObject* c = GameObject::Create("c", b);
  // A lookup from an object leaves out its own name, while one from the scene manager starts with
  // the root's name. FindDeep needs no path and searches below the direct children.
  EXPECT_EQ(root->Find("b/c"), c);
  EXPECT_EQ(engine.scenes().Find("Root/b/c"), c);
  EXPECT_EQ(root->FindDeep("c"), c);
  EXPECT_EQ(root->Find("x"), nullptr);
  b->SetAsFirstSibling();
  EXPECT_EQ(root->child(0), b);
  EXPECT_EQ(root->child(1), a);
  c->SetParent(a);
  EXPECT_EQ(c->Path(), "Root/a/c");
}

struct Keeper : PersistentSingleton<Keeper> {};

TEST_F(GameObjectTest, SceneLoadReplacesObjectsAndKeepsPersistentOnes) {
  engine.scenes().Register("One", [] { GameObject::Create("one")->AddComponent<Recorder>("one"); });
  engine.scenes().Register("Two", [] { GameObject::Create("two"); });
  engine.scenes().LoadSceneNow("One");
  GameObject* keep = GameObject::Create("keeper");
  keep->AddComponent<Keeper>();
  // A second Keeper while the first is alive. It is watched through a weak reference because it
  // will be gone after the step.
  GameObject* dup = GameObject::Create("keeper2");
  dup->AddComponent<Keeper>();
  WeakRef<GameObject> dupRef(dup);
  auto load = engine.scenes().LoadScene("Two");
  // LoadScene only queues the change, unlike LoadSceneNow above; the next step carries it out.
  EXPECT_FALSE(load->isDone);
  Step();
  EXPECT_TRUE(load->isDone);
  EXPECT_EQ(engine.scenes().activeSceneName(), "Two");
  EXPECT_EQ(engine.scenes().Find("one"), nullptr);
  EXPECT_NE(engine.scenes().Find("two"), nullptr);
  EXPECT_EQ(engine.scenes().Find("keeper"), keep);
  EXPECT_EQ(Keeper::Instance(), keep->GetComponent<Keeper>());
  EXPECT_FALSE(dupRef.alive()) << "a later duplicate destroys itself";
  EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), "one:OnDestroy"), gCalls.end());
}

TEST_F(GameObjectTest, DestroyDuringUpdateOfAnotherIsSafe) {
  struct Killer : Component {
    WeakRef<GameObject> victim;  // a raw pointer would dangle once the victim is gone
    // Runs in all three frames, so it is also called after the victim has gone.
    void Update(float) override { GameObject::Destroy(victim.get()); }
  };
  GameObject* victim = GameObject::Create("victim");
  victim->AddComponent<Recorder>("v");
  GameObject* killer = GameObject::Create("killer");
  killer->AddComponent<Killer>()->victim = victim;
  Step(3);
  EXPECT_EQ(engine.scenes().Find("victim"), nullptr);
}

}  // namespace
}  // namespace qv
