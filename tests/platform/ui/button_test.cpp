// Buttons (clicks, interactable, press scale), the one hit test with blockers, and draw order.
#include <gtest/gtest.h>

#include "platform/physics/box_collider2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/label.h"
#include "ui_test_scene.h"

namespace qv {
namespace {

struct DownCounter : Component {
  int downs = 0;
  void OnPointerDown() override { ++downs; }
};

class ButtonTest : public uitest::UiScene {
 protected:
  Button* button = nullptr;
  Image* image = nullptr;
  int clicks = 0;
  const Vec2 center = Px({0, 200});

  void SetUp() override {
    UiScene::SetUp();
    image = ImageBox("BtnPlay", nullptr, {0, 200}, {300, 120});
    button = image->gameObject()->AddComponent<Button>();
    button->AddListener([this] { ++clicks; });
    Frame();
  }
};

TEST_F(ButtonTest, ScalesDownWhilePressedAndClicksOnRelease) {
  Press(center);
  Frame();
  EXPECT_EQ(button->gameObject()->localScale(), (Vec2{0.95f, 0.95f}));
  EXPECT_TRUE(button->pressed());
  EXPECT_EQ(clicks, 0);
  // Held for half a second of game time: still pressed, still small.
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(button->gameObject()->localScale(), (Vec2{0.95f, 0.95f}));
  Release(center);
  Frame();
  EXPECT_EQ(button->gameObject()->localScale(), (Vec2{1, 1}));
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, ReleasedElsewhereIsNoClick) {
  Press(center);
  Frame();
  Release(Px({0, -600}));
  Frame();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(button->gameObject()->localScale(), (Vec2{1, 1}));
}

TEST_F(ButtonTest, NotInteractableTakesNoClickAndShowsDimmed) {
  button->SetInteractable(false);
  Frame();
  EXPECT_EQ(engine.renderer().drawList()[0].color, button->disabledTint);
  Press(center);
  Frame();
  EXPECT_EQ(button->gameObject()->localScale(), (Vec2{1, 1}));
  Release(center);
  Frame();
  button->Click();
  EXPECT_EQ(clicks, 0);

  button->SetInteractable(true);
  Frame();
  EXPECT_EQ(engine.renderer().drawList()[0].color, Color::White());
  engine.input().Tap(center);
  Frame();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, PressOnTheCaptionBelongsToTheButton) {
  RectTransform* cap = Box("Caption", button->gameObject(), {0, 0}, {200, 60});
  cap->gameObject()->AddComponent<Image>()->color = Color::Clear();  // a raycast target over the button
  Frame();
  EXPECT_EQ(engine.input().HitObject(center), button->gameObject());
  engine.input().Tap(center);
  Frame();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, FullScreenBlockerSwallowsTouchesEvenWhenTransparent) {
  // A world touch area under everything, to show the blocker covers the world too.
  GameObject* tile = GameObject::Create("Tile");
  tile->AddComponent<BoxCollider2D>(Vec2{20, 20});
  auto* tileDowns = tile->AddComponent<DownCounter>();

  Canvas* top = Canvas::CreateRoot("BlockerCanvas", nullptr, 0, 100);
  RectTransform* blockerRt = RectTransform::Create("sceneBlockerBG", top->gameObject());
  blockerRt->Stretch();
  Image* blocker = blockerRt->gameObject()->AddComponent<Image>();
  blocker->color = {0, 0, 0, 0};
  auto* blockerDowns = blockerRt->gameObject()->AddComponent<DownCounter>();
  Frame();

  engine.input().Tap(center);
  engine.input().Tap(Px({0, -700}));
  Frame();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(tileDowns->downs, 0);
  EXPECT_EQ(blockerDowns->downs, 2);
  for (const DrawItem& it : engine.renderer().drawList().items()) EXPECT_NE(it.key.order, 100);  // draws nothing

  blockerRt->gameObject()->SetActive(false);
  Frame();
  engine.input().Tap(center);
  engine.input().Tap(Px({0, -700}));
  Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(tileDowns->downs, 1);
}

TEST_F(ButtonTest, GroupThatDoesNotBlockLetsTouchesThrough) {
  auto* group = root()->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  Frame();
  EXPECT_EQ(engine.input().HitObject(center), nullptr);
  group->blocksRaycasts = true;
  Frame();
  EXPECT_EQ(engine.input().HitObject(center), button->gameObject());
  // Tapping by object, as the automation driver does, finds the button's laid-out rectangle.
  const auto rect = engine.renderer().ScreenRectOf(*button->gameObject());
  ASSERT_TRUE(rect.has_value());
  EXPECT_EQ(*rect, (Rect{195, 350, 150, 60}));
}

TEST_F(ButtonTest, DrawOrderIsCanvasOrderThenHierarchyAndTouchesFollowIt) {
  // World sprite with a high order still draws under every overlay canvas.
  GameObject* world = GameObject::Create("WorldSprite");
  auto* sprite = world->AddComponent<SpriteRenderer>(Sprite::Whole(Texture::Solid(4, 4, 0xff0000ff)));
  sprite->sortingOrder = 5000;

  Canvas* popup = Canvas::CreateRoot("PopupCanvas", nullptr, 0, 10);
  Image* popupBg = ImageBox("PopupBg", popup->gameObject(), {0, 200}, {100, 100}, {0, 0, 1, 1});
  // Later siblings draw over earlier ones within a canvas.
  Image* second = ImageBox("Second", nullptr, {0, 200}, {50, 50}, {0, 1, 0, 1});
  // A nested canvas overriding the sorting lifts its child above the popup and keeps touches.
  RectTransform* lifted = Box("Lifted", nullptr, {0, 200}, {40, 40});
  Canvas* nested = lifted->gameObject()->AddComponent<Canvas>();
  nested->overrideSorting = true;
  nested->sortingOrder = 20;
  Image* liftedImg = lifted->gameObject()->AddComponent<Image>();
  liftedImg->color = {1, 1, 0, 1};
  auto* liftedDowns = lifted->gameObject()->AddComponent<DownCounter>();
  Frame();

  const auto& items = engine.renderer().drawList().items();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].space, DrawSpace::World);              // the sprite
  EXPECT_EQ(items[1].color, Color::White());                // the button image (canvas order 0)
  EXPECT_EQ(items[2].color, second->color);                 // its later sibling
  EXPECT_EQ(items[3].color, popupBg->color);                // canvas order 10
  EXPECT_EQ(items[4].color, liftedImg->color);              // nested canvas order 20
  EXPECT_EQ(engine.input().HitObject(center), lifted->gameObject());
  engine.input().Tap(center);
  Frame();
  EXPECT_EQ(liftedDowns->downs, 1);
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, CameraCanvasSortsWithSpritesByLayer) {
  SortingLayers::Set({"Default", "UI", "Top"});
  GameObject* below = GameObject::Create("Below");
  below->AddComponent<SpriteRenderer>(Sprite::Whole(Texture::Solid(4, 4, 0xff0000ff)))->sortingOrder = 900;
  GameObject* above = GameObject::Create("Above");
  auto* top = above->AddComponent<SpriteRenderer>(Sprite::Whole(Texture::Solid(4, 4, 0x00ff00ff)));
  top->sortingLayerName = "Top";
  above->AddComponent<BoxCollider2D>(Vec2{0.5f, 0.5f});
  canvas->renderMode = CanvasRenderMode::ScreenSpaceCamera;
  canvas->sortingLayerName = "UI";
  RectTransform* full = RectTransform::Create("Shade", root());
  full->Stretch();
  full->gameObject()->AddComponent<Image>()->color = {0, 0, 0, 0.5f};
  Frame();
  const auto& items = engine.renderer().drawList().items();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].texture, below->GetComponent<SpriteRenderer>()->sprite.texture.get());
  EXPECT_EQ(items[3].texture, top->sprite.texture.get());
  // The sprite's touch area on the higher layer is above the canvas; elsewhere the canvas takes it.
  EXPECT_EQ(engine.input().HitObject(engine.renderer().WorldToScreen({0, 0})), above);
  EXPECT_EQ(engine.input().HitObject(Px({0, -700})), full->gameObject());
  SortingLayers::Set({"Default"});
}

}  // namespace
}  // namespace qv
