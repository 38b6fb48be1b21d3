/*
 * Lays out an account popup on the popup's existing game object and returns handles to its parts.
 * Build computes the panel's height from the room its caller asks for, then places a ribbon title
 * and a wrapped body, both bound to localisation keys. The button methods use the panel and height
 * stored by Build, so they come after it.
 */
#include "services/account_popup_view.h"

#include "frame/popups/app_popup.h"
#include "frame/widgets/button_tap_effect.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/ui_skin.h"
#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"

namespace qv {
namespace {
constexpr float kTitleRoom = 150;
constexpr float kBottomMargin = 70;
constexpr float kTextWidth = 760;
constexpr float kBodyFont = 50;
}  // namespace

AccountPopupView AccountPopupView::Build(const std::string& name, GameObject* parent, AppPopup* popup,
                                         const char* titleKey, const char* bodyKey, float bodyHeight,
                                         float buttonsHeight) {
  AccountPopupView v;
  v.root = popup->gameObject();
  (void)name;
  (void)parent;
  popup->allowPopupScaling = true;
  // A body of 400 and buttons of 200 give 150 + 400 + 200 + 70 = 820.
  v.height = kTitleRoom + bodyHeight + buttonsHeight + kBottomMargin;
  v.panel = UiSkin::Picture("goPopupView", v.root, "Images/UI/panel", {0, 0}, {kWidth, v.height})->gameObject();
  popup->goPopupView = v.panel;

  GameObject* ribbon = UiSkin::Picture("goTitle", v.panel, "Images/UI/ribbon_blue", {0, v.height / 2 - 8}, {780, 150},
                                       Color{0.2f, 0.45f, 0.85f, 1})
                           ->gameObject();
  v.txtTitle = UiSkin::Text("txtTitle", ribbon, "", {0, 8}, {600, 96}, 60, UiSkin::kTextLight);
  LocalizedText::Bind(*v.txtTitle->gameObject(), titleKey);

  // Positions are measured from the panel's centre. In that example the body is centred at 410 -
  // 150 - 200 = 60, spanning 260 down to -140, with the buttons' room below.
  const float bodyY = v.height / 2 - kTitleRoom - bodyHeight / 2;
  v.txtBody = UiSkin::Text("txtBody", v.panel, "", {0, bodyY}, {kTextWidth, bodyHeight}, kBodyFont);
  v.txtBody->SetWrap(true);
  LocalizedText::Bind(*v.txtBody->gameObject(), bodyKey);
  return v;
}

Button* AccountPopupView::AddButton(const std::string& name, const char* picture, float x, float y, float width,
                                    const char* captionKey, float fontSize) const {
  Button* b = UiSkin::CaptionButton(name, panel, picture, {x, y}, {width, 150}, " ", fontSize);
  // The caption starts as a blank and gets its text through the key.
  if (GameObject* caption = b->gameObject()->Find("txtCaption")) LocalizedText::Bind(*caption, captionKey);
  b->gameObject()->AddComponent<ButtonTapEffect>();
  return b;
}

Button* AccountPopupView::AddCloseButton() const {
  Button* b = UiSkin::CaptionButton("btnClose", panel, "Images/UI/btn_close", {kWidth / 2 - 40, height / 2 - 40},
                                    {132, 132}, "");
  b->gameObject()->AddComponent<ButtonTapEffect>();
  return b;
}

}  // namespace qv
