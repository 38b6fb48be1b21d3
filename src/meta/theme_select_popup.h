// The theme popup: one cell per tile theme; confirming stores the theme and the home and the board
// reload their pictures at once.
#pragma once

#include <functional>
#include <vector>

#include "frame/popups/app_popup.h"
#include "state/app_default_enums.h"

namespace qv {

class Button;
class Image;
class Label;
class ScrollRect;

// One theme's tile. It doesn't decide what is selected: taps go out through OnButtonTapAction, and
// the popup answers with ToggleSelection.
class ThemeSelectCell : public Component {
 public:
  void PopulateData(ThemeType theme);
  void ToggleSelection(bool selected);
  void ButtonTapAction(Button* button);
  ThemeType themeType() const { return _themeType; }

  Image* imgCellBg = nullptr;
  Image* imgTheme = nullptr;
  Image* imgTick = nullptr;
  Button* btnSelect = nullptr;
  // Set by the popup after PopulateData; while it is empty, taps are ignored.
  std::function<void(ThemeSelectCell*, ThemeType)> OnButtonTapAction;

 private:
  ThemeType _themeType = ThemeType::Fruits;
};

class ThemeSelectPopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "ThemeSelectPopup";
  static void RegisterTemplate();
  static ThemeSelectPopup* Create();
  static const std::vector<ThemeType>& Themes();

  int popupId() const override;
  void ShowPopup(std::function<void()> completion) override;
  void ClosePopup(std::function<void()> completion) override;
  void ButtonTapAction(Button* button);
  void OnThemeSelectTapAction(ThemeSelectCell* cell, ThemeType themeType);
  ThemeType selectedTheme() const { return _selectedTheme; }

  // Wired by the template
  ScrollRect* tblView = nullptr;
  Button* btnClose = nullptr;
  Button* btnConfirm = nullptr;

 private:
  void OnPopupClose();
  // The pending choice, read from the stored theme on each show and written back only by
  // confirming.
  ThemeType _selectedTheme = ThemeType::Fruits;
  // Plain pointers to cells living under the scroll view's content, rebuilt on each show; entry i
  // shows Themes()[i].
  std::vector<ThemeSelectCell*> _allCells;
  // True once the close and confirm listeners are attached.
  bool wired_ = false;
};

}  // namespace qv
