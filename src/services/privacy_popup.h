// The privacy popup: the player reads the privacy policy and the terms and accepts them. The launch
// shows it at every start until the policy is accepted; the game goes on only after accepting.
#pragma once

#include <functional>

#include "frame/popups/app_popup.h"

namespace qv {

class Button;

class PrivacyPopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "PrivacyPopup";
  static void RegisterTemplate();
  static PrivacyPopup* Get();
  // Accepted on this device, or restored with an account that had accepted.
  static bool IsAccepted();

  int popupId() const override;
  void ShowPopup(std::function<void()> completion) override;
  void ClosePopup(std::function<void()> completion) override;
  void ButtonTapAction(Button* btn);

  // Wired by the template
  Button* btnAccept = nullptr;
  Button* btnTermsOfServices = nullptr;
  Button* btnPrivacyPolicy = nullptr;

 private:
  void OnPopupShow();
  void OnPopupClose();
};

}  // namespace qv
