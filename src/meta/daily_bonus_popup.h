// The daily bonus popup: nine day tiles and a big tile for day 10 onward; collect today's coins,
// or three times as many after a video; the reward popup credits them and the day is recorded as
// collected in the same moment.
#pragma once

#include <array>
#include <functional>

#include "frame/popups/app_popup.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "state/app_default.h"

namespace qv {

class Button;
class GameObject;
class Image;
class Label;
class LocalizeDynamicText;

class DailyBonusRewardView : public Component {
 public:
  void InitializeView(const AppDefault::Reward& reward);
  void ToggleCoinsVisibility(bool show);
  void UpdateRewardTextColor(Color color, bool outlined);

  Image* imgReward = nullptr;
  Label* txtRewardValue = nullptr;

 private:
  AppDefault::Reward _data;
};

class DailyBonusDayView : public Component {
 public:
  void InitializeView(const AppDefault::DayTask& taskData, int dayNo);
  void SetInactive(std::function<void()> completion);
  void SetReadyToCollect(std::function<void()> completion);
  void SetCollected(std::function<void()> completion);
  void ToggleGreenTickVisibility(bool show, bool animated, std::function<void()> completion);
  void UpdateDayData(const AppDefault::DayTask& taskData);
  int dayNumber() const { return _dayNumber; }
  int status() const { return _data.status; }

  LocalizeDynamicText* txtDay = nullptr;
  Label* txtDayLabel = nullptr;
  Image* imgDayBg = nullptr;
  Image* imgGreenTick = nullptr;
  std::array<DailyBonusRewardView*, 1> rewardViews{};
  Color colorBrown{0.49f, 0.29f, 0.09f, 1};
  Color colorDarkGray{0.3f, 0.3f, 0.32f, 1};
  // Day titles on today's orange tile and on the light green of a collected one: white would not
  // read on them.
  Color colorActiveText{0.42f, 0.17f, 0.02f, 1};
  Color colorCollectedText{0.07f, 0.3f, 0.09f, 1};

 private:
  AppDefault::DayTask _data;
  int _dayNumber = 0;
};

class DailyBonusPopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "DailyBonusPopup";
  static constexpr double kAutoCollectSeconds = 10;
  static constexpr int kVideoMultiplier = 3;

  static void RegisterTemplate();
  static DailyBonusPopup* Create();

  int popupId() const override;
  void ShowPopup(std::function<void()> completion) override;
  void ClosePopup(std::function<void()> completion) override;
  void ButtonTapAction(Button* button);
  void ColllectActiveDayReward();

  int activeDayIdx() const { return _activeDayIdx; }
  int rewardMultiplier() const { return _rewardMultiplier; }
  int TodayCoins() const;

  // Wired by the template
  std::array<DailyBonusDayView*, 9> dayViews{};
  GameObject* goBigDayPanel = nullptr;
  DailyBonusDayView* bigDayView = nullptr;
  Label* txtRewardByAd = nullptr;
  Button* btnCollect = nullptr;
  Button* btnCollectWithAd = nullptr;

 private:
  void OnPopupShow();
  void OnDayRewardsCollected();
  void OnPopupClose();
  void Layout(bool bigDay);

  int _activeDayIdx = -1;
  int _rewardMultiplier = 1;
  AppDefault::DayTask _activeDay;
  bool wired_ = false;
  bool credited_ = false;
  RoutineId autoCollect_ = 0;
};

}  // namespace qv
