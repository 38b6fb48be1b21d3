// The piggy bank over the board: how many coins it holds (1000 to open, 2000 at most) and the
// price to break it open. Hidden, not destroyed, when closed; the board plays on after it.
#pragma once

#include "frame/popups/app_popup.h"

namespace qv {

class Button;
class GameObject;
class Image;
class Label;

class PiggyBankPopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "PiggyBankPopup";
  static void RegisterTemplate();
  static PiggyBankPopup* Get();
  static PiggyBankPopup* Existing();

  int popupId() const override;
  void ShowPopup(std::function<void()> completion) override;
  void ClosePopup(std::function<void()> completion) override;
  void ButtonTapAction(Button* btn);

  // Wired by the template
  GameObject* goCoinsCallout = nullptr;
  Image *imgProgressFiller = nullptr, *imgLogo = nullptr;
  Label *txtBankCoinMax = nullptr, *txtBankCoinMin = nullptr, *txtBankCoinCurrent = nullptr, *txtCoinsDiscount = nullptr,
        *txtBuyPrice = nullptr;
  Button *btnClose = nullptr, *btnBuy = nullptr;

 private:
  void OnPopupShow();
  void OnPopupClose();
  Vec2 logoPos_{}, buyPos_{};
  bool wired_ = false;
};

}  // namespace qv
