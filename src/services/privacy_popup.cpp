/*
 * Shows the privacy links and stores the player's acceptance. RegisterTemplate hands Build to the
 * template registry, and Get asks the popup manager for the popup under the same name. Build sends
 * the three buttons to ButtonTapAction, where the links open pages and leave the popup up, while
 * accepting saves the flag, sends it to the server and closes. Closing runs OnCloseAction before
 * the object is destroyed.
 */
#include "services/privacy_popup.h"

#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/ui_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "services/account_popup_view.h"
#include "state/game_helper.h"
#include "state/server_updates.h"

namespace qv {
namespace {

GameObject* Build(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(PrivacyPopup::kTemplateName, parent)->gameObject();
  auto* popup = root->AddComponent<PrivacyPopup>();
  AccountPopupView v = AccountPopupView::Build(PrivacyPopup::kTemplateName, parent, popup, "popup_privacy_title",
                                               "popup_privacy_body", 290, 480);
  // The two links stacked and wide, so long names (Russian, Vietnamese) stay on one line.
  const float bottom = -v.height / 2;
  // Heights are measured up from the lower edge: in a view 1000 high, bottom is -500 and the three
  // buttons get y -45, -200 and -360.
  popup->btnPrivacyPolicy =
      v.AddButton("btnPrivacyPolicy", "Images/UI/btn_secondary", 0, bottom + 455, 640, "generic_privacy_policy", 48);
  popup->btnTermsOfServices =
      v.AddButton("btnTermsOfServices", "Images/UI/btn_secondary", 0, bottom + 300, 640, "generic_terms_of_service", 48);
  popup->btnAccept = v.AddButton("btnAccept", "Images/UI/btn_primary", 0, bottom + 140, 460, "popup_privacy_accept", 62);
  for (Button* b : {popup->btnPrivacyPolicy, popup->btnTermsOfServices})
    if (GameObject* caption = b->gameObject()->Find("txtCaption"))
      if (auto* label = caption->GetComponent<Label>()) label->SetWrap(false);
  PrivacyPopup* p = popup;
  popup->btnPrivacyPolicy->AddListener([p] { p->ButtonTapAction(p->btnPrivacyPolicy); });
  popup->btnTermsOfServices->AddListener([p] { p->ButtonTapAction(p->btnTermsOfServices); });
  popup->AddOnceListener(popup->btnAccept, [p] { p->ButtonTapAction(p->btnAccept); });
  return root;
}

}  // namespace

void PrivacyPopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, Build); }

PrivacyPopup* PrivacyPopup::Get() { return AppPopupsManager::Ensure().GetPopup<PrivacyPopup>(kTemplateName); }

bool PrivacyPopup::IsAccepted() {
  // Either source is enough, so a player whose account already carried the acceptance is not held
  // up by an unset local flag.
  return GameHelper::PrivacyPolicyAccepted() == 1 || GameHelper::IsPrivacyPolicyAccepted();
}

int PrivacyPopup::popupId() const { return AppPopupsManager::PopupIdPrivacy; }

void PrivacyPopup::ShowPopup(std::function<void()> completion) {
  GameHelper::PlaySound("popup_appear");
  // The popup may be gone by the time the base class calls back. The weak reference then skips
  // OnPopupShow, but the caller's completion still runs.
  WeakRef<PrivacyPopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    if (PrivacyPopup* p = self.get()) p->OnPopupShow();
    if (completion) completion();
  });
}

void PrivacyPopup::OnPopupShow() { RecordShowing(); }

void PrivacyPopup::ButtonTapAction(Button* btn) {
  if (btn == btnTermsOfServices) {
    GameHelper::PlaySound("btn_tap");
    ShowTermsOfServicePage();
  } else if (btn == btnPrivacyPolicy) {
    GameHelper::PlaySound("btn_tap");
    ShowPrivacyPolicyPage();
  } else if (btn == btnAccept) {
    GameHelper::PlaySound("btn_tap_close");
    // The local flag is set before the update is sent, so acceptance on this device does not wait
    // for a server answer.
    GameHelper::SetPrivacyPolicyAccepted(1);
    ServerUpdates::Send("is_privacy_policy_accepted", "1");
    ClosePopup(nullptr);
  }
}

void PrivacyPopup::ClosePopup(std::function<void()> completion) {
  WeakRef<PrivacyPopup> self(this);
  // OnPopupClose runs before the completion and has already asked for the object's destruction, so
  // the completion must not count on the popup.
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    if (PrivacyPopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

void PrivacyPopup::OnPopupClose() {
  ForgetShowing();
  // The action is taken out and the member emptied before the call, so a second close cannot run
  // it again. A moved-from function has no guaranteed state, hence the explicit null.
  std::function<void()> action = std::move(OnCloseAction);
  OnCloseAction = nullptr;
  if (action) action();
  gameObject()->SetActive(false);
  GameObject::Destroy(gameObject());
}

}  // namespace qv
