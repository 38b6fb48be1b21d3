// Screen fitting on phone and tablet shapes, and the slide carousel: focus scale, snapping, drags.
#include <gtest/gtest.h>

#include "frame/fit/camera_adjust.h"
#include "frame/fit/canvas_scaling.h"
#include "frame/fit/scrolling_system.h"
#include "frame_fixture.h"
#include "platform/assets/templates.h"
#include "platform/render/renderer2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/canvas_scaler.h"

namespace qv {
namespace {

using frametest::FrameTest;

// Checks the camera and canvas sizing as plain functions of the screen's width and height, then as
// components on a tablet-shaped screen, and then drives the slide carousel with pointer input. The
// carousel tests share a fixture that fixes the camera size and slide width, so positions can be
// worked out by hand. Time moves only when a test advances it, which lets coasting and snapping be
// checked midway.
TEST(ScreenFittingTest, CamerasAndCanvasOnPhoneAndTablet) {
  struct Case { int w, h; float adjust, fitWidth, match; };
  // The design shape is 0.5625 wide per unit of height. At 768x1024 the shape is 0.75, so adjust
  // grows to 11.04 * 0.75 / 0.5625 = 14.72 while fitWidth shrinks to 11.04 * 0.5625 / 0.75 = 8.28.
  // At 720x1600 it is 0.45: adjust stays at 11.04 and fitWidth grows by 0.5625 / 0.45 = 1.25.
  for (const Case c : {Case{1080, 1920, 11.04f, 11.04f, 0}, Case{540, 960, 11.04f, 11.04f, 0},
                       Case{768, 1024, 11.04f / 0.75f, 11.04f * 0.75f, 1}, Case{720, 1600, 11.04f, 11.04f * 1.25f, 0}}) {
    EXPECT_NEAR(CameraAdjust::SizeFor(0.5625f, 11.04f, c.w, c.h), c.adjust, 1e-4) << c.w << "x" << c.h;
    EXPECT_NEAR(CameraFitWidth::SizeFor(0.5625f, 11.04f, c.w, c.h), c.fitWidth, 1e-4) << c.w << "x" << c.h;
    EXPECT_EQ(CanvasScaling::MatchFor(c.w, c.h), c.match) << c.w << "x" << c.h;
  }
  // A screen without a size falls back to the design size and to match 0.
  EXPECT_FLOAT_EQ(CameraAdjust::SizeFor(0.5625f, 11.04f, 0, 0), 11.04f);
  EXPECT_FLOAT_EQ(CanvasScaling::MatchFor(0, 100), 0);
}

class TabletTest : public FrameTest {
 protected:
  // Calls Boot directly, since FrameTest::SetUp would first build a whole game with the default
  // screen.
  void SetUp() override {
    HarnessOptions o;
    o.screenWidth = 768;
    o.screenHeight = 1024;
    Boot(o);
  }
};

TEST_F(TabletTest, ComponentsApplyAtSceneStart) {
  GameObject* cam = GameObject::Create("Main Camera");
  cam->AddComponent<CameraAdjust>();
  auto* scaling = sceneRoot()->AddComponent<CanvasScaling>();
  h->Frames(1);
  EXPECT_NEAR(h->engine().renderer().camera().orthographicSize, 11.04f / 0.75f, 1e-4);
  EXPECT_FLOAT_EQ(sceneRoot()->GetComponent<CanvasScaler>()->matchWidthOrHeight, 1);
  (void)scaling;
  cam->AddComponent<CameraFitWidth>();
  // Applied as soon as the component is added, with no frame between. The 8.28 comes from the
  // design size 11.04, not from the 14.72 that CameraAdjust has just set.
  EXPECT_NEAR(h->engine().renderer().camera().orthographicSize, 11.04f * 0.75f, 1e-4);
}

class CarouselTest : public FrameTest {
 protected:
  ScrollingSystem* carousel = nullptr;
  float halfWidth = 0;
  void SetUp() override {
    FrameTest::SetUp();
    // Set before the carousel exists, because its screenSize follows from the camera: half the
    // height is 5 units.
    h->engine().renderer().camera().orthographicSize = 5;
    Templates::Register("TestSlide", [](GameObject* parent) {
      GameObject* s = GameObject::Create("Slide", parent);
      s->SetLocalScale(Vec2{2, 2});
      // One unit of sprite at scale 2 makes each slide 2 world units wide, hence centres at 0, 2
      // and 4.
      s->AddComponent<SpriteRenderer>()->size = Vec2{1, 1};
      return s;
    });
    GameObject* go = GameObject::Create("Carousel");
    carousel = go->AddComponent<ScrollingSystem>();
    carousel->slideTemplates = {"TestSlide", "TestSlide", "TestSlide"};
    // The carousel builds its slides and measures the screen in this frame, so halfWidth can be
    // read only afterwards.
    h->Frames(1);
    halfWidth = carousel->screenSize.x;
  }
  void TearDown() override {
    Templates::Unregister("TestSlide");
    FrameTest::TearDown();
  }
  float X(int i) { return carousel->Slides[i]->position().x; }
  Vec2 Screen(Vec2 world) { return h->engine().renderer().WorldToScreen(world); }
};

TEST_F(CarouselTest, SlidesAreLaidOutByTheirScaleAndFocusedAtTheCentre) {
  ASSERT_EQ(carousel->length, 3);
  // Half the height times the default screen's shape: 5 * 540 / 960 = 2.8125.
  EXPECT_NEAR(halfWidth, 5 * 540.f / 960.f, 1e-4);
  EXPECT_NEAR(X(0), 0, 1e-4);
  EXPECT_NEAR(X(1), 2, 1e-4);
  EXPECT_NEAR(X(2), 4, 1e-4);
  h->Frames(1);
  EXPECT_NEAR(carousel->Slides[0]->localScale().x, 2 * carousel->FocusedSlideScale, 1e-4);
  EXPECT_NEAR(carousel->Slides[0]->GetComponent<SpriteRenderer>()->color.a, 1, 1e-4);
  // A quarter of the screen width from the centre: the unfocused scale.
  carousel->Slides[1]->SetPosition({halfWidth / 2, 0, 0});
  h->Frames(1);
  // Dividing by the template's own scale of 2 leaves the carousel's factor alone.
  EXPECT_NEAR(carousel->Slides[1]->localScale().x / 2, carousel->UnfocusedSlideScale, 0.02);
}

TEST_F(CarouselTest, ASwipeCoastsThenSnapsTheNearestSlideToTheCentre) {
  // Drag left by about one slide; the coast loses 50 units/s each second.
  carousel->Damping = 50;
  h->PointerDown(Screen({1, 0}));
  h->PointerMove(Screen({0, 0}));
  // From x = 1 to x = -1 the pointer travels -2 units in all, which brings slide 1 from 2 to 0.
  h->PointerMove(Screen({-1, 0}));
  EXPECT_TRUE(carousel->isDrawerGrabbed);
  EXPECT_NEAR(X(1), 0, 0.05);
  h->PointerUp(Screen({-1, 0}));
  EXPECT_FALSE(carousel->isDrawerGrabbed);
  EXPECT_LT(carousel->TEMPspeed, 0);
  h->Advance(0.5);
  // Half a second after release it still coasts to the left; the snap comes only once the speed is
  // used up.
  EXPECT_TRUE(carousel->TEMPsimulateInertia);
  EXPECT_LT(carousel->speed, 0);
  h->Advance(3);
  const int nearest = carousel->NearestSlide();
  EXPECT_LT(std::fabs(X(nearest)), 0.16f);
  EXPECT_EQ(carousel->speed, 0);
}

TEST_F(CarouselTest, ReleaseWithoutMovementSnapsAtOnce) {
  // Moves the whole row by 0.6 and keeps the spacing of 2, so slide 0 stays the nearest to the
  // centre.
  carousel->Slides[0]->SetPosition({0.6f, 0, 0});
  carousel->Slides[1]->SetPosition({2.6f, 0, 0});
  carousel->Slides[2]->SetPosition({4.6f, 0, 0});
  h->PointerDown(Screen({0.2f, 0}));
  // Released where it was pressed, the drag leaves no speed to coast with, so the snap starts in
  // the same call.
  h->PointerUp(Screen({0.2f, 0}));
  EXPECT_TRUE(carousel->TEMPisSnap);
  EXPECT_EQ(carousel->ToBeSnapSlide, 0);
  h->Advance(0.7);
  EXPECT_GT(std::fabs(X(0)), 0.16f);  // on its way: about SnapTime (1 s) to arrive
  EXPECT_LT(X(0), 0.6f);
  h->Advance(0.3);
  EXPECT_LT(std::fabs(X(0)), 0.16f);
  // A press outside the band is not a grab.
  h->PointerDown(Screen({0, 3}));
  EXPECT_FALSE(carousel->isDrawerGrabbed);
  h->PointerUp(Screen({0, 3}));
}

TEST_F(FrameTest, CarouselWithoutTemplatesStaysEmpty) {
  GameObject* go = GameObject::Create("Carousel");
  auto* c = go->AddComponent<ScrollingSystem>();
  c->slideTemplates = {"NoSuchSlide"};
  h->Frames(3);
  // A template name that is not registered adds no slide, and the frames still run.
  EXPECT_EQ(c->length, 0);
  auto* empty = GameObject::Create("Carousel2")->AddComponent<ScrollingSystem>();
  h->Frames(2);
  EXPECT_EQ(empty->length, 0);
}

}  // namespace
}  // namespace qv
