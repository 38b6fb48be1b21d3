// The alert popup: a title, a body, an optional footer and an OK or close button — or none, when it
// closes by itself 3 s after it is shown. Made per use and destroyed on close.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "frame/popups/app_popup.h"

namespace qv {

class Button;
class GameObject;
class Label;

class AlertPopup : public AppPopup {
 public:
  enum class FooterType { None = 0, Plain = 1 };
  static constexpr const char* kTemplateName = "AlertPopup";
  static constexpr double kAutoCloseSeconds = 3;

  // The alert of the popup layer (built from its template on demand); nullptr when it cannot be built.
  static AlertPopup* Get();
  // Registers the template "Popups/AlertPopup".
  static void RegisterTemplate();

  int popupId() const override;

  // Variants
  void Show(const std::string& title, const std::string& body, std::function<void()> completion);
  void ShowWithCloseButton(const std::string& title, const std::string& body, std::function<void()> completion);
  void ShowWithOkButton(const std::string& title, const std::string& body, std::function<void()> completion);
  void ShowWithFooter(const std::string& title, const std::string& body, const std::string& footer, FooterType fType,
                      std::function<void()> completion);
  // Named alerts: title and body from the localisation table, with an OK button.
  void ShowFbLoginErrorAlert(std::function<void()> completion);
  void ShowNoInternetAlert(std::function<void()> completion);
  void ShowRevokeSuccessfulAlert(std::function<void()> completion);
  void ShowRevokeFailAlert(std::function<void()> completion);

  void ClosePopup(std::function<void()> completion) override;

  // Wired by the template
  GameObject* goTitle = nullptr;
  GameObject* goBody = nullptr;
  GameObject* goFooter = nullptr;
  Label* txtTitle = nullptr;
  Label* txtBody = nullptr;
  Label* txtFooterPlain = nullptr;
  Button* btnClose = nullptr;
  Button* btnOk = nullptr;

  bool showsCloseButton() const { return _showCloseBtn; }
  bool closesByItself() const { return _isAutoClose && !_showCloseBtn; }

 private:
  void ShowTexts(const std::string& title, const std::string& body, const std::string& footer,
                 std::function<void()> completion, const std::string& titleKey = "", const std::string& bodyKey = "");
  void ShowNamed(const std::string& prefix, std::function<void()> completion);
  void OnPopupShow();
  void OnPopupClose();
  void Layout();
  void OnButton();

  std::map<FooterType, Label*> _footerTexts;
  bool _showCloseBtn = false;
  bool _isAutoClose = false;
  std::string _footerValue;  // carried
  RoutineId autoClose_ = 0;
  bool wired_ = false;
};

}  // namespace qv
