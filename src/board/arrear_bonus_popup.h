// The arrear bonus popup: the bundle of coins and helps pending in the state store's ArrearBonus
// (a server gift, a coin notification, the chest of stars), credited when the player collects it.
// Made for one record and destroyed after it.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "frame/popups/app_popup.h"
#include "state/app_default.h"
#include "state/app_default_enums.h"

namespace qv {

class Button;
class GameObject;
class Label;

class ArrearBonusPopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "ArrearBonusPopup";
  static void RegisterTemplate();
  // A new popup from the template; nullptr when it cannot be built.
  static ArrearBonusPopup* Create();

  // Adds the amounts to the pending record (a gift still pending is kept, not replaced).
  static void AddToArrearBonus(const AppDefault::RewardsData& reward);
  // Opens the popup for the pending record with the title once no popup is showing (retrying every
  // second); nothing while the record is empty. `closeAction` runs after it was collected.
  static void ShowArrearBonus(const std::string& titleStr, std::function<void()> closeAction = nullptr);

  int popupId() const override;
  // Opens for the record in ArrearBonus; an empty or all-zero record destroys the popup instead.
  void ShowPopup(const std::string& titleStr, std::function<void()> completion);
  void ClosePopup(std::function<void()> completion) override;
  const std::map<HelpType, int>& helpTypesToUpdate() const { return _helpTypesToUpdate; }

  // Wired by the template
  GameObject *goCoins = nullptr, *goUndo = nullptr, *goHint = nullptr, *goShuffle = nullptr;
  Label* txtTitle = nullptr;
  Label *txtCoins = nullptr, *txtUndo = nullptr, *txtHint = nullptr, *txtShuffle = nullptr;
  Button* btnClose = nullptr;

 private:
  using AppPopup::ShowPopup;
  void Collect();
  void OnPopupClose();
  void LayoutLines();

  std::map<HelpType, int> _helpTypesToUpdate;
  int64_t coins_ = 0;
};

}  // namespace qv
