/*
 * Builds and runs the popup that sends the player to the store page. The registered template
 * creates the object and wires its buttons; each showing first matches the close button to the
 * current configuration. Update opens the page and leaves the popup up, while close runs the
 * stored action and then destroys the object after the base class has finished closing it.
 */
#include "services/app_update_popup.h"

#include "frame/popups/app_popups_manager.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/device/url_opener.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "services/account_popup_view.h"
#include "state/app_const.h"
#include "state/game_helper.h"
#include "frame/widgets/ui_skin.h"

namespace qv {
namespace {

// The component is added before the view is built, because the view builder needs it.
GameObject* Build(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(AppUpdatePopup::kTemplateName, parent)->gameObject();
  auto* popup = root->AddComponent<AppUpdatePopup>();
  AccountPopupView v = AccountPopupView::Build(AppUpdatePopup::kTemplateName, parent, popup, "popup_app_update_title",
                                               "popup_app_update_body", 260, 200);
  // The vertical position is 150 above -height / 2: a view 800 high gives -400 + 150 = -250.
  popup->btnUpdate = v.AddButton("btnUpdate", "Images/UI/btn_primary", 0, -v.height / 2 + 150, 460,
                                 "popup_app_update_btn", 62);
  popup->btnClose = v.AddCloseButton();
  AppUpdatePopup* p = popup;
  popup->btnUpdate->AddListener([p] { p->ButtonTapAction(p->btnUpdate); });
  // Registered as a once listener, unlike the update button, which must keep answering because the
  // popup stays open.
  popup->AddOnceListener(popup->btnClose, [p] { p->ButtonTapAction(p->btnClose); });
  return root;
}

}  // namespace

void AppUpdatePopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, Build); }

AppUpdatePopup* AppUpdatePopup::Get() { return AppPopupsManager::Ensure().GetPopup<AppUpdatePopup>(kTemplateName); }

int AppUpdatePopup::popupId() const { return AppPopupsManager::PopupIdAppUpdate; }

std::string AppUpdatePopup::StorePageAddress() {
  return AppConst::PlayStoreLink() + std::string(AppConst::AndroidPackageName);
}

void AppUpdatePopup::DataInitialization() {
  // A missing configuration counts as not mandatory, so the close button stays.
  const bool mandatory = GameHelper::AppConfigData && GameHelper::AppConfigData->mandatory_update;
  if (btnClose) btnClose->gameObject()->SetActive(!mandatory);
}

void AppUpdatePopup::ShowPopup(std::function<void()> completion) {
  // Done on each showing, so the button follows the configuration of that moment.
  DataInitialization();
  GameHelper::PlaySound("popup_appear");
  WeakRef<AppUpdatePopup> self(this);
  // The caller's completion runs even if the popup is destroyed before the showing ends.
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    if (AppUpdatePopup* p = self.get()) p->OnPopupShow();
    if (completion) completion();
  });
}

void AppUpdatePopup::OnPopupShow() { RecordShowing(); }

void AppUpdatePopup::ButtonTapAction(Button* btn) {
  if (btn == btnClose) {
    GameHelper::PlaySound("btn_tap_close");
    GameHelper::CanUpdateApp = false;
    // Moved out and cleared before the call, so it runs once and may store a new action without
    // overwriting itself while running.
    std::function<void()> action = std::move(OnCloseAction);
    OnCloseAction = nullptr;
    if (action) action();
    ClosePopup(nullptr);
  } else if (btn == btnUpdate) {
    GameHelper::PlaySound("btn_tap");
    UrlOpener::Open(StorePageAddress());  // the popup stays
  }
}

void AppUpdatePopup::ClosePopup(std::function<void()> completion) {
  WeakRef<AppUpdatePopup> self(this);
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    if (AppUpdatePopup* p = self.get()) p->OnPopupClose();
    // OnPopupClose has already asked for the object's destruction here, so the completion must not
    // rely on the popup.
    if (completion) completion();
  });
}

// Undoes the RecordShowing of OnPopupShow, then hides the object before asking for its
// destruction.
void AppUpdatePopup::OnPopupClose() {
  ForgetShowing();
  gameObject()->SetActive(false);
  GameObject::Destroy(gameObject());
}

}  // namespace qv
