// The language popup: one cell per language in the service's order; OK switches the language, and
// every text on screen follows at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/popups/app_popup.h"

namespace qv {

class Button;
class GameObject;
class Image;
class Label;
class ScrollRect;

class LanguageSelectCell : public Component {
 public:
  void PopulateData(int idx, const std::string& name);
  void ToggleSelection(bool selected);
  void ButtonTapAction(Button* button);

  Image* imgBg = nullptr;
  Label* txtLanguage = nullptr;
  Button* btnSelect = nullptr;
  std::function<void(LanguageSelectCell*, int)> OnButtonTapAction;
  int localeIdx = 0;
};

class LanguageSelectPopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "LanguageSelectPopup";
  static void RegisterTemplate();
  static LanguageSelectPopup* Create();

  int popupId() const override;
  void ShowPopup(std::function<void()> completion) override;
  void ClosePopup(std::function<void()> completion) override;
  void ButtonTapAction(Button* button);
  void OnLanguageSelectTapAction(LanguageSelectCell* cell, int localeIdx);
  int selectedIdx() const { return _selectedIdx; }

  // Wired by the template
  ScrollRect* tblView = nullptr;
  Button* btnClose = nullptr;
  Button* btnOk = nullptr;

 private:
  void OnPopupClose();
  int _selectedIdx = 0;
  std::vector<std::string> _locales;
  std::vector<LanguageSelectCell*> _allCells;
  bool wired_ = false;
};

}  // namespace qv
