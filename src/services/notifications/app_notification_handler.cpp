/*
 * Routes the game's notification calls to whichever INotification is in use. The static facade
 * holds no state of its own: each call goes through Current, which reads a shared slot and fills
 * it with the native-bridge implementation when it is empty. That implementation turns a
 * scheduling record into the bridge's NativeNotification and passes it on.
 */
#include "services/notifications/app_notification_handler.h"

#include "platform/core/log.h"
#include "services/notifications/native_bridge.h"

namespace qv {
namespace {

// The platform's notifications through the native bridge.
class PlatformNotification : public INotification {
 public:
  void RegisterUserNotification() override { NativeBridge::Plugin().registerUserNotifications(); }
  // Translates field by field. The action list and record fields such as subtitle, channel and
  // vibrate go no further than this, so setting them has no effect on what the bridge receives.
  void ScheduleLocalNotification(const AppNotificationSchedulingData& d,
                                 const std::vector<NotificationAction>&) override {
    NativeNotification n;
    n.secondsFromNow = d.secondsFromNow;
    n.type = d.type;
    n.identifier = d.identifier;
    n.title = d.title;
    n.message = d.message1;
    n.rewardCoins = d.rewardCoins;
    n.sound = d.sound;
    // The bridge takes a flag, not a count: a badge of 3 becomes true, 0 or less becomes false.
    n.badge = d.badge > 0;
    n.color = d.color;
    n.imageTag = d.imageTag;
    NativeBridge::Plugin().scheduleNotification(n);
  }
  void CancelNotification(const std::string&) override {}
  void CancelAllNotifications() override { NativeBridge::Plugin().cancelAllNotifications(); }
  void deleteLocalNotificationKey() override { NativeBridge::Plugin().deleteLocalNotificationKey(); }
};

// A function-local static is made on first call, so use from another file's static initialiser
// does not depend on initialisation order.
std::shared_ptr<INotification>& Slot() {
  static std::shared_ptr<INotification> n;
  return n;
}

}  // namespace

// Fields not named in a constructor keep the defaults from their declarations, here coins of "0",
// sound on and no badge.
AppNotificationSchedulingData::AppNotificationSchedulingData(int64_t delay, std::string t, std::string id)
    : type(std::move(t)), identifier(std::move(id)), secondsFromNow(delay) {}
AppNotificationSchedulingData::AppNotificationSchedulingData(int64_t delay, std::string t, std::string id,
                                                             std::string ti, std::string msg)
    : type(std::move(t)), identifier(std::move(id)), title(std::move(ti)), message1(std::move(msg)),
      secondsFromNow(delay) {}
AppNotificationSchedulingData::AppNotificationSchedulingData(int64_t delay, std::string t, std::string id,
                                                             std::string ti, std::string msg, std::string coins,
                                                             bool snd, int32_t bdg, bool col, int32_t tag)
    : type(std::move(t)), identifier(std::move(id)), title(std::move(ti)), message1(std::move(msg)),
      rewardCoins(std::move(coins)), secondsFromNow(delay), badge(bdg), imageTag(tag), sound(snd), color(col) {}

// Never returns a null reference: an empty slot is filled first. The reference is good only until
// Set replaces the object, unless someone else also holds it.
INotification& AppNotificationHandler::Current() {
  if (!Slot()) Slot() = std::make_shared<PlatformNotification>();
  return *Slot();
}
// Setting null empties the slot, so the next call through Current goes back to the platform's
// implementation.
void AppNotificationHandler::Set(std::shared_ptr<INotification> n) { Slot() = std::move(n); }

void AppNotificationHandler::RegisterUserNotifications() { Current().RegisterUserNotification(); }
void AppNotificationHandler::ScheduleLocalNotification(const AppNotificationSchedulingData& data,
                                                       const std::vector<NotificationAction>& actions) {
  Current().ScheduleLocalNotification(data, actions);
}
void AppNotificationHandler::CancelNotification(const std::string& identifier) {
  Current().CancelNotification(identifier);
}
void AppNotificationHandler::CancelAllNotifications() { Current().CancelAllNotifications(); }
void AppNotificationHandler::deleteLocalNotificationKey() { Current().deleteLocalNotificationKey(); }

}  // namespace qv
