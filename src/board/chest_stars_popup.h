// The chest of stars: the full chest flies from the win popup to the middle, opens with its
// animation to show the reward, and hands the reward to the arrear bonus popup, which credits it.
#pragma once

#include <functional>

#include "frame/popups/app_popup.h"
#include "state/app_default.h"

namespace qv {

class Button;
class GameObject;
class Image;
class Label;
class SkeletonClipCreator;

class ChestStarsPopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "ChestStarsPopup";
  static constexpr float kFlightSeconds = 0.5f;
  static void RegisterTemplate();
  // A new popup (one per chest); nullptr when it cannot be built.
  static ChestStarsPopup* Create();

  int popupId() const override;
  // The chest flies from `fromTrans` (world position and scale) to the centre in 0.5 s; then the
  // popup is showing and the chest waits for its open tap.
  void ShowChestStars(const AppDefault::RewardsData& rData, GameObject* fromTrans, std::function<void()> completion);
  void OpenChest();
  void CollectReward();
  void ClosePopup(std::function<void()> completion) override;
  const AppDefault::RewardsData& rewardData() const { return _rewardData; }

  // Set by the opener before ShowChestStars: runs once the reward was credited.
  std::function<void(const AppDefault::RewardsData&)> OnChestStarsRewardCollect;

  // Wired by the template
  Image* imgChestStarBox = nullptr;
  Label *txtChestRewardCoin = nullptr, *txtChestRewardUndo = nullptr, *txtChestRewardHint = nullptr,
        *txtChestRewardShuffle = nullptr;
  Label* txtTapToOpen = nullptr;
  Button* btnChestBoxOpen = nullptr;
  Button* btnChestBoxRewardCollect = nullptr;
  Button* btnClose = nullptr;
  SkeletonClipCreator* clipChestStar = nullptr;
  GameObject* goChestHolder = nullptr;

 private:
  using AppPopup::ShowPopup;
  void OnPopupShow();
  void SetupBoundingBoxes();
  void OnPopupClose();

  AppDefault::RewardsData _rewardData;
  bool opened_ = false;
  bool collected_ = false;
};

}  // namespace qv
