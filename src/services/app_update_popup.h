// The app-update popup: the server announced a newer version; the store page opens from here.
// A mandatory update has no close button, so the player stays until updating.
#pragma once

#include <functional>

#include "frame/popups/app_popup.h"

namespace qv {

class Button;

class AppUpdatePopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "AppUpdatePopup";
  static void RegisterTemplate();
  // The popup of the popup layer, built on first use; nullptr when it cannot be built.
  static AppUpdatePopup* Get();

  int popupId() const override;
  void ShowPopup(std::function<void()> completion) override;
  void ClosePopup(std::function<void()> completion) override;
  void ButtonTapAction(Button* btn);

  // Wired by the template
  Button* btnClose = nullptr;
  Button* btnUpdate = nullptr;

  // The store page the update button opens.
  static std::string StorePageAddress();

 private:
  void DataInitialization();
  void OnPopupShow();
  void OnPopupClose();
};

}  // namespace qv
