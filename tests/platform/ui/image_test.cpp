// Fill amounts (horizontal, vertical, radial), nine-slice pieces, kept aspect and the grey material of images.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/render/texture.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_tweens.h"
#include "ui_test_scene.h"

namespace qv {
namespace {

// Checks the pieces an Image builds for a rectangle and what reaches the renderer's draw list. The
// first tests call BuildPieces and DrawRect on a bare Image and measure the result by total area,
// by covered points or by corners and uv. The ImageScene tests lay images out in a scene and call
// Frame() after a change, since the draw list shows the last frame drawn. kSquare has its pivot in
// the middle and an area of 10000.
const Rect kSquare{-50, -50, 100, 100};

// Corners in drawing order round the piece: top left, top right, bottom right, bottom left.
std::vector<Vec2> Outline(const ImagePiece& p) { return {p.pos[0], p.pos[1], p.pos[3], p.pos[2]}; }

// Shoelace formula: the cross products of neighbouring corners add up to twice a piece's area, and
// fabs makes the winding irrelevant. Overlapping pieces are counted twice, so an overlap shows as
// too large a share.
float Area(const std::vector<ImagePiece>& pieces) {
  float total = 0;
  for (const ImagePiece& p : pieces) {
    // Outline swaps the last two corners; in storage order a rectangle would cross itself like a
    // bow tie and its halves would cancel to 0.
    const auto o = Outline(p);
    float a = 0;
    for (size_t i = 0; i < o.size(); ++i) {
      const Vec2 u = o[i], v = o[(i + 1) % o.size()];
      a += u.x * v.y - v.x * u.y;
    }
    total += std::fabs(a) / 2;
  }
  return total;
}

// A point is inside a convex piece when it is on the same side of all four edges, whichever way
// the piece winds. Cross products within 1e-4 of zero count for neither side, so points on an edge
// are covered.
bool Covers(const std::vector<ImagePiece>& pieces, Vec2 q) {
  for (const ImagePiece& p : pieces) {
    const auto o = Outline(p);
    bool pos = false, neg = false;
    for (size_t i = 0; i < o.size(); ++i) {
      const Vec2 u = o[i], v = o[(i + 1) % o.size()];
      const float cr = (v.x - u.x) * (q.y - u.y) - (v.y - u.y) * (q.x - u.x);
      if (cr > 1e-4f) pos = true;
      if (cr < -1e-4f) neg = true;
    }
    if (!(pos && neg)) return true;
  }
  return false;
}

TEST(ImageFillTest, FillAmountsCoverTheRightPart) {
  struct Case {
    const char* what;
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    float area;  // share of the square
    Vec2 inside, outside;
  };
  // Radial fills turn about the centre from the side named: clockwise from the bottom goes to the
  // left, so a quarter covers (-30, -30) and not (30, -30). An eighth counterclockwise from the
  // right is the triangle (0, 0), (50, 0), (50, 50), which is 1250 of 10000.
  const Case cases[] = {
      {"left 1/4", FillMethod::Horizontal, FillOrigin::Left, true, .25f, .25f, {-40, 0}, {-20, 0}},
      {"right 1/4", FillMethod::Horizontal, FillOrigin::Right, true, .25f, .25f, {40, 0}, {20, 0}},
      {"bottom 1/2", FillMethod::Vertical, FillOrigin::Bottom, true, .5f, .5f, {0, -10}, {0, 10}},
      {"top 0.3", FillMethod::Vertical, FillOrigin::Top, true, .3f, .3f, {0, 40}, {0, 10}},
      {"radial bottom cw 1/4", FillMethod::Radial360, FillOrigin::RadialBottom, true, .25f, .25f, {-30, -30}, {30, -30}},
      {"radial bottom ccw 1/4", FillMethod::Radial360, FillOrigin::RadialBottom, false, .25f, .25f, {30, -30}, {-30, -30}},
      {"radial top cw 1/2", FillMethod::Radial360, FillOrigin::RadialTop, true, .5f, .5f, {30, 0}, {-30, 0}},
      {"radial left cw 3/4", FillMethod::Radial360, FillOrigin::RadialLeft, true, .75f, .75f, {30, -30}, {-30, -30}},
      {"radial right ccw 1/8", FillMethod::Radial360, FillOrigin::RadialRight, false, .125f, .125f, {40, 10}, {10, 40}},
      {"radial nothing", FillMethod::Radial360, FillOrigin::RadialTop, true, 0, 0, {1000, 1000}, {0, 0}},
      {"radial full", FillMethod::Radial360, FillOrigin::RadialTop, true, 1, 1, {-45, 45}, {1000, 1000}},
  };
  Image img;
  img.type = ImageType::Filled;
  // One image serves all cases, so the four fill fields are set anew each time.
  for (const Case& c : cases) {
    img.fillMethod = c.method;
    img.fillOrigin = c.origin;
    img.fillClockwise = c.clockwise;
    img.SetFillAmount(c.amount);
    const auto pieces = img.BuildPieces(kSquare);
    EXPECT_NEAR(Area(pieces) / 10000, c.area, 1e-3f) << c.what;
    if (c.area > 0) {
      EXPECT_TRUE(Covers(pieces, c.inside)) << c.what;
    }
    EXPECT_FALSE(Covers(pieces, c.outside)) << c.what;
  }
}

TEST(ImageFillTest, PartialFillShowsTheMatchingPartOfThePicture) {
  Image img;
  img.type = ImageType::Filled;
  img.fillMethod = FillMethod::Horizontal;
  // The picture is cut, not squeezed: a quarter of the width shows u from 0 to 0.25 with v
  // complete.
  img.SetFillAmount(0.25f);
  const auto pieces = img.BuildPieces(kSquare);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].uv[0], (Vec2{0, 0}));
  EXPECT_EQ(pieces[0].uv[3], (Vec2{0.25f, 1}));
  img.SetFillAmount(7);  // out of range clamps
  EXPECT_EQ(img.fillAmount, 1.f);
}

TEST(ImageSliceTest, BordersKeepTheirSizeAndShrinkWhenTheRectIsTooSmall) {
  Image img(Sprite::Whole(Texture::Solid(30, 30, 0xffffffff)));
  img.type = ImageType::Sliced;
  img.border = {10, 10, 10, 10};
  auto pieces = img.BuildPieces({0, 0, 200, 100});
  ASSERT_EQ(pieces.size(), 9u);
  // Bottom-left corner: 10x10 units showing the picture's lower-left third.
  EXPECT_EQ(pieces[0].pos[2], (Vec2{0, 0}));
  EXPECT_EQ(pieces[0].pos[1], (Vec2{10, 10}));
  // v counts from the top of the picture while y grows upward, so the top edge of the lower third
  // is at 20/30.
  EXPECT_NEAR(pieces[0].uv[1].x, 1.f / 3, 1e-5f);
  EXPECT_NEAR(pieces[0].uv[1].y, 2.f / 3, 1e-5f);
  // The centre stretches over the rest.
  EXPECT_EQ(pieces[4].pos[2], (Vec2{10, 10}));
  EXPECT_EQ(pieces[4].pos[1], (Vec2{190, 90}));
  EXPECT_NEAR(Area(pieces), 200 * 100, 1e-2f);

  img.fillCenter = false;
  EXPECT_EQ(img.BuildPieces({0, 0, 200, 100}).size(), 8u);
  img.fillCenter = true;
  img.pixelsPerUnitMultiplier = 2;  // borders half as big on screen
  EXPECT_EQ(img.BuildPieces({0, 0, 200, 100})[0].pos[1], (Vec2{5, 5}));
  img.pixelsPerUnitMultiplier = 1;
  // Borders of 10 + 10 do not fit in 10 and shrink by half to 5. Nothing is left between them, so
  // two columns of three rows remain.
  pieces = img.BuildPieces({0, 0, 10, 100});  // narrower than both borders: no middle column
  ASSERT_EQ(pieces.size(), 6u);
  EXPECT_EQ(pieces[0].pos[1].x, 5.f);
}

TEST(ImageAspectTest, PreserveAspectFitsThePictureInside) {
  Image img(Sprite::Whole(Texture::Solid(200, 100, 0xffffffff)));
  EXPECT_EQ(img.DrawRect(kSquare), kSquare);
  img.preserveAspect = true;
  // A 2:1 picture 100 wide is 50 high. The spare 50 is split by the pivot, here half below: y =
  // -50 + 25 = -25.
  EXPECT_EQ(img.DrawRect(kSquare), (Rect{-50, -25, 100, 50}));
  // Centred on the pivot: a rect with its pivot at the bottom left keeps the picture at the bottom.
  EXPECT_EQ(img.DrawRect({0, 0, 100, 100}), (Rect{0, 0, 100, 50}));
}

class ImageScene : public uitest::UiScene {};

TEST_F(ImageScene, TintAlphaAndFillReachTheDrawList) {
  Image* img = ImageBox("Bar", nullptr, {0, 0}, {400, 100}, {1, 0, 0, 0.5f});
  img->type = ImageType::Filled;
  img->fillMethod = FillMethod::Horizontal;
  img->SetFillAmount(0.5f);
  Frame();
  const DrawList& list = engine.renderer().drawList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].color, (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(list[0].space, DrawSpace::Screen);
  // Half of a 200 px wide bar, from its left edge at x = 170.
  const Rect px = list[0].quad.ApplyRect({0, 0, 1, 1});
  // The quad maps the unit square to pixels. The full bar would reach from 170 to 370; half filled
  // from the left, it ends at 270.
  EXPECT_NEAR(px.x, 170, 1e-3f);
  EXPECT_NEAR(px.w, 100, 1e-3f);

  img->color.a = 0;  // invisible: nothing drawn
  Frame();
  EXPECT_TRUE(engine.renderer().drawList().empty());
}

TEST_F(ImageScene, GrayScaleMaterialDrawsAGreyCopyAndDefaultTheOriginal) {
  auto orange = Texture::Solid(4, 4, 0xff8000c0, "orange");
  Image* img = ImageBox("imgTheme", nullptr, {0, 0}, {100, 100}, {1, 0.5f, 0, 1});
  img->sprite = Sprite::Whole(orange);
  img->material = UiMaterial::GrayScale;
  Frame();
  const DrawItem& grey = engine.renderer().drawList()[0];
  ASSERT_NE(grey.texture, nullptr);
  ASSERT_NE(grey.texture, orange.get());
  const auto* px = static_cast<const uint8_t*>(grey.texture->surface()->pixels);
  // Integer luma of the pixel (255, 128, 0), where the 500 rounds to nearest: 151881 / 1000 = 151.
  // Blue is 0 and adds nothing.
  const int luma = (299 * 255 + 587 * 128 + 500) / 1000;
  EXPECT_EQ(px[0], luma);
  EXPECT_EQ(px[1], luma);
  EXPECT_EQ(px[2], luma);
  EXPECT_EQ(px[3], 0xc0) << "alpha is kept";
  // The tint (1, 0.5, 0) has to turn grey as well, or it would colour the grey copy again.
  EXPECT_NEAR(grey.color.r, grey.color.g, 1e-6f);
  EXPECT_NEAR(grey.color.g, grey.color.b, 1e-6f);
  EXPECT_EQ(static_cast<const uint8_t*>(orange->surface()->pixels)[0], 0xff) << "the picture itself is untouched";

  img->material = UiMaterial::Default;
  Frame();
  EXPECT_EQ(engine.renderer().drawList()[0].texture, orange.get());
  EXPECT_EQ(engine.renderer().drawList()[0].color, (Color{1, 0.5f, 0, 1}));
}

TEST_F(ImageScene, FillAndGroupFadeTweenOnTheGameClock) {
  Image* ring = ImageBox("imgRing", nullptr, {0, 0}, {100, 100});
  ring->type = ImageType::Filled;
  ring->SetFillAmount(0);
  auto* group = root()->AddComponent<CanvasGroup>();
  DOFillAmount(ring, 1, 1.0f).SetEase(Ease::Linear);
  DOFade(group, 0.5f, 1.0f).SetEase(Ease::Linear);
  Frame();  // the tweens start on this step
  for (int i = 0; i < 30; ++i) Frame();
  // One frame moves the fill by 1/60, about 0.017, so 0.03 leaves room for one frame either way.
  EXPECT_NEAR(ring->fillAmount, 0.5f, 0.03f);
  for (int i = 0; i < 40; ++i) Frame();
  EXPECT_FLOAT_EQ(ring->fillAmount, 1);
  EXPECT_FLOAT_EQ(engine.renderer().drawList()[0].color.a, 0.5f);  // group alpha reaches the draw
}

}  // namespace
}  // namespace qv
