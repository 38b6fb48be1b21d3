// The revoke popup: asks before the account is deleted; the opener's action runs once it closed.
#pragma once

#include <functional>

#include "frame/popups/app_popup.h"

namespace qv {

class Button;

class RevokePopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "RevokePopup";
  static void RegisterTemplate();
  static RevokePopup* Get();

  int popupId() const override;
  void ShowPopup(std::function<void()> completion) override;
  void ClosePopup(std::function<void()> completion) override;
  void ButtonTapAction(Button* btn);

  // Wired by the template
  Button* btnRevoke = nullptr;
  Button* btnCancel = nullptr;
  // Set by the opener: the account removal.
  std::function<void()> RevokeButtonTapAction;

 private:
  void OnPopupShow();
  void OnPopupClose();
};

}  // namespace qv
