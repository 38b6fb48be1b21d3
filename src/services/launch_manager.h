// The launch scene's manager: build flavour, local records, remote configuration, game-server
// authentication and merge, session count, then the landing scene — while the progress bar fills.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "frame/app_manager.h"
#include "platform/tween/tween.h"
#include "state/app_default.h"

namespace qv {

class Image;
struct AuthAnswer;

// Calls into services that later work fills (social login, notifications, ads, attribution).
// Empty slots behave as noted.
struct LaunchHooks {
  // The social SDK: runs `done` once it has started, whether or not it could. Empty: at once.
  std::function<void(std::function<void()> done)> initializeFb;
  // A user already signed in with the social SDK. Empty: false.
  std::function<bool()> fbIsLoggedIn;
  // A silent social re-login. Empty: fails with "not available".
  std::function<void(std::function<void()> ok, std::function<void(const std::string&)> error)> loginFb;
  // Push registration, then the notification texts. Empty: nothing.
  std::function<void()> pushNotificationRegistration;
  std::function<void()> loadUserNotificationContent;
  // The ad SDKs and the attribution SDK, once the network is reachable. Empty: nothing.
  std::function<void()> initialiseAllNetworkSdk;
  std::function<void()> initAttributionSdk;
  // Shows the app-update popup with `onClose` as its close action. Empty: logged; a mandatory
  // update stops the launch, any other goes on.
  std::function<void(std::function<void()> onClose)> showAppUpdatePopup;
  // Shows the privacy popup until the policy is accepted; `onClose` follows the acceptance.
  // Empty: no privacy step.
  std::function<void(std::function<void()> onClose)> showPrivacyPopup;
};

// What the launch decided, for the automation dump and tests.
struct LaunchReport {
  std::string buildFlavour;      // "production" or "qa"
  std::string configSource;      // "downloaded" or "built-in"
  std::string configUrl;
  std::string configNote;        // why the built-in file was used
  std::string auth = "not tried";  // "offline", "ok", "error: …"
  std::string sync = "none";     // "kept local", "merged (same id)", "replaced (different id)"
  std::string landingScene;
  bool canUpdateApp = false;
  bool privacyAsked = false;
  int progressTweens = 0;
  nlohmann::ordered_json ToJson() const;
};

class LaunchManager : public AppManager {
 public:
  static constexpr double kConfigTimeoutSeconds = 5;
  static constexpr int kConfigDownloadLevel = 3;
  static constexpr size_t kMaxConfigBytes = 1 << 20;

  static LaunchHooks& Hooks();
  static LaunchReport& Report();

  // Scene-wired: the filled progress bar (may be absent, e.g. in tests).
  Image* imgProgress = nullptr;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // ---- The steps, in launch order -------------------------------------------------------------
  void LoadDefaultUI();
  void GetAwsConfigURL();
  void GetAwsConfigData(const std::string& url);
  void LoadLocalAwsConfig(const std::string& why);
  static void SetConfigData(const AppDefault::AwsConfig& cData);
  static void UpdateConsoleLogging();
  void OnAwsConfigDataReceived();
  void InitializeFacebook();
  void OnFbInit();
  void OnFbLogin() override;
  void OnFbError(const std::string& message) override;
  void AppLogin();
  void OnAuthResponse(const AuthAnswer& authRespData);
  void SyncPlayerDataWithServerDataIfNeeded(bool canSync, const nlohmann::ordered_json& playerData);
  void OnPlayerAuthFailed(const std::string& message);
  void LoadLandingScene();

  // ---- Checks shared with tests ---------------------------------------------------------------
  // Why a configuration cannot be used (truncated, no https server address, no shop packs);
  // nothing when it can.
  static std::optional<std::string> ValidateAwsConfig(const AppDefault::AwsConfig& config);
  // Parses a downloaded or built-in text; nothing (with the reason) when it is not a usable one.
  static std::optional<AppDefault::AwsConfig> ParseAwsConfig(const std::string& text, std::string* why);
  // The installed version as text (the device's facts).
  static std::string InstalledVersionText();
  // The landing scene for a level: "HomeScene" above direct_play_till_level, else "GameBoardScene".
  static std::string LandingSceneFor(int level, int directPlayTillLevel);

 private:
  void Progress(float to, float duration);
  void OnConfigText(const std::string& text);

  Tween _progressTween;
  bool _configDone = false;
  bool _landing = false;
  unsigned long long _configRequest = 0;
};

}  // namespace qv
