// The pause popup: the music and sound switches, the social page, the theme choice, a retry and
// the way home. The game state stays Pause while it is open.
#pragma once

#include <functional>

#include "frame/popups/app_popup.h"

namespace qv {

class Button;

class PausePopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "PausePopup";
  static void RegisterTemplate();
  static PausePopup* Get();

  int popupId() const override;
  void ShowPopup(std::function<void()> completion) override;
  void ClosePopup(std::function<void()> completion) override;
  void UpdateSwitches();

  // Wired by the template
  Button *btnClose = nullptr, *btnMusic = nullptr, *btnSound = nullptr, *btnFbLike = nullptr;
  Button *btnContinue = nullptr, *btnRestart = nullptr, *btnHome = nullptr, *btnTheme = nullptr;

 private:
  void Resume(bool theme);
  void Leave(bool home);
  void OnPopupClose();

  bool wired_ = false;
};

}  // namespace qv
