// Anchors, pivot and insets place a rectangle in its parent; canvases scale to the screen.
#include <gtest/gtest.h>

#include "platform/ui/canvas_scaler.h"
#include "platform/ui/rect_transform.h"
#include "ui_test_scene.h"

namespace qv {
namespace {

// Checks the path from anchors to screen pixels in three stages: RectLayout arithmetic on a plain
// parent rectangle, the scale factor a canvas takes from the screen size, and both together in a
// live scene. The first two need no engine; the scene tests call Frame() after each change so that
// layout, object positions and screen rectangles agree before they are read. Parent space has y
// growing upwards, while screen rectangles have y growing downwards from the top.
void ExpectRect(const Rect& got, const Rect& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
  EXPECT_NEAR(got.w, want.w, 1e-3f) << what;
  EXPECT_NEAR(got.h, want.h, 1e-3f) << what;
}

TEST(RectLayoutTest, AnchorsPivotAndOffsetsPlaceTheRectangle) {
  const Rect parent{0, 0, 400, 200};
  struct Case {
    const char* what;
    RectLayout layout;
    Rect want;
  };
  // Each layout lists the two anchors, the pivot, the anchored position and the size delta, which
  // is added to the span between the anchors. For the stretch case 400x200 plus (-20, -40) gives
  // 380x160, centred on (200, 100), so it starts at (10, 20). For the off-centre pivot, a quarter
  // of 100 and three quarters of 40 lie before (200, 100), giving (175, 70).
  const Case cases[] = {
      {"centred", {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}}, {150, 75, 100, 50}},
      {"top left, pivot top left", {{0, 1}, {0, 1}, {0, 1}, {10, -20}, {100, 50}}, {10, 130, 100, 50}},
      {"stretch with insets", {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -40}}, {10, 20, 380, 160}},
      {"top bar", {{0, 1}, {1, 1}, {.5f, 1}, {0, -10}, {0, 60}}, {0, 130, 400, 60}},
      {"bottom right corner", {{1, 0}, {1, 0}, {1, 0}, {-5, 5}, {50, 20}}, {345, 5, 50, 20}},
      {"middle half width", {{.25f, .5f}, {.75f, .5f}, {.5f, .5f}, {0, 0}, {0, 30}}, {100, 85, 200, 30}},
      {"off-centre pivot", {{.5f, .5f}, {.5f, .5f}, {.25f, .75f}, {0, 0}, {100, 40}}, {175, 70, 100, 40}},
  };
  for (const Case& c : cases) ExpectRect(c.layout.RectInParent(parent), c.want, c.what);
}

TEST(RectLayoutTest, InsetsMoveOneCornerOnly) {
  RectLayout l{{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}};
  l.SetOffsetMin({10, 20});
  l.SetOffsetMax({-30, -40});
  ExpectRect(l.RectInParent({0, 0, 400, 200}), {10, 20, 360, 140}, "inset");
  // Reading both offsets back shows that setting the maximum corner left the minimum one alone,
  // although each setter has to change both position and size.
  EXPECT_EQ(l.offsetMin(), (Vec2{10, 20}));
  EXPECT_EQ(l.offsetMax(), (Vec2{-30, -40}));
}

TEST(CanvasScalerTest, MatchesWidthHeightOrBetween) {
  struct Case {
    int w, h;
    float match;
    float want;
  };
  // A match of 0 takes the width ratio to 1080 and 1 the height ratio to 1920. In between, the
  // ratios blend as powers: 2160x1920 has ratios 2 and 1, and halfway gives the square root of 2,
  // not 1.5.
  const Case cases[] = {
      {540, 960, 0, 0.5f},       {1080, 1920, 0.3f, 1.f},   {1536, 2048, 0, 1536.f / 1080},
      {1536, 2048, 1, 2048.f / 1920}, {2160, 1920, 0.5f, 1.41421356f}, {720, 1280, 1, 720.f / 1080},
  };
  CanvasScaler s;
  for (const Case& c : cases) {
    s.matchWidthOrHeight = c.match;
    EXPECT_NEAR(s.ScaleFactorFor(c.w, c.h), c.want, 1e-4f) << c.w << "x" << c.h << " match " << c.match;
  }
  s.scaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
  EXPECT_FLOAT_EQ(s.ScaleFactorFor(540, 960), 1.f);
}

class RectTransformScene : public uitest::UiScene {};

TEST_F(RectTransformScene, CanvasIsTheReferenceSizeAndChildrenLandOnScreen) {
  EXPECT_EQ(canvas->size(), (Vec2{1080, 1920}));
  RectTransform* panel = RectTransform::Create("Panel", root());
  panel->Stretch({40, 100}, {40, 100});
  // Anchored and pivoted at the panel's top right, 10 units in. The panel ends at x 520 and starts
  // at y 50 on screen, so at half scale the badge's right edge is at 515 and its top at 55.
  RectLayout corner{{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 100}};
  RectTransform* badge = RectTransform::Create("Badge", panel->gameObject(), corner);
  Frame();
  ExpectRect(panel->rect(), {-500, -860, 1000, 1720}, "panel local");
  ExpectRect(panel->screenRect(), {20, 50, 500, 860}, "panel on screen");
  ExpectRect(badge->screenRect(), {515 - 100, 55, 100, 50}, "badge on screen");

  // A taller screen keeps the width matched; a wider one (tablet) matched by height keeps the height.
  engine.SetScreenSize(540, 1200);
  Frame();
  // Width is still matched, so the scale stays 0.5 and the extra pixels become canvas height: 1200
  // / 0.5 = 2400.
  EXPECT_EQ(canvas->size(), (Vec2{1080, 2400}));
  engine.SetScreenSize(1536, 2048);
  root()->GetComponent<CanvasScaler>()->matchWidthOrHeight = 1;
  Frame();
  EXPECT_NEAR(canvas->size().y, 1920, 1e-2f);
}

TEST_F(RectTransformScene, MovingTheObjectMovesTheAnchoredPosition) {
  RectTransform* box = Box("Box", nullptr, {100, 0}, {50, 50});
  Frame();
  // The parent's centre is both anchor and origin here, so the anchored position and the local
  // position are the same numbers.
  EXPECT_EQ(box->gameObject()->localPosition().xy(), (Vec2{100, 0}));
  // A tween or a script moving the object keeps the layout in step instead of snapping back.
  box->gameObject()->SetLocalPosition({130, 20, 0});
  Frame();
  EXPECT_EQ(box->anchoredPosition(), (Vec2{130, 20}));
  EXPECT_EQ(box->gameObject()->localPosition().xy(), (Vec2{130, 20}));
  // Scale and rotation of a parent carry to the screen.
  box->gameObject()->SetLocalScale(2.f);
  Frame();
  // The centre is 130 and 20 units from the canvas centre, so 65 px right and 10 px up. The 50
  // unit side doubles with the scale and halves with the canvas, leaving 50 px.
  ExpectRect(box->screenRect(), {270 + 65 - 25, 480 - 10 - 25, 50, 50}, "scaled");
}

}  // namespace
}  // namespace qv
