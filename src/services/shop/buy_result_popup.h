// The result of a paid pack: its title, what it gives (one amount, a bundle, or the ad removal);
// closing it credits the pack (OnResultClose) and destroys the popup.
#pragma once

#include <functional>

#include "frame/popups/app_popup.h"
#include "state/app_default.h"

namespace qv {

class Button;
class GameObject;
class Image;
class Label;

class BuyResultPopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "BuyResultPopup";
  static void RegisterTemplate();
  static BuyResultPopup* Get();
  static BuyResultPopup* Existing();

  int popupId() const override;
  void ShowPopup(const AppDefault::BuyPackData& pack, std::function<void()> completion);
  void ClosePopup(std::function<void()> completion) override;
  void ButtonTapAction(Button* btn);
  const AppDefault::BuyPackData& packData() const { return _packData; }

  // Wired by the template
  GameObject *goBuySuccessful = nullptr, *goSingleReward = nullptr, *goMultiReward = nullptr;
  Label *txtTitle = nullptr, *txtSingleReward = nullptr;
  Label *txtMultiRewardCoins = nullptr, *txtMultiRewardUndo = nullptr, *txtMultiRewardHint = nullptr,
        *txtMultiRewardShuffle = nullptr;
  Image *imgRewardSingle = nullptr, *imgRewardMulti = nullptr, *imgRemoveAd = nullptr;
  GameObject* goMultiCounts = nullptr;
  Label* txtRemoveAd = nullptr;
  Button *btnClose = nullptr, *btnOk = nullptr, *btnCollect = nullptr;
  std::function<void(const AppDefault::BuyPackData&)> OnResultClose;

 private:
  using AppPopup::ShowPopup;
  void OnPopupClose();
  AppDefault::BuyPackData _packData;
  bool wired_ = false;
};

}  // namespace qv
