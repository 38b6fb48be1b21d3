// UI helpers: button texts and looks, image alpha, rectangle edges and pivots, picture copies.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "state/extension_methods.h"

namespace qv {
namespace {

// Holds the 400 by 200 panel that the tests hang their objects on. Expected widths, heights and
// positions further down are worked out from that size.
class UiHelpersTest : public ::testing::Test {
 protected:
  UiHelpersTest() {
    // The panel is built in the constructor body, when the engine member already exists.
    RectLayout panelLayout;
    panelLayout.sizeDelta = {400, 200};
    panel = RectTransform::Create("panel", nullptr, panelLayout);
  }
  Engine engine;
  RectTransform* panel = nullptr;
};

TEST_F(UiHelpersTest, ButtonTextAndLook) {
  GameObject* obj = RectTransform::Create("btnPlay", panel->gameObject())->gameObject();
  auto* image = obj->AddComponent<Image>();
  auto* button = obj->AddComponent<Button>();
  GameObject* text = RectTransform::Create("txtPlay", obj)->gameObject();
  auto* label = text->AddComponent<Label>();
  text->SetActive(false);  // hidden labels are found too

  ExtensionMethods::SetText(button, "Play");
  EXPECT_EQ(label->text(), "Play");
  ExtensionMethods::SetTextColor(button, Color{1, 0, 0, 1});
  EXPECT_EQ(label->color, (Color{1, 0, 0, 1}));
  // Switches the label's own object on, not the button's, so the text hidden above becomes active.
  ExtensionMethods::ToggleText(button, true);
  EXPECT_TRUE(text->activeSelf());

  const auto picture = Texture::Solid(2, 2, 0xffffffff);
  ExtensionMethods::SetImage(button, Sprite::Whole(picture));
  EXPECT_EQ(image->sprite.texture, picture);

  // Starts from the image instead of the button and reaches the same label, since both components
  // sit on one object.
  ExtensionMethods::SetLabelText(image, "Go");
  EXPECT_EQ(label->text(), "Go");

  // The button is disabled first so that the disabled tint is the one in effect. The new colour
  // must then show on the image at once, while the normal tint stays as it was.
  button->SetInteractable(false);
  const Color normal = button->normalTint;
  ExtensionMethods::SetDisabledColor(button, Color{0.2f, 0.2f, 0.2f, 1});
  EXPECT_EQ(button->disabledTint, (Color{0.2f, 0.2f, 0.2f, 1}));
  EXPECT_EQ(button->normalTint, normal);
  EXPECT_EQ(image->stateTint(), (Color{0.2f, 0.2f, 0.2f, 1}));

  // Channels are given from 0 to 255 and stored from 0 to 1, so 51 becomes 51 / 255 = 0.2.
  ExtensionMethods::SetColor(label, 255, 0, 51, 255);
  EXPECT_FLOAT_EQ(label->color.b, 0.2f);
  EXPECT_FLOAT_EQ(label->color.a, 1.f);
}

TEST_F(UiHelpersTest, ImageAlphaGoesToItsCanvasGroupWhenThereIsOne) {
  auto* plain = RectTransform::Create("imgA", panel->gameObject())->gameObject()->AddComponent<Image>();
  ExtensionMethods::SetImageAlpha(plain, 51);
  EXPECT_FLOAT_EQ(plain->color.a, 0.2f);

  GameObject* grouped = RectTransform::Create("imgB", panel->gameObject())->gameObject();
  auto* image = grouped->AddComponent<Image>();
  auto* group = grouped->AddComponent<CanvasGroup>();
  // With a canvas group on the same object the alpha goes to the group, and the image's own colour
  // keeps its 1.
  ExtensionMethods::SetImageAlpha(image, 0);
  EXPECT_FLOAT_EQ(group->alpha, 0.f);
  EXPECT_FLOAT_EQ(image->color.a, 1.f);
}

TEST_F(UiHelpersTest, EdgesAnchorsAndPivot) {
  RectTransform* rt = RectTransform::Create("goContent", panel->gameObject());
  // Anchors at 0 and 1 stretch the rectangle over the whole panel, so the offsets below are
  // distances from the panel's edges.
  ExtensionMethods::SetAnchorMin(rt, 0);
  ExtensionMethods::SetAnchorMax(rt, 1);
  ExtensionMethods::SetLeftRight(rt, 10, 20);
  ExtensionMethods::SetTopBottom(rt, 30, 5);
  EXPECT_FLOAT_EQ(rt->offsetMin().x, 10);
  // Left and bottom are stored as given, right and top with the sign turned, because offsetMax is
  // measured from the far corner. The size left is 400 - 10 - 20 = 370 by 200 - 30 - 5 = 165.
  EXPECT_FLOAT_EQ(rt->offsetMax().x, -20);
  EXPECT_FLOAT_EQ(rt->offsetMax().y, -30);
  EXPECT_FLOAT_EQ(rt->offsetMin().y, 5);
  EXPECT_FLOAT_EQ(rt->rect().w, 370);
  EXPECT_FLOAT_EQ(rt->rect().h, 165);

  RectLayout l;
  l.sizeDelta = {100, 50};
  l.anchoredPosition = {12, -8};
  RectTransform* box = RectTransform::Create("box", panel->gameObject(), l);
  // The anchored position refers to the pivot, so a new pivot alone would move the box. SetPivot
  // has to shift the position as well, and equal corners before and after show that it did.
  const Rect before = box->layout().RectInParent(panel->rect());
  ExtensionMethods::SetPivot(box, Vec2{0, 1});
  EXPECT_EQ(box->pivot(), (Vec2{0, 1}));
  const Rect after = box->layout().RectInParent(panel->rect());
  EXPECT_FLOAT_EQ(after.x, before.x);
  EXPECT_FLOAT_EQ(after.y, before.y);

  // The expected values are half the panel's size plus the given value: 400 / 2 + 10 = 210 and 200
  // / 2 - 10 = 90.
  EXPECT_FLOAT_EQ(ExtensionMethods::AnchoredToLocalPositionX(box, 10), 210);
  EXPECT_FLOAT_EQ(ExtensionMethods::AnchoredToLocalPositionY(box, -10), 90);
}

TEST_F(UiHelpersTest, CloneKeepsThePlacementOfThatMoment) {
  GameObject* obj = GameObject::Create("tile", panel->gameObject());
  obj->SetLocalPosition({3, 4, 1});
  obj->SetLocalScale(2);
  obj->SetLocalRotation(90);
  // The snapshot holds values, so moving the tile back to zero afterwards leaves 3 in it. The
  // parent is kept as a pointer to the same object.
  const TransformSnapshot t = ExtensionMethods::Clone(obj);
  obj->SetLocalPosition({0, 0, 0});
  EXPECT_EQ(t.localPosition.x, 3);
  EXPECT_EQ(t.localScale.x, 2);
  EXPECT_FLOAT_EQ(t.localRotation, 90);
  EXPECT_EQ(t.parent, panel->gameObject());
}

TEST_F(UiHelpersTest, PictureCopyIsOpaqueRgb) {
  // The bytes of the colour are red, green, blue and alpha. The half transparent 0x80 must become
  // 0xff while 0x11, 0x22 and 0x33 come through unscaled.
  const auto target = Texture::Solid(3, 2, 0x11223380, "frame");
  const auto copy = ExtensionMethods::toTexture2D(target.get());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->width(), 3);
  EXPECT_EQ(copy->height(), 2);
  Uint8 r, g, b, a;
  SDL_Surface* s = copy->surface();
  // SDL asks for the lock before pixels are read directly, as some surfaces have no valid pixel
  // pointer without it. SDL_GetRGBA also reports 0xff for a format that has no alpha channel.
  SDL_LockSurface(s);
  SDL_GetRGBA(*static_cast<Uint32*>(s->pixels), s->format, &r, &g, &b, &a);
  SDL_UnlockSurface(s);
  EXPECT_EQ(r, 0x11);
  EXPECT_EQ(g, 0x22);
  EXPECT_EQ(b, 0x33);
  EXPECT_EQ(a, 0xff);
  EXPECT_FALSE(ExtensionMethods::toTexture2D(nullptr));
}

}  // namespace
}  // namespace qv
