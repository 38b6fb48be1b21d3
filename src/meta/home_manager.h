// The home screen "HomeScene": coins, the chest of stars, the logo over the theme's background, the
// Play button and the buttons of every meta-game popup; decides the landing popups and the cover ad.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/app_manager.h"
#include "platform/tween/sequence.h"

namespace qv {

class Button;
class Camera;
class GameObject;
class Image;
class Label;
class LocalizeDynamicText;
class RectTransform;
class TimerTextView;

class HomeManager : public AppManager {
 public:
  static constexpr const char* kSceneName = "HomeScene";
  static constexpr int ChestStarsMax = 15;
  static constexpr int CoinsRewardVideoHome = 100;
  static constexpr int CoinsRewardFbLogin = 200;
  static constexpr int64_t kWheelVideoCooldown = 14400;
  static constexpr float kUnit = 0.25f;

  static void RegisterScene();
  // Builds the home screen in the current scene; its manager.
  static HomeManager* Build();
  static HomeManager* Current() { return current_; }

  // Popups the board and the home open alike.
  static void OpenDailyBonusPopup(std::function<void()> closeAction);
  static void OpenThemePopup();

  void ButtonTapAction(Button* button);
  void LuckyWheelButtonTapAction();
  void UpdateWheelButton();
  // Seconds until the wheel's video spin is offered again (0 or less: now).
  static int64_t WheelVideoSpinRemaining();
  void CheckForPopups(bool isBackToHome);
  void CheckForCoverAd(bool isBackToHome);

  bool canSpinWheelByAd() const { return _canSpinWheelByAd; }
  bool coverAdShown() const { return _coverAdShown; }
  bool isUserWelcomed() const { return _isUserWelcomed; }
  bool appearFinished() const { return appearFinished_; }
  const std::string& backgroundPath() const { return bgPath_; }

  void Start() override;
  void Update(float dt) override;
  void OnDestroy() override;

  // Wired by the scene
  GameObject *goStarChest = nullptr, *goCoins = nullptr;
  Image *imgLogo = nullptr, *imgBg = nullptr, *imgChestStarsProgress = nullptr;
  Label *txtTotalCoins = nullptr, *txtChestStars = nullptr, *txtRewardAdCoins = nullptr, *txtWheelCaption = nullptr;
  Button *btnPlay = nullptr, *btnSettings = nullptr, *btnAllLevels = nullptr, *btnAddCoins = nullptr, *btnWheel = nullptr,
         *btnStore = nullptr, *btnRemoveAd = nullptr, *btnRewardVideoAd = nullptr, *btnLanguage = nullptr,
         *btnTheme = nullptr, *btnLeaderboard = nullptr, *btnChestStars = nullptr;
  TimerTextView* timerTxtWheelSpin = nullptr;
  LocalizeDynamicText* txtCurrentLevel = nullptr;

 private:
  void DataInitialization();
  void LoadDefaultUI();
  void OnAppLaunchLanding();
  void CheckForRewardVideoAdButton();
  void ShowUI(std::function<void()> completion);
  void OnUIShowCompleted();
  void StartLoopingLogo();
  void UpdateGameBg();
  void UpdateRemoveAdButton();
  void OnBannerAdDisplayStatusUpdated();

  bool _canSpinWheelByAd = false;
  bool _coverAdShown = false;
  bool _isUserWelcomed = false;
  bool appearFinished_ = false;
  bool rewardVideoBusy_ = false;
  bool wasPaused_ = false;
  std::string bgPath_;
  RectTransform* goBottom_ = nullptr;
  std::vector<Button*> _allBtns;
  Sequence _loopingLogo;
  Sequence appear_;
  static inline HomeManager* current_ = nullptr;
};

}  // namespace qv
