// The reward popup: one prize (coins or some of one help), credited when the player collects it.
// Lives as long as its scene and is shown again for the next prize.
#pragma once

#include <cstdint>
#include <functional>

#include "frame/popups/app_popup.h"
#include "state/app_default_enums.h"

namespace qv {

class Button;
class Image;
class Label;

class RewardPopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "RewardPopup";
  static void RegisterTemplate();
  // The scene's reward popup (built on first use); nullptr when it cannot be built.
  static RewardPopup* Get();

  int popupId() const override;
  // Callers set OnCloseAction first when they continue after the prize was credited.
  void ShowPopup(HelpType rewardType, int64_t rewardValue, std::function<void()> completion);
  void CollectReward();
  void ClosePopup(std::function<void()> completion) override;

  HelpType rewardType() const { return _rewardType; }
  int64_t rewardValue() const { return _rewardValue; }

  // Runs once, right after the prize of this showing was credited (callers that must record the
  // payment with it: a day of the daily bonus, a chapter reward, the login reward).
  std::function<void()> OnRewardCredited;

  // Wired by the template
  Label* txtReward = nullptr;
  Image* imgReward = nullptr;
  Button* btnClose = nullptr;

 private:
  void OnPopupClose();
  using AppPopup::ShowPopup;

  HelpType _rewardType = HelpType::None;
  int64_t _rewardValue = 0;
  bool wired_ = false;
};

}  // namespace qv
