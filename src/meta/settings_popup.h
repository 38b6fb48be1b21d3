// The settings popup: music and sound switches (stored at once), social login and logout, account
// removal, the social page, support mail, legal pages and the version line.
#pragma once

#include <functional>

#include "frame/popups/app_popup.h"

namespace qv {

class Button;
class GameObject;
class Image;
class Label;
class LocalizeDynamicText;

class SettingsPopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "SettingsPopup";

  static void RegisterTemplate();
  static SettingsPopup* Create();
  // "{0} ({1}) {2}": version, build code and, outside production, "(<memory> MB)".
  static std::string VersionText();

  int popupId() const override;
  void ShowPopup(std::function<void()> completion) override;
  void ClosePopup(std::function<void()> completion) override;
  void ButtonTapAction(Button* button);
  void RevokeButtonTapAction();

  // Wired by the template
  GameObject* goSaveYourProgress = nullptr;
  LocalizeDynamicText* txtAppVersion = nullptr;
  Label* txtFbPlayerName = nullptr;
  Image* imgMusic = nullptr;
  Image* imgSound = nullptr;
  Button *btnClose = nullptr, *btnMusic = nullptr, *btnSound = nullptr, *btnFbLike = nullptr, *btnContactUs = nullptr,
         *btnFbLogin = nullptr, *btnFbLogout = nullptr, *btnRevoke = nullptr, *btnPrivacyPolicy = nullptr,
         *btnTermsOfServices = nullptr;

 private:
  void UpdateSwitches();
  void OnPopupClose();
  bool wired_ = false;
};

}  // namespace qv
