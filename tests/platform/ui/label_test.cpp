// Labels: best fit between two sizes, a texture made again only when what it shows changes, alignment.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/font_library.h"
#include "platform/ui/label.h"
#include "ui_test_scene.h"

namespace qv {
namespace {

// Runs labels through whole frames and checks the font size they settle on, how often they render
// their texture and where the text lands on screen. Each test builds a label with MakeLabel,
// changes it through setters or fields, then calls Frame(), which lays out the canvas and builds
// the draw list. Sizes, render counts and quads are read after that call, since a change shows
// there once a frame has run.
class LabelTest : public uitest::UiScene {
 protected:
  void SetUp() override {
    FontLibrary::Get().SetFontDirectory(std::string(QV_BUILD_RESOURCES_DIR) + "/Fonts");
    UiScene::SetUp();
  }
  Label* MakeLabel(const std::string& text, Vec2 size) {
    Label* l = Box("txtTitle", nullptr, {0, 0}, size)->gameObject()->AddComponent<Label>(text);
    return l;
  }
};

TEST_F(LabelTest, AutoShrinkPicksTheLargestSizeThatFits) {
  struct Case {
    const char* text;
    Vec2 box;
    bool wrap;
  };
  const Case cases[] = {
      {"Level Complete! Collect your <color=#ffd700>250</color> coins", {400, 120}, true},
      {"Shop", {400, 120}, true},
      {"A rather long caption that never wraps", {300, 200}, false},
  };
  for (const Case& c : cases) {
    Label* l = MakeLabel(c.text, c.box);
    l->SetWrap(c.wrap);
    l->SetAutoSize(true, 12, 80);
    Frame();
    const int size = l->usedFontSize();
    EXPECT_GE(size, 12) << c.text;
    EXPECT_LE(size, 80) << c.text;
    EXPECT_TRUE(l->textLayout().fits) << c.text;
    EXPECT_LE(l->textLayout().width, c.box.x + 0.5f) << c.text;
    EXPECT_LE(l->textLayout().height, c.box.y + 0.5f) << c.text;
    // At 80 the search has hit its upper limit, so a larger size might fit too and there is
    // nothing to check. Below 80, size + 1 must overflow with the same settings and box, which
    // shows the result is the largest fit and not just one that fits.
    if (size < 80) {
      // One size up would not fit.
      EXPECT_FALSE(TextLayouter::LayoutAtSize(c.text, l->settings, size + 1, c.box.x, c.box.y).fits) << c.text;
    }
    GameObject::Destroy(l->gameObject());
    Frame();
  }
}

TEST_F(LabelTest, TextureIsMadeAgainOnlyWhenTextSizeOrColourChange) {
  Label* l = MakeLabel("Coins", {400, 100});
  Frame();
  ASSERT_EQ(l->renderCount(), 1);
  ASSERT_NE(l->texture(), nullptr);
  const uint64_t id = l->texture()->id();
  for (int i = 0; i < 10; ++i) Frame();
  l->color.a = 0.4f;  // fading does not re-render
  l->gameObject()->SetLocalScale(1.2f);
  Frame();
  // Ten idle frames, a fade and a scale leave the count at 1; the 0.4 alpha reaches the screen
  // through the draw item's colour instead.
  EXPECT_EQ(l->renderCount(), 1);
  EXPECT_FLOAT_EQ(engine.renderer().drawList()[0].color.a, 0.4f);

  l->SetText("Coins 10");
  Frame();
  EXPECT_EQ(l->renderCount(), 2);
  l->SetFontSize(50);
  Frame();
  EXPECT_EQ(l->renderCount(), 3);
  l->color = {1, 0, 0, 1};
  Frame();
  EXPECT_EQ(l->renderCount(), 4);
  EXPECT_EQ(l->texture()->id(), id);  // the same texture, new pixels
  Frame();
  EXPECT_EQ(l->renderCount(), 4);
}

TEST_F(LabelTest, AlignmentPlacesTheTextInItsBox) {
  Label* l = MakeLabel("12:00", {800, 400});  // on screen x 70..470, y 380..580
  struct Case {
    TextAnchor a;
    bool left, right, top, bottom;  // which box edges the text touches
  };
  const Case cases[] = {
      {TextAnchor::UpperLeft, true, false, true, false},
      {TextAnchor::MiddleCenter, false, false, false, false},
      {TextAnchor::LowerRight, false, true, false, true},
  };
  for (const Case& c : cases) {
    l->SetAlignment(c.a);
    Frame();
    ASSERT_EQ(engine.renderer().drawList().size(), 1u);
    // Mapping the unit square through the quad gives the label's drawn rectangle in screen pixels,
    // with y growing downwards.
    const Rect px = engine.renderer().drawList()[0].quad.ApplyRect({0, 0, 1, 1});
    const Rect box{70, 380, 400, 200};
    EXPECT_EQ(std::fabs(px.x - box.x) < 2, c.left);
    EXPECT_EQ(std::fabs(px.xMax() - box.xMax()) < 4, c.right);
    EXPECT_EQ(std::fabs(px.y - box.y) < 2, c.top);
    // Multiplying by 0.5 turns the layout height from canvas units into pixels. Added to the
    // quad's top it gives the text's bottom edge, which for LowerRight must be within 2 px of y
    // 580.
    EXPECT_EQ(std::fabs(l->textLayout().height * 0.5f + px.y - box.yMax()) < 2, c.bottom);
  }
}

}  // namespace
}  // namespace qv
