/*
 * Asks for a name on a sheet and hands it, or nothing on a cancel, to the callback given to Open.
 * Buttons and keyboard lead to the same methods: TypeText and Backspace edit the name and have
 * Refresh show it, while SignIn and Cancel end in Finish. Finish and OnDestroy both test and set
 * _done, so the callback runs once however the sheet ends. A weak global reference keeps a second
 * sheet from opening beside the first.
 */
#include "services/social/desktop_sign_in_sheet.h"

#include "frame/fit/canvas_scaling.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/ui_skin.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"
#include "platform/core/log.h"
#include "platform/input/text_input.h"
#include "platform/text/utf8.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "state/game_helper.h"

namespace qv {
namespace {

constexpr int kSheetOrder = 1000;  // above the popup layer and the loader
// Does not keep the sheet alive and reads as null once it is destroyed, so closing needs no step
// to reset it.
WeakRef<DesktopSignInSheet> g_current;

// Counts code points; false for text that is not UTF-8.
bool CountChars(const std::string& s, size_t& count) {
  count = 0;
  size_t i = 0;
  while (i < s.size()) {
    const size_t before = i;
    const char32_t cp = utf8::Next(s, i);
    // A real U+FFFD in the text takes three bytes (EF BF BD). Getting it after a step of one byte
    // therefore means a broken byte, such as a lone C3.
    if (cp == 0xFFFD && i == before + 1 && static_cast<unsigned char>(s[before]) >= 0x80) return false;
    ++count;
  }
  return true;
}

}  // namespace

DesktopSignInSheet* DesktopSignInSheet::Current() { return g_current.get(); }
bool DesktopSignInSheet::IsOpen() { return g_current.get() != nullptr; }

// On false the callback is dropped without being called, so the caller has to deal with that case
// itself.
bool DesktopSignInSheet::Open(Answer answer) {
  if (IsOpen()) return false;
  Canvas* canvas = Canvas::CreateRoot(kObjectName, nullptr, 0, kSheetOrder);
  canvas->sortingLayerName = "Popup";
  GameObject* root = canvas->gameObject();
  root->AddComponent<CanvasScaling>()->followScreen = true;
  root->GetComponent<CanvasScaling>()->Apply();
  auto* sheet = root->AddComponent<DesktopSignInSheet>();
  sheet->_answer = std::move(answer);
  g_current = WeakRef<DesktopSignInSheet>(sheet);

  UiSkin::Stretched("imgBackdrop", root)->gameObject()->AddComponent<Image>()->color = UiSkin::kBackdrop;
  GameObject* panel = UiSkin::Picture("goPopupView", root, "Images/UI/panel", {0, 0}, {920, 1000})->gameObject();
  GameObject* ribbon =
      UiSkin::Picture("goTitle", panel, "Images/UI/ribbon_blue", {0, 430}, {780, 150}, Color{0.2f, 0.45f, 0.85f, 1})
          ->gameObject();
  LocalizedText::Bind(*UiSkin::Text("txtTitle", ribbon, "", {0, 8}, {560, 96}, 62, UiSkin::kTextLight)->gameObject(),
                      "popup_desktop_signin_title");

  Label* note = UiSkin::Text("txtNote", panel, "", {0, 250}, {760, 170}, 40, Color{0.55f, 0.25f, 0.1f, 1});
  note->SetWrap(true);
  LocalizedText::Bind(*note->gameObject(), "popup_desktop_signin_note");

  LocalizedText::Bind(*UiSkin::Text("txtNameCaption", panel, "", {0, 100}, {760, 80}, 46, UiSkin::kTextDark,
                                    TextAnchor::MiddleLeft)
                           ->gameObject(),
                      "popup_desktop_signin_name");
  GameObject* field =
      UiSkin::Picture("inputName", panel, "Images/UI/panel_inner", {0, -20}, {760, 130}, Color{1, 1, 1, 1})
          ->gameObject();
  sheet->txtName = UiSkin::Text("txtName", field, "", {0, 0}, {700, 100}, 54, UiSkin::kTextDark, TextAnchor::MiddleLeft);

  // The button's own caption stays empty because the label added next carries the text and is
  // bound to its language key.
  sheet->btnSignIn = UiSkin::CaptionButton("btnSignIn", panel, "Images/UI/btn_primary", {0, -200}, {520, 150}, "");
  LocalizedText::Bind(*UiSkin::Text("txtCaption", sheet->btnSignIn->gameObject(), "", {0, 8}, {440, 96}, 58,
                                    UiSkin::kTextLight)
                           ->gameObject(),
                      "popup_desktop_signin_btn");
  sheet->btnCancel = UiSkin::CaptionButton("btnCancel", panel, "Images/UI/btn_secondary", {0, -370}, {520, 150}, "");
  LocalizedText::Bind(*UiSkin::Text("txtCaption", sheet->btnCancel->gameObject(), "", {0, 8}, {440, 96}, 58,
                                    UiSkin::kTextLight)
                           ->gameObject(),
                      "generic_btn_cancel");

  // The listeners hold a weak reference, so a tap or key that arrives after the sheet is gone does
  // nothing.
  WeakRef<DesktopSignInSheet> self(sheet);
  sheet->btnSignIn->AddListener([self] {
    if (DesktopSignInSheet* s = self.get()) s->SignIn();
  });
  sheet->btnCancel->AddListener([self] {
    if (DesktopSignInSheet* s = self.get()) s->Cancel();
  });
  // The token must be given back when the sheet ends; Finish and OnDestroy each do so on their own
  // path.
  sheet->_focusToken = TextInput::Focus([self](const TextInputEvent& e) {
    DesktopSignInSheet* s = self.get();
    if (!s) return;
    switch (e.kind) {
      case TextInputEvent::Kind::Text: s->TypeText(e.text); break;
      case TextInputEvent::Kind::Backspace: s->Backspace(); break;
      case TextInputEvent::Kind::Enter: s->SignIn(); break;
      case TextInputEvent::Kind::Escape: s->Cancel(); break;
    }
  });
  // Shows the empty field with its cursor and disables the sign-in button until there is a name.
  sheet->Refresh();
  GameHelper::PlaySound("popup_appear");
  log::Info("DesktopSignInSheet:Open => asking for a name (desktop stand-in for the social login)");
  return true;
}

// Takes one or many characters at once. A chunk with broken UTF-8 is refused whole, otherwise
// unwanted characters are dropped one by one. The limit counts code points, not bytes, so "é" uses
// one place although it takes two bytes.
void DesktopSignInSheet::TypeText(const std::string& utf8) {
  if (_done) return;
  size_t have = 0, add = 0;
  if (!CountChars(utf8, add)) return;  // not UTF-8: ignored
  CountChars(_name, have);
  size_t i = 0;
  while (i < utf8.size() && have < kMaxNameChars) {
    const size_t start = i;
    const char32_t cp = utf8::Next(utf8, i);
    // Printable text only; no mark-up signs, since names are shown in rich-text labels.
    if (cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp < 0xa0) || cp == '<' || cp == '>') continue;
    // No space at the start and no two in a row: typing "  Ann   Lee" gives "Ann Lee". One space
    // at the end is allowed, as more text may follow.
    if (cp == ' ' && (_name.empty() || _name.back() == ' ')) continue;
    _name.append(utf8, start, i - start);
    // Only characters that were kept use up the limit; dropped ones cost nothing.
    ++have;
  }
  Refresh();
}

void DesktopSignInSheet::Backspace() {
  if (_done || _name.empty()) return;
  // Steps back over UTF-8 continuation bytes to remove a whole character: for "é" (C3 A9) the cut
  // moves from A9 to C3 and both bytes go. Cutting one byte would leave broken text.
  size_t cut = _name.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(_name[cut]) & 0xC0) == 0x80) --cut;
  _name.erase(cut);
  Refresh();
}

void DesktopSignInSheet::Refresh() {
  // The bar is a drawn cursor only; it never becomes part of _name.
  if (txtName) txtName->SetText(_name + "|");
  if (btnSignIn) btnSignIn->SetInteractable(!_name.empty() && _name.find_first_not_of(' ') != std::string::npos);
}

// Removes the trailing space that TypeText lets through, so "Ann " is handed on as "Ann".
void DesktopSignInSheet::SignIn() {
  std::string n = _name;
  while (!n.empty() && n.back() == ' ') n.pop_back();
  // Enter gets here even while the button is disabled, so a blank name is tested again; the sheet
  // stays open.
  if (n.empty()) return;
  GameHelper::PlaySound("btn_tap");
  Finish(n);
}

void DesktopSignInSheet::Cancel() {
  GameHelper::PlaySound("btn_tap_close");
  Finish(std::nullopt);
}

void DesktopSignInSheet::Finish(std::optional<std::string> name) {
  if (_done) return;
  // Set before Destroy, so that OnDestroy does not report a cancel on top of this answer.
  _done = true;
  TextInput::Release(_focusToken);
  // Taken into a local because the sheet may no longer exist when the callback runs. The member is
  // then set to null, as a moved-from std::function has no defined content.
  Answer answer = std::move(_answer);
  _answer = nullptr;
  GameObject::Destroy(gameObject());
  if (answer) answer(std::move(name));
}

void DesktopSignInSheet::OnDestroy() {
  // Gone with its scene before an answer: that is a cancel, so the login never hangs.
  if (!_done) {
    _done = true;
    // Finish did not run on this path, so the keyboard focus is released here.
    TextInput::Release(_focusToken);
    if (Answer answer = std::move(_answer)) answer(std::nullopt);
  }
}

}  // namespace qv
