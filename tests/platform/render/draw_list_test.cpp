// Draw order (layers, orders, depth, tree order), draw sources, and the camera's screen mapping.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/renderer2d.h"
#include "platform/render/sort_key.h"
#include "platform/render/sprite_renderer.h"

namespace qv {
namespace {

class DrawListTest : public ::testing::Test {
 protected:
  void SetUp() override { SortingLayers::Set({"Default", "Board", "UI"}); }
  void TearDown() override { SortingLayers::Set({"Default"}); }

  // A 1x1-unit plain sprite; its tint's red channel carries an id so the list can be read back.
  SpriteRenderer* Add(GameObject* parent, const std::string& name, int id, const std::string& layer, int order,
                      float z = 0) {
    GameObject* go = GameObject::Create(name, parent);
    go->SetLocalPosition({0, 0, z});
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->size = Vec2{1, 1};
    sr->sortingLayerName = layer;
    sr->sortingOrder = order;
    sr->color = {static_cast<float>(id) / 100.f, 0, 0, 1};
    return sr;
  }
  std::vector<int> Ids() {
    std::vector<int> ids;
    for (const DrawItem& it : engine.renderer().BuildDrawList().items())
      ids.push_back(static_cast<int>(it.color.r * 100.f + 0.5f));
    return ids;
  }
  Engine engine;
};

TEST_F(DrawListTest, SortsByLayerThenOrderThenDepthThenTreeOrder) {
  GameObject* root = GameObject::Create("Root");
  Add(root, "ui", 1, "UI", -5);
  Add(root, "boardHigh", 2, "Board", 3);
  Add(root, "boardLowFar", 3, "Board", 0, 2.f);
  Add(root, "boardLowNear", 4, "Board", 0, -1.f);
  Add(root, "unknownLayer", 5, "NoSuchLayer", 9);  // falls back to the first layer
  Add(root, "tieA", 6, "Board", 0, 0.f);
  GameObject* group = GameObject::Create("Group", root);
  group->SetLocalPosition({0, 0, 1.f});
  Add(group, "childOfFarGroup", 7, "Board", 0, -1.f);  // world depth 0: same as tieA, later in the tree
  Add(root, "tieB", 8, "Board", 0, 0.f);
  // Expected: Default(5), Board order 0 by depth far->near: 3 (z 2), then z 0: 6, 7, 8 in tree order,
  // then 4 (z -1), Board order 3: 2, UI: 1.
  EXPECT_EQ(Ids(), (std::vector<int>{5, 3, 6, 7, 8, 4, 2, 1}));
}

TEST_F(DrawListTest, HiddenObjectsAndDisabledRenderersAreLeftOut) {
  GameObject* root = GameObject::Create("Root");
  Add(root, "a", 1, "Default", 0);
  SpriteRenderer* b = Add(root, "b", 2, "Default", 0);
  SpriteRenderer* c = Add(root, "c", 3, "Default", 0);
  SpriteRenderer* d = Add(root, "d", 4, "Default", 0);
  b->SetEnabled(false);
  c->gameObject()->SetActive(false);
  d->color.a = 0;
  EXPECT_EQ(Ids(), (std::vector<int>{1}));
  b->SetEnabled(true);
  c->gameObject()->SetActive(true);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3}));
  GameObject::Destroy(root);
  engine.Step(1.0 / 60);
  EXPECT_TRUE(Ids().empty());
  EXPECT_EQ(engine.renderer().sourceCount(), 0u);
}

// A UI-like source written elsewhere: it adds a screen-space item to the same list.
struct ScreenBadge : DrawComponent {
  int order = 0;
  void CollectDrawItems(DrawList& list) override {
    DrawItem it;
    it.space = DrawSpace::Screen;
    it.quad = DrawItem::ScreenQuad({10, 20, 30, 40});
    it.color = {0.09f, 0, 0, 1};
    it.key.layer = SortingLayers::IndexOf("UI");
    it.key.order = order;
    list.Add(it);
  }
  std::optional<Rect> ScreenRect() const override { return Rect{10, 20, 30, 40}; }
};

TEST_F(DrawListTest, OtherDrawSourcesJoinTheSameSortedList) {
  GameObject* root = GameObject::Create("Root");
  Add(root, "ui", 1, "UI", 5);
  auto* badge = GameObject::Create("Badge", root)->AddComponent<ScreenBadge>();
  Add(root, "board", 2, "Board", 0);
  EXPECT_EQ(Ids(), (std::vector<int>{2, 9, 1}));
  badge->order = 10;
  EXPECT_EQ(Ids(), (std::vector<int>{2, 1, 9}));
  EXPECT_EQ(engine.renderer().ScreenRectOf(*badge->gameObject()), (Rect{10, 20, 30, 40}));
  badge->SetEnabled(false);
  EXPECT_EQ(Ids(), (std::vector<int>{2, 1}));
  EXPECT_FALSE(engine.renderer().ScreenRectOf(*badge->gameObject()).has_value());
}

TEST_F(DrawListTest, SpriteScreenRectFollowsTransformAndPivot) {
  // Default camera: half height 5 units over 960 px, so 96 px per unit, centre at (270, 480).
  GameObject* go = GameObject::Create("Tile");
  auto* sr = go->AddComponent<SpriteRenderer>();
  sr->size = Vec2{1, 2};
  go->SetLocalPosition({1, -1, 0});
  go->SetLocalScale(Vec2{2, 1});
  auto r = engine.renderer().ScreenRectOf(*go);
  ASSERT_TRUE(r.has_value());
  EXPECT_NEAR(r->x, 270 + 96 * 0, 1e-3);   // x from 1 - 1 = 0 to 1 + 1 = 2 units
  EXPECT_NEAR(r->w, 96 * 2, 1e-3);
  EXPECT_NEAR(r->y, 480 + 96 * 0, 1e-3);   // y from -1 + 1 = 0 down to -1 - 1 = -2 units
  EXPECT_NEAR(r->h, 96 * 2, 1e-3);
  sr->sprite.pivot = {0, 0};  // bottom left at the object's position
  r = engine.renderer().ScreenRectOf(*go);
  EXPECT_NEAR(r->x, 270 + 96 * 1, 1e-3);
  EXPECT_NEAR(r->yMax(), 480 + 96 * 1, 1e-3);
}

TEST(CameraTest, ScreenWorldRoundTrip) {
  struct Case {
    Vec2 position;
    float size;
    int w, h;
  };
  const Case cases[] = {{{0, 0}, 5, 540, 960}, {{3.5f, -2}, 7.25f, 1080, 1920}, {{-10, 4}, 2, 800, 600}};
  for (const Case& c : cases) {
    Camera cam;
    cam.position = c.position;
    cam.orthographicSize = c.size;
    // The screen centre is the camera position; the top edge is orthographicSize above it.
    const Vec2 centre = cam.ScreenToWorld({c.w * 0.5f, c.h * 0.5f}, c.w, c.h);
    EXPECT_NEAR(centre.x, c.position.x, 1e-4);
    EXPECT_NEAR(centre.y, c.position.y, 1e-4);
    EXPECT_NEAR(cam.ScreenToWorld({0, 0}, c.w, c.h).y, c.position.y + c.size, 1e-4);
    for (Vec2 px : {Vec2{0, 0}, Vec2{17, 300}, Vec2{static_cast<float>(c.w), static_cast<float>(c.h)}}) {
      const Vec2 back = cam.WorldToScreen(cam.ScreenToWorld(px, c.w, c.h), c.w, c.h);
      EXPECT_NEAR(back.x, px.x, 1e-2);
      EXPECT_NEAR(back.y, px.y, 1e-2);
      // The matrix form agrees with the point form.
      const Vec2 viaMatrix = cam.WorldToScreenMatrix(c.w, c.h).Apply(cam.ScreenToWorld(px, c.w, c.h));
      EXPECT_NEAR(viaMatrix.x, px.x, 1e-2);
      EXPECT_NEAR(viaMatrix.y, px.y, 1e-2);
    }
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The frame's sort agrees with DrawsBefore on any keys: negative layers and orders, depths of both
// signs and zero, and sources that set large sequences of their own.
TEST(DrawListSortTest, AgreesWithTheDrawOrder) {
  std::mt19937 rng(7);
  for (const bool ownSequences : {false, true}) {
    DrawList list;
    for (int i = 0; i < 500; ++i) {
      DrawItem item;
      item.key.layer = static_cast<int>(rng() % 5) - 2;
      item.key.order = static_cast<int>(rng() % 7) - 3;
      const float depths[] = {0.f, -0.f, 1.5f, -1.5f, 800.f, -800.f, 0.25f};
      item.key.depth = depths[rng() % 7];
      DrawItem& added = list.Add(item);
      if (ownSequences) added.key.sequence = (1ull << 40) + rng() % 1000;
    }
    list.Sort();
    for (size_t i = 1; i < list.size(); ++i)
      ASSERT_FALSE(DrawsBefore(list[i].key, list[i - 1].key)) << "at " << i << (ownSequences ? " (own sequences)" : "");
  }
}

}  // namespace
}  // namespace qv
