// The application's life-cycle duties, on the persistent AppDelegate object: the display language,
// background and foreground (notifications, the app-open ad on return), the banner, the delayed
// arrear bonus, the games service and quitting.
#pragma once

#include <functional>
#include <string>

#include "frame/app_manager.h"
#include "platform/core/persistent_singleton.h"

namespace qv {

// Calls into work that later issues fill. Empty slots: as noted.
struct AppLifeCycleHooks {
  // Local notifications for the new state (true: going to the background). Empty: nothing.
  std::function<void(bool background)> scheduleLocalNotifications;
  // Shows the arrear-bonus popup with the title. Empty: logged, and the bonus stays owed.
  std::function<void(const std::string& title)> showArrearBonusPopup;
};

class AppLifeCycle : public PersistentSingleton<AppLifeCycle, AppManager> {
 public:
  static constexpr double kArrearRetrySeconds = 1;

  static AppLifeCycleHooks& Hooks();
  // Puts the duties on the AppDelegate as it wakes (called once at start-up).
  static void Install();
  static AppLifeCycle* Get() { return Instance(); }

  void Start() override;

  // Language
  int SelectedLocaleIdx() const { return _selectedLocaleIdx; }
  void ChangeLocale(int localeId);
  void SetLocale(int localeId);
  bool isLocaleSelectionInProgress() const { return _isLocaleSelectionInProgress; }
  bool isLocalizationSettingsInitialized() const { return _isLocalizationSettingsInitialized; }

  // Background (true) and foreground (false)
  void OnApplicationPause(bool bground);

  // Banner: now when loaded, else once it is.
  void CheckForBannerAd();
  void ShowBannerAd(bool isAdLoaded);

  // Shows the arrear-bonus popup when no popup shows, asking again every second.
  void ShowArrearBonus(const std::string& titleStr);

  // Games service
  void ActivateGamesService();
  void LoginToGamesService(bool isManualRequest);
  void OnGamesServiceAuthentication(int status);
  void UpdateTotalStarsToLeaderboard();
  void OnLeaderboardUpdate(bool success);

  static void QuitGame();

 private:
  void InitializeLocalizationSettings(std::function<void()> completion);
  void OnLocalizationSettingsInitialized();

  int _selectedLocaleIdx = 0;
  bool _isLocaleSelectionInProgress = false;
  bool _isLocalizationSettingsInitialized = false;
  uint64_t _bannerListener = 0;
  RoutineId _arrearRetry = 0;
};

}  // namespace qv
