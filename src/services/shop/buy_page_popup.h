// The shop page: big cells for bundles and the ad removal, small cells (shown after "More offers")
// for coin packs, free coins every six hours, coins for a video and helps bought with coins.
// Hidden, not destroyed, when closed; it builds its cells anew each time it opens.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "frame/app_manager.h"
#include "frame/popups/app_popup.h"
#include "state/app_default.h"

namespace qv {

class AdButton;
class Button;
class GameObject;
class Image;
class Label;
class RectTransform;
class ScrollRect;
class TimerTextView;

class BuyPageCell : public AppManager {
 public:
  // The button tags a cell reports to the page.
  static constexpr int kTagChoose = 1, kTagVideo = 2, kTagFreeCoins = 3, kTagBuyWithCoins = 4;
  std::function<void(BuyPageCell*, int tag)> OnButtonTapAction;
  const AppDefault::BuyPackData& PackData() const { return _packdata; }
  virtual bool isSmall() const = 0;

 protected:
  AppDefault::BuyPackData _packdata;
};

class BuyPageBigCell : public BuyPageCell {
 public:
  static BuyPageBigCell* Create(GameObject* parent);
  // False when the cell stays hidden (the ad removal once ads are removed).
  bool PopulateData(const AppDefault::BuyPackData& pack);
  bool isSmall() const override { return false; }

  GameObject *goRewards = nullptr, *goRemoveAdd = nullptr, *goTag = nullptr;
  Image* imgBigIcon = nullptr;
  Label *txtTitle = nullptr, *txtBuyPrice = nullptr, *txtTag = nullptr, *txtRewardCoins = nullptr,
        *txtRewardUndo = nullptr, *txtRewardHint = nullptr, *txtRewardShuffle = nullptr;
  Button* btnBuy = nullptr;
};

class BuyPageSmallCell : public BuyPageCell {
 public:
  static BuyPageSmallCell* Create(GameObject* parent);
  // False when no row of the kinds table matches: the cell has no usable button.
  bool PopulateData(const AppDefault::BuyPackData& pack);
  bool isSmall() const override { return true; }
  bool hasUsableButton() const { return usable_; }
  bool isFreeCoins() const { return freeCoins_; }
  // The free-coins button: interactable six hours after the last collection, else a count-down.
  void RefreshFreeCoins();
  int64_t freeCoinsSecondsLeft() const;
  void Update(float dt) override;

  Image *imgRewardCoins = nullptr, *imgRewardNotCoins = nullptr;
  Label *txtCoinPrice = nullptr, *txtBuyPrice = nullptr, *txtRewardValue = nullptr, *txtFreeCoinsButton = nullptr;
  Button *btnAdVideo = nullptr, *btnFreeCoins = nullptr, *btnBuyWithCoins = nullptr, *btnBuy = nullptr;
  AdButton* adVideo = nullptr;
  std::vector<Button*> AllBtns;
  TimerTextView* _freeCoinsTimerTV = nullptr;

 private:
  bool usable_ = false;
  bool freeCoins_ = false;
  bool readyShown_ = false;
  float poll_ = 0;
};

class BuyPagePopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "BuyPagePopup";
  static void RegisterTemplate();
  static BuyPagePopup* Get();
  static BuyPagePopup* Existing();

  int popupId() const override;
  void ShowPopup(std::function<void()> completion) override;
  void ClosePopup(std::function<void()> completion) override;
  void ButtonTapAction(Button* btn);
  void OnCellButtonTap(BuyPageCell* cell, int tag);
  void BuyHelpWithCoins(const AppDefault::BuyPackData& pack);
  void ShowMore();

  const std::vector<BuyPageBigCell*>& bigCells() const { return _bigCells; }
  const std::vector<BuyPageSmallCell*>& smallCells() const { return _smallCells; }
  bool canShowInterstitialAdOnClose() const { return _canShowInterstitialAdOnClose; }
  // The dump's view of the open page.
  nlohmann::ordered_json DumpCells() const;

  // Wired by the template
  GameObject *goFooterView = nullptr, *goTotalCoins = nullptr;
  Label* txtTotalCoins = nullptr;
  ScrollRect* tblView = nullptr;
  Button *btnClose = nullptr, *btnShowMore = nullptr;

 private:
  void DataInitialization();
  void BuildCells();
  void LayoutList();
  void OnPopupShow();
  void OnPopupClose();
  void OnTotalCoinsUpdated(uint64_t oldCoins, uint64_t newCoins);

  bool _canShowInterstitialAdOnClose = true;
  std::vector<AppDefault::BuyPackData> _buyPagePacks;
  std::vector<BuyPageBigCell*> _bigCells;
  std::vector<BuyPageSmallCell*> _smallCells;
  bool wired_ = false;
  bool helpRewardPending_ = false;
};

}  // namespace qv
