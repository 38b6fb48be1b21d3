/*
 * Builds the alert's widgets in code and shows them with given texts or localization keys. Every
 * variant goes through ShowTexts, which resets what the last showing left, fills the labels, lays
 * the panel out and only then starts the base animation. When that ends, OnPopupShow either starts
 * the timer for closing or reveals one button. The timer and both buttons lead to ClosePopup,
 * after which the alert destroys itself.
 */
#include "frame/widgets/alert_popup.h"

#include <algorithm>

#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/ui_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "state/game_helper.h"

namespace qv {
namespace {

constexpr float kPanelWidth = 900;
constexpr float kTextWidth = 760;
constexpr float kBodyFont = 52;
constexpr float kFooterFont = 40;

// Most positions and the panel's height are placeholders, because Layout sets them from the texts
// at each showing. The fields wired here are the ones the other methods test for null before use.
GameObject* BuildAlert(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(AlertPopup::kTemplateName, parent)->gameObject();
  auto* alert = root->AddComponent<AlertPopup>();
  // The panel grows with its text, so it has to be fitted to the height of its parent.
  alert->allowPopupScaling = true;

  Image* panel = UiSkin::Picture("goPopupView", root, "Images/UI/panel", {0, 0}, {kPanelWidth, 700});
  GameObject* view = panel->gameObject();
  alert->goPopupView = view;

  Image* ribbon = UiSkin::Picture("goTitle", view, "Images/UI/ribbon_blue", {0, 0}, {780, 150},
                                  Color{0.2f, 0.45f, 0.85f, 1});
  alert->goTitle = ribbon->gameObject();
  alert->txtTitle = UiSkin::Text("txtTitle", alert->goTitle, "", {0, 8}, {560, 96}, 62, UiSkin::kTextLight);

  alert->goBody = UiSkin::Rect("goBody", view, {0, 0}, {kTextWidth, 200})->gameObject();
  alert->txtBody = UiSkin::Text("txtBody", alert->goBody, "", {0, 0}, {kTextWidth, 200}, kBodyFont);
  alert->txtBody->SetWrap(true);

  alert->goFooter = UiSkin::Rect("goFooter", view, {0, 0}, {kTextWidth, 80})->gameObject();
  alert->txtFooterPlain = UiSkin::Text("txtFooterPlain", alert->goFooter, "", {0, 0}, {kTextWidth, 80}, kFooterFont,
                                       Color{0.45f, 0.32f, 0.18f, 1});
  alert->txtFooterPlain->SetWrap(true);

  alert->btnOk = UiSkin::CaptionButton("btnOk", view, "Images/UI/btn_primary", {0, 0}, {420, 156}, "");
  GameObject* caption =
      UiSkin::Text("txtCaption", alert->btnOk->gameObject(), "", {0, 8}, {330, 96}, 62, UiSkin::kTextLight)
          ->gameObject();
  LocalizedText::Bind(*caption, "generic_btn_ok");
  alert->btnClose = UiSkin::CaptionButton("btnClose", view, "Images/UI/btn_close", {0, 0}, {132, 132}, "");
  // Both buttons start hidden; OnPopupShow reveals the one that is needed.
  alert->btnOk->gameObject()->SetActive(false);
  alert->btnClose->gameObject()->SetActive(false);
  return root;
}

}  // namespace

AlertPopup* AlertPopup::Get() { return AppPopupsManager::Ensure().PopupAlert(); }

void AlertPopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, BuildAlert); }

int AlertPopup::popupId() const { return AppPopupsManager::PopupIdAlert; }

// Variants

void AlertPopup::Show(const std::string& title, const std::string& body, std::function<void()> completion) {
  _isAutoClose = true;
  _showCloseBtn = false;
  ShowTexts(title, body, "", std::move(completion));
}

void AlertPopup::ShowWithCloseButton(const std::string& title, const std::string& body,
                                     std::function<void()> completion) {
  _showCloseBtn = true;
  ShowTexts(title, body, "", std::move(completion));
}

void AlertPopup::ShowWithOkButton(const std::string& title, const std::string& body,
                                  std::function<void()> completion) {
  _isAutoClose = false;
  _showCloseBtn = false;
  ShowTexts(title, body, "", std::move(completion));
}

void AlertPopup::ShowWithFooter(const std::string& title, const std::string& body, const std::string& footer,
                                FooterType fType, std::function<void()> completion) {
  if (_footerTexts.empty()) _footerTexts[FooterType::Plain] = txtFooterPlain;
  // All the footer labels go off first, so a label of another kind used earlier does not stay
  // visible.
  for (auto& [kind, label] : _footerTexts)
    if (label) label->gameObject()->SetActive(false);
  const auto it = _footerTexts.find(fType);
  Label* target = it != _footerTexts.end() ? it->second : nullptr;
  if (target) {
    target->SetText(footer);
    target->gameObject()->SetActive(true);
  }
  _footerValue = footer;
  // With no label for this kind an empty footer is passed on, which hides the section and keeps
  // Layout from reserving room for it.
  ShowTexts(title, body, target ? footer : std::string(), std::move(completion));
}

void AlertPopup::ShowNamed(const std::string& prefix, std::function<void()> completion) {
  // An OK-button alert, also when this alert was last an automatic one.
  _showCloseBtn = false;
  _isAutoClose = false;
  // The prefix "popup_alert_no_internet" becomes the keys "popup_alert_no_internet_title" and
  // "popup_alert_no_internet_body".
  ShowTexts("", "", "", std::move(completion), prefix + "_title", prefix + "_body");
}

void AlertPopup::ShowFbLoginErrorAlert(std::function<void()> c) { ShowNamed("popup_alert_fb_login_error", std::move(c)); }
void AlertPopup::ShowNoInternetAlert(std::function<void()> c) { ShowNamed("popup_alert_no_internet", std::move(c)); }
void AlertPopup::ShowRevokeSuccessfulAlert(std::function<void()> c) {
  ShowNamed("popup_alert_revoke_successful", std::move(c));
}
void AlertPopup::ShowRevokeFailAlert(std::function<void()> c) { ShowNamed("popup_alert_revoke_fail", std::move(c)); }

// Showing

void AlertPopup::ShowTexts(const std::string& title, const std::string& body, const std::string& footer,
                           std::function<void()> completion, const std::string& titleKey, const std::string& bodyKey) {
  // The same alert can be shown again before it is destroyed, and a repeated AddOnceListener would
  // stack listeners. The bare this is fine inside, since that method checks that the popup still
  // lives before it runs the action.
  if (!wired_) {
    // Either button closes, once per showing.
    wired_ = true;
    AddOnceListener(btnOk, [this] { OnButton(); });
    AddOnceListener(btnClose, [this] { OnButton(); });
  }
  // A timer left from the previous showing would close this one too early.
  if (autoClose_) StopRoutine(autoClose_);
  autoClose_ = 0;
  for (Label* l : {txtTitle, txtBody}) {
    if (!l) continue;
    // A label bound to a key by an earlier showing is released before it gets its new text or key.
    LocalizedText::Detach(*l->gameObject());
    l->SetText("");
  }
  // The buttons stay hidden while the panel grows, so the alert cannot be tapped away before it is
  // recorded as showing.
  if (btnClose) btnClose->gameObject()->SetActive(false);
  if (btnOk) btnOk->gameObject()->SetActive(false);

  if (txtTitle) {
    if (!titleKey.empty()) LocalizedText::Bind(*txtTitle->gameObject(), titleKey);
    else if (!title.empty()) txtTitle->SetText(title);
  }
  if (txtBody) {
    if (!bodyKey.empty()) LocalizedText::Bind(*txtBody->gameObject(), bodyKey);
    else if (!body.empty()) txtBody->SetText(body);
  }
  // Sections without text are switched off before Layout, which reads these active flags to decide
  // what takes up room.
  if (goTitle) goTitle->SetActive(txtTitle && !txtTitle->text().empty());
  if (goBody) goBody->SetActive(txtBody && !txtBody->text().empty());
  if (goFooter) goFooter->SetActive(!footer.empty());
  // Has to come before ShowPopup: it sets the height and clears the stored fit, and ShowPopup then
  // computes the scale from the new height.
  Layout();

  GameHelper::PlaySound("popup_appear");
  WeakRef<AlertPopup> self(this);
  ShowPopup([self, completion = std::move(completion)] {
    AlertPopup* a = self.get();
    if (!a) return;
    // The alert is recorded and its button revealed before the caller's completion runs.
    a->OnPopupShow();
    if (completion) completion();
  });
}

void AlertPopup::OnPopupShow() {
  RecordShowing();
  if (closesByItself()) {
    WeakRef<AlertPopup> self(this);
    autoClose_ = CallAfterWait([self] {
      if (AlertPopup* a = self.get()) {
        // Cleared first, so that ClosePopup does not try to stop the routine it is being called
        // from.
        a->autoClose_ = 0;
        a->ClosePopup(nullptr);
      }
    }, kAutoCloseSeconds);
    return;
  }
  Button* b = _showCloseBtn ? btnClose : btnOk;
  if (b) b->gameObject()->SetActive(true);
}

void AlertPopup::OnButton() {
  GameHelper::PlaySound("btn_tap_close");
  ClosePopup(nullptr);
}

void AlertPopup::ClosePopup(std::function<void()> completion) {
  // A close by any other way cancels the pending automatic one.
  if (autoClose_) StopRoutine(autoClose_);
  autoClose_ = 0;
  WeakRef<AlertPopup> self(this);
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    // The alert's own end comes first, so OnCloseAction runs before the caller's completion.
    if (AlertPopup* a = self.get()) a->OnPopupClose();
    if (completion) completion();
  });
}

void AlertPopup::OnPopupClose() {
  FinishClose(CloseEnd::HideAndDestroy);
}

// Layout: the panel grows with its texts; sections stack from the top.

void AlertPopup::Layout() {
  if (!goPopupView) return;
  const bool hasTitle = goTitle && goTitle->activeSelf();
  const bool hasBody = goBody && goBody->activeSelf();
  const bool hasFooter = goFooter && goFooter->activeSelf();
  const bool okButton = !closesByItself() && !_showCloseBtn;

  float bodyH = 0, footerH = 0;
  if (hasBody) {
    // Auto size is off while measuring, to get the height at the full font of 52. It is switched
    // on again afterwards, so a text too long for the 620 limit can shrink, down to 31.2. A
    // preferred height of 300 gives 310, and one of 700 is held at 620.
    txtBody->SetAutoSize(false, kBodyFont * 0.6f, kBodyFont);
    bodyH = std::clamp(txtBody->PreferredHeight(kTextWidth) + 10, 110.f, 620.f);
    txtBody->SetAutoSize(true, kBodyFont * 0.6f, kBodyFont);
  }
  if (hasFooter) {
    // Measured like the body, at font 40 with a floor of 24, and kept between 60 and 260.
    txtFooterPlain->SetAutoSize(false, kFooterFont * 0.6f, kFooterFont);
    footerH = std::clamp(txtFooterPlain->PreferredHeight(kTextWidth) + 6, 60.f, 260.f);
    txtFooterPlain->SetAutoSize(true, kFooterFont * 0.6f, kFooterFont);
  }
  // The room at the top clears the ribbon, which is 150 tall and centred 8 below the panel's edge,
  // so it reaches 83 down. The larger bottom room is for the OK button.
  const float top = hasTitle ? 130.f : 90.f;
  const float bottom = okButton ? 230.f : 90.f;
  const float gap = hasFooter && hasBody ? 30.f : 0.f;
  // A title alone makes a slim banner; anything more gets a proper panel.
  const float minHeight = hasBody || hasFooter || okButton ? 380.f : 250.f;
  // A title, a body of 310 and an OK button give 130 + 310 + 230 = 670. A title alone adds up to
  // 220 and is raised to 250.
  const float height = std::max(minHeight, top + bodyH + gap + footerH + bottom);

  auto* panelRt = goPopupView->GetComponent<RectTransform>();
  panelRt->SetSizeDelta({kPanelWidth, height});
  isScaleValueCalculated = false;  // the fitting depends on the height

  // Positions count from the panel's centre, upwards positive; y is the top edge of the next
  // section and moves down as sections are placed.
  float y = height / 2 - top;
  if (hasTitle) goTitle->GetComponent<RectTransform>()->SetAnchoredPosition({0, height / 2 - 8});
  // With little text the content sits in the middle of the space between title and buttons.
  const float content = bodyH + gap + footerH;
  const float room = height - top - bottom;
  // This shifts the content only when the minimum height won. A title with a body of 110 and no OK
  // button needs 330 but gets 380, so the room is 160 and y drops by 25, from 60 to 35; the body
  // is then centred at -20.
  y -= (room - content) / 2;
  if (hasBody) {
    auto* rt = goBody->GetComponent<RectTransform>();
    rt->SetSizeDelta({kTextWidth, bodyH});
    rt->SetAnchoredPosition({0, y - bodyH / 2});
    // The label has a size of its own, so it must follow its section or the text would still wrap
    // and shrink within the old box.
    txtBody->gameObject()->GetComponent<RectTransform>()->SetSizeDelta({kTextWidth, bodyH});
    y -= bodyH + gap;
  }
  if (hasFooter) {
    auto* rt = goFooter->GetComponent<RectTransform>();
    rt->SetSizeDelta({kTextWidth, footerH});
    rt->SetAnchoredPosition({0, y - footerH / 2});
    txtFooterPlain->gameObject()->GetComponent<RectTransform>()->SetSizeDelta({kTextWidth, footerH});
  }
  // The button's centre is 130 above the lower edge. At 156 tall it reaches up to 208, within the
  // 230 kept free for it.
  if (btnOk) btnOk->gameObject()->GetComponent<RectTransform>()->SetAnchoredPosition({0, -height / 2 + 130});
  if (btnClose)
    btnClose->gameObject()->GetComponent<RectTransform>()->SetAnchoredPosition({kPanelWidth / 2 - 40, height / 2 - 40});
}

}  // namespace qv
