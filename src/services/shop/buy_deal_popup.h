// The deal popup: one deal pack drawn at random, offered when the player cannot afford a help.
// Destroyed when closed.
#pragma once

#include "frame/popups/app_popup.h"
#include "state/app_default.h"

namespace qv {

class Button;
class Label;

class BuyDealPopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "BuyDealPopup";
  static void RegisterTemplate();
  static BuyDealPopup* Get();
  static BuyDealPopup* Existing();
  // "300% More" for tag "1", "200% More" for "2", else "100% More" (the percent of the text key).
  static int MorePercentOfTag(const std::string& tag);

  int popupId() const override;
  // False (with the warning) when there is no deal to show.
  bool ShowDealPopup(std::function<void()> completion);
  void ClosePopup(std::function<void()> completion) override;
  void ButtonTapAction(Button* btn);
  const AppDefault::BuyPackData& packData() const { return _packData; }

  // Wired by the template
  Label *txtTitle = nullptr, *txtDealPrice = nullptr, *txtCoins = nullptr, *txtUndo = nullptr, *txtHint = nullptr,
        *txtShuffle = nullptr, *txtTag = nullptr;
  Button *btnClose = nullptr, *btnBuy = nullptr;

 private:
  void OnPopupClose();
  AppDefault::BuyPackData _packData;
  bool wired_ = false;
};

}  // namespace qv
