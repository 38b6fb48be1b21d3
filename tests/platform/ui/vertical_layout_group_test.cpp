// Vertical layout: padding, spacing, child alignment, controlled child sizes and fitting the content.
#include <gtest/gtest.h>

#include "platform/text/font_library.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/vertical_layout_group.h"
#include "ui_test_scene.h"

namespace qv {
namespace {

class VerticalLayoutTest : public uitest::UiScene {
 protected:
  RectTransform* group = nullptr;
  VerticalLayoutGroup* layout = nullptr;
  RectTransform* kids[3] = {};

  void SetUp() override {
    UiScene::SetUp();
    group = Box("Group", nullptr, {0, 0}, {600, 800});  // local rect x -300..300, y -400..400
    layout = group->gameObject()->AddComponent<VerticalLayoutGroup>();
    layout->padding = {20, 30, 10, 40};
    layout->spacing = 5;
    const float heights[3] = {100, 50, 80};
    for (int i = 0; i < 3; ++i) kids[i] = Box("Kid" + std::to_string(i), group->gameObject(), {0, 0}, {200, heights[i]});
  }
  // A child's rectangle in the group's local space.
  Rect InGroup(int i) const { return kids[i]->layout().RectInParent(group->rect()); }
};

TEST_F(VerticalLayoutTest, StacksWithPaddingSpacingAndAlignment) {
  struct Case {
    TextAnchor align;
    float x0;   // left edge of a 200 wide child
    float top;  // top edge of the first child
  };
  // Inner box: x -280..270 (550 wide), y -360..390 (750 high); children need 100+50+80+2*5 = 240.
  const Case cases[] = {
      {TextAnchor::UpperLeft, -280, 390},
      {TextAnchor::MiddleCenter, -280 + 175, 390 - 255},
      {TextAnchor::LowerRight, 270 - 200, -360 + 240},
  };
  for (const Case& c : cases) {
    layout->childAlignment = c.align;
    Frame();
    EXPECT_FLOAT_EQ(InGroup(0).x, c.x0);
    EXPECT_FLOAT_EQ(InGroup(0).yMax(), c.top);
    EXPECT_FLOAT_EQ(InGroup(1).yMax(), c.top - 105);
    EXPECT_FLOAT_EQ(InGroup(2).yMax(), c.top - 160);
    EXPECT_FLOAT_EQ(InGroup(2).h, 80);
  }
}

TEST_F(VerticalLayoutTest, ControlsChildSizesAndSkipsInactiveOrIgnoredChildren) {
  layout->controlChildWidth = true;
  layout->controlChildHeight = true;
  layout->forceExpandHeight = true;
  kids[1]->gameObject()->AddComponent<LayoutElement>()->preferredHeight = 70;
  kids[2]->gameObject()->SetActive(false);
  Frame();
  // Two children share the spare height: (750 - 100 - 70 - 5) / 2 = 287.5 each on top of their own.
  EXPECT_FLOAT_EQ(InGroup(0).w, 550);
  EXPECT_FLOAT_EQ(InGroup(0).h, 387.5f);
  EXPECT_FLOAT_EQ(InGroup(1).h, 357.5f);
  EXPECT_FLOAT_EQ(InGroup(1).y, -360);

  kids[2]->gameObject()->SetActive(true);
  kids[2]->gameObject()->AddComponent<LayoutElement>()->ignoreLayout = true;
  layout->forceExpandHeight = false;
  Frame();
  EXPECT_FLOAT_EQ(InGroup(1).h, 70);
  EXPECT_FLOAT_EQ(InGroup(2).w, 200);  // left where it was
}

TEST_F(VerticalLayoutTest, FitsItsOwnHeightToTheChildren) {
  layout->fitHeightToContent = true;
  Frame();
  EXPECT_FLOAT_EQ(group->rect().h, 10 + 40 + 240);
  EXPECT_FLOAT_EQ(layout->PreferredHeight(), 290);
}

TEST_F(VerticalLayoutTest, ABodyTextTakesTheHeightOfItsLines) {
  FontLibrary::Get().SetFontDirectory(std::string(QV_BUILD_RESOURCES_DIR) + "/Fonts");
  layout->controlChildWidth = true;
  layout->controlChildHeight = true;
  layout->fitHeightToContent = true;
  Label* body = kids[1]->gameObject()->AddComponent<Label>("One line");
  body->SetFontSize(40);
  Frame();
  const float oneLine = InGroup(1).h;
  EXPECT_GT(oneLine, 30);
  EXPECT_LT(oneLine, 80);
  body->SetText("Many words that wrap over several lines in a box that is only five hundred and fifty wide");
  Frame();
  EXPECT_GT(InGroup(1).h, 2.5f * oneLine);
  EXPECT_FLOAT_EQ(group->rect().h, 10 + 40 + 100 + 80 + 10 + InGroup(1).h);
  body->SetText("");  // an empty section takes no room
  Frame();
  EXPECT_FLOAT_EQ(InGroup(1).h, 0);
}

}  // namespace
}  // namespace qv
