/*
 * Assembles the shared parts of the board's popups from UiSkin pieces. Texts are created empty and
 * filled by binding them to a localisation key; an empty key leaves the label blank for the
 * caller. Buttons made here swap the built-in press effect for ButtonTapEffect. The video caption
 * helpers work on a finished button and find its label by the name KeyButton gives it.
 */
#include "board/board_popup_skin.h"

#include "frame/popups/app_popup.h"
#include "frame/widgets/button_tap_effect.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/ui_skin.h"
#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"

namespace qv::BoardPopupSkin {

GameObject* Panel(AppPopup& popup, GameObject* root, Vec2 size, float y) {
  Image* panel = UiSkin::Picture("goPopupView", root, "Images/UI/panel", {0, y}, size);
  popup.goPopupView = panel->gameObject();
  popup.allowPopupScaling = true;
  return panel->gameObject();
}

Label* Ribbon(GameObject* panel, std::string_view picture, float panelHeight, const std::string& key) {
  // Positions count from the panel's centre, so half the height is the top edge; the ribbon's
  // middle sits 10 below it.
  Image* ribbon = UiSkin::Picture("goTitle", panel, picture, {0, panelHeight / 2 - 10}, {820, 170});
  Label* title = UiSkin::Text("txtTitle", ribbon->gameObject(), "", {0, 12}, {600, 100}, 66, UiSkin::kTextLight);
  if (!key.empty()) LocalizedText::Bind(*title->gameObject(), key);
  return title;
}

Button* KeyButton(const std::string& name, GameObject* parent, std::string_view picture, Vec2 pos, Vec2 size,
                  const std::string& key, float fontSize) {
  // The built-in caption stays empty; the visible text is the separate child "txtCaption", a name
  // PlaceVideoCaption relies on.
  Button* b = UiSkin::CaptionButton(name, parent, picture, pos, size, "", fontSize);
  Label* caption = UiSkin::Text("txtCaption", b->gameObject(), "", {0, 6}, {size.x - 70, size.y - 50}, fontSize,
                                UiSkin::kTextLight);
  if (!key.empty()) LocalizedText::Bind(*caption->gameObject(), key);
  b->pressEffect = false;  // the tap effect does the press
  b->gameObject()->AddComponent<ButtonTapEffect>();
  return b;
}

Vec2 VideoButtonRoom(const Button* button) {
  const Image* img = button->gameObject()->GetComponent<Image>();
  const RectTransform* rt = button->gameObject()->GetComponent<RectTransform>();
  const float width = rt ? rt->sizeDelta().x : 0;
  // Borders are measured in picture pixels and divided by this multiplier to get layout units; a
  // missing image or a non-positive value falls back to 1, which avoids dividing by zero.
  const float mul = img && img->pixelsPerUnitMultiplier > 0 ? img->pixelsPerUnitMultiplier : 1;
  // The left border holds the icon; the right one keeps 36 picture pixels of rim and shadow.
  const float left = -width / 2 + (img ? img->border.left : 0) / mul, right = width / 2 - 36 / mul;
  // For a width of 400, a left border of 120 and a multiplier of 1, left is -80 and right is 164:
  // the room is centred at x = 42 and 244 wide.
  return {(left + right) / 2, right - left};
}

void PlaceVideoCaption(Button* button, float y, float height) {
  GameObject* cap = button->gameObject()->Find("txtCaption");
  RectTransform* rt = cap ? cap->GetComponent<RectTransform>() : nullptr;
  // A button without a "txtCaption" child is left as it is.
  if (!rt) return;
  const Vec2 room = VideoButtonRoom(button);
  rt->SetAnchoredPosition({room.x, y});
  // room.y is a width here, not a height; the caption stays 10 units narrower than the room.
  rt->SetSizeDelta({room.y - 10, height});
}

Button* IconButton(const std::string& name, GameObject* parent, std::string_view picture, Vec2 pos, float size) {
  Button* b = UiSkin::CaptionButton(name, parent, picture, pos, {size, size}, "");
  // Keeps the picture's proportions inside the square button.
  if (auto* img = b->gameObject()->GetComponent<Image>()) img->preserveAspect = true;
  b->pressEffect = false;  // the tap effect does the press
  b->gameObject()->AddComponent<ButtonTapEffect>();
  return b;
}

Label* KeyText(const std::string& name, GameObject* parent, const std::string& key, Vec2 pos, Vec2 size, float fontSize,
               bool light) {
  Label* l = UiSkin::Text(name, parent, "", pos, size, fontSize, light ? UiSkin::kTextLight : UiSkin::kTextDark);
  if (!key.empty()) LocalizedText::Bind(*l->gameObject(), key);
  return l;
}

}  // namespace qv::BoardPopupSkin
