// The game's notification logic (the scene-manager base's notification operations): the
// permission, scheduling of the hourly, daily and timed families from the app configuration,
// their texts (downloaded or built in), push registration with the device-token server update,
// and coins from a notification that opened the game. Its persistent object also ticks the
// desktop notification centre every frame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "frame/app_manager.h"
#include "platform/core/persistent_singleton.h"
#include "state/app_default.h"

namespace qv {

class AppNotifications : public PersistentSingleton<AppNotifications, AppManager> {
 public:
  static constexpr const char* kObjectName = "AppNotifications";
  static constexpr const char* kBuiltInFile = "notification_message.json";
  static constexpr const char* kPlaceholderToken = "abcd";
  static constexpr double kTextsTimeoutSeconds = 10;
  static constexpr int kMaxPerFamily = 64;
  static constexpr int64_t kMaxCoins = 1'000'000'000;

  // The live instance, made on a persistent object of its own when there is none.
  static AppNotifications& Host();
  // Connects the native side's reports and the desktop centre's clicks (once at start-up).
  static void Install();

  // Permission
  static void AskNotificationPermission();
  static bool IsNotificationPermissionRequired();
  static int GetAndroidVersion();
  static bool HasNotificationPermission();
  static void RequestNotificationPermission();

  // Scheduling
  static void ScheduleLocalNotifications(bool isBackground);
  static void ScheduleHourlyOrDailyBonusNotifications(const AppDefault::UserNotifConfig* config,
                                                      const std::vector<AppDefault::UserNotifData>* contents,
                                                      bool isHourly);
  static void ScheduleTimedNotifications(int atHour, const AppDefault::UserNotifConfig* config,
                                         const std::vector<AppDefault::UserNotifData>* contentArr);
  // How many a family's `frequency` asks for; nothing when it is not a whole decimal number.
  static std::optional<int> Frequency(const std::string& text);

  // Texts
  static void LoadUserNotificationContentRequest(std::function<void()> callback);
  static void LoadLocalFileForNotificationContent(std::function<void()> callback);
  // Parses the texts into GameHelper::NotificationContent; false (content unset, logged) when unreadable.
  static bool SetNotificationContent(const std::string& text, const std::string& source);

  // Push registration
  static void PushNotificationRegistration();
  static void DidRegisterForRemoteNotificationsWithDeviceToken(const std::string& deviceToken);
  static void DidFailToRegisterForRemoteNotificationsWithError(const std::string& error);

  // Opened from a notification
  static void DidReceiveLocalNotification(const std::string& userInfo);
  static void DidReceiveRemoteNotification(const std::string& userInfo);
  static void UpdateIsNotificationAllowed(const std::string&) {}

  // The local hour (0-23) on the game's wall clock.
  static int CurrentLocalHour();
  static int64_t SecondsIntoHour();
  static nlohmann::ordered_json Dump();

  void Update(float dt) override;
};

}  // namespace qv
