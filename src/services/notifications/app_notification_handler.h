// Local notifications as the game schedules them: the record of one notification, the platform's
// `INotification` and the static facade `AppNotificationHandler` over the one in use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// One notification to be scheduled. There is no default constructor, so a delay, type and
// identifier must be given. The identifier matters most: the desktop centre keeps one pending
// entry per identifier and a newer one replaces the older.
struct AppNotificationSchedulingData {
  std::string type;
  std::string identifier;
  std::string title;
  std::string subtitle;
  std::string message1;
  std::string message2;
  std::string category;
  std::string soundName;
  // Coins travel as decimal text. The receiving side counts text that is not plain digits, or is
  // longer than 18 digits, as 0.
  std::string rewardCoins = "0";
  std::string bigIcon;
  std::string channel = "default";
  // A delay from the moment of scheduling, not a time of day; the desktop centre adds it to the
  // current time to get the due time.
  int64_t secondsFromNow = 0;
  int32_t badge = 0;
  int32_t imageTag = 0;
  bool sound = true;
  // On the desktop this raises the urgency of the notification rather than tinting it.
  bool color = false;
  bool vibrate = true;
  bool lights = true;

  AppNotificationSchedulingData(int64_t delay, std::string type, std::string identifier);
  AppNotificationSchedulingData(int64_t delay, std::string type, std::string identifier, std::string title,
                                std::string message);
  AppNotificationSchedulingData(int64_t delay, std::string type, std::string identifier, std::string title,
                                std::string message, std::string coins, bool sound, int32_t badge, bool color,
                                int32_t imageTag);
};

// An action button of a notification; the game attaches none.
struct NotificationAction {
  std::string identifier;
  std::string title;
  std::string icon;
  bool foreground = true;
  std::string handlerObject;
  std::string handlerMethod = "OnAction";
};

// What an implementation must offer to stand behind AppNotificationHandler. The virtual destructor
// allows deletion through this base type.
class INotification {
 public:
  virtual ~INotification() = default;
  virtual void RegisterUserNotification() = 0;
  virtual void ScheduleLocalNotification(const AppNotificationSchedulingData& data,
                                         const std::vector<NotificationAction>& actions) = 0;
  virtual void CancelNotification(const std::string& identifier) = 0;
  virtual void CancelAllNotifications() = 0;
  virtual void deleteLocalNotificationKey() = 0;
};


class AppNotificationHandler {
 public:
  // These type names are stored with each notification, and the hourly and daily ones also form
  // part of the identifier, so changing one stops new entries from replacing those already saved.
  static constexpr const char* LocalNotifTypeHourly = "Hourly";
  static constexpr const char* LocalNotifTypeDaily = "Daily";
  static constexpr const char* LocalNotifTypeTimed = "Timed";
  static constexpr const char* LocalNotifTypeSpecial = "Special";
  static constexpr const char* LocalNotifTypeCashback = "Cashback";
  static constexpr const char* LocalNotifUserInfo = "LocalNotificationUserInfo";
  // Preference keys under which an opening payload waits until the game takes it.
  static constexpr const char* RemoteNotifUserInfo = "RemoteNotificationUserInfo";

  static void RegisterUserNotifications();
  static void ScheduleLocalNotification(const AppNotificationSchedulingData& data,
                                        const std::vector<NotificationAction>& actions);
  static void CancelNotification(const std::string& identifier);
  static void CancelAllNotifications();
  static void deleteLocalNotificationKey();

  // The one in use (made on first use); tests may set another.
  static INotification& Current();
  // Shares ownership of the object, which lives at least until the next Set.
  static void Set(std::shared_ptr<INotification> n);
};

}  // namespace qv
