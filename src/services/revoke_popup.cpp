/*
 * Asks the player to confirm an account removal and leaves the removal itself to the opener. Build
 * sends both buttons to ButtonTapAction: cancel just closes, while the confirm button closes first
 * and then runs RevokeButtonTapAction. The opener must therefore set that action before the button
 * is tapped; with none set, confirming only closes the popup.
 */
#include "services/revoke_popup.h"

#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/ui_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "services/account_popup_view.h"
#include "state/game_helper.h"

namespace qv {
namespace {

GameObject* Build(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(RevokePopup::kTemplateName, parent)->gameObject();
  auto* popup = root->AddComponent<RevokePopup>();
  AccountPopupView v = AccountPopupView::Build(RevokePopup::kTemplateName, parent, popup, "popup_revoke_title",
                                               "popup_revoke_body", 300, 200);
  // Both buttons sit 150 above the lower edge. Their positions are 400 apart and each is 360 wide,
  // which leaves a gap of 40 between them.
  const float y = -v.height / 2 + 150;
  popup->btnCancel = v.AddButton("btnCancel", "Images/UI/btn_secondary", -200, y, 360, "generic_btn_cancel");
  popup->btnRevoke = v.AddButton("btnRevoke", "Images/UI/btn_red", 200, y, 360, "popup_revoke_confirm");
  RevokePopup* p = popup;
  popup->AddOnceListener(popup->btnCancel, [p] { p->ButtonTapAction(p->btnCancel); });
  popup->AddOnceListener(popup->btnRevoke, [p] { p->ButtonTapAction(p->btnRevoke); });
  return root;
}

}  // namespace

void RevokePopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, Build); }

RevokePopup* RevokePopup::Get() { return AppPopupsManager::Ensure().GetPopup<RevokePopup>(kTemplateName); }

int RevokePopup::popupId() const { return AppPopupsManager::PopupIdRevoke; }

void RevokePopup::ShowPopup(std::function<void()> completion) {
  GameHelper::PlaySound("popup_appear");
  // A weak reference, since the popup can be destroyed before the base class reports it shown; the
  // completion is called either way.
  WeakRef<RevokePopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    if (RevokePopup* p = self.get()) p->OnPopupShow();
    if (completion) completion();
  });
}

void RevokePopup::OnPopupShow() { RecordShowing(); }

void RevokePopup::ButtonTapAction(Button* btn) {
  if (btn == btnCancel) {
    GameHelper::PlaySound("btn_tap_close");
    ClosePopup(nullptr);
  } else if (btn == btnRevoke) {
    GameHelper::PlaySound("btn_tap");
    // The action is copied out because OnPopupClose finishes with HideAndDestroy before the
    // completion runs, when the member may no longer be read.
    std::function<void()> action = RevokeButtonTapAction;
    ClosePopup([action] {
      if (action) action();
    });
  }
}

void RevokePopup::ClosePopup(std::function<void()> completion) {
  WeakRef<RevokePopup> self(this);
  // OnPopupClose comes first and the completion second, which is what lets the removal start only
  // after the popup has finished closing.
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    if (RevokePopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

void RevokePopup::OnPopupClose() {
  FinishClose(CloseEnd::HideAndDestroy);
}

}  // namespace qv
