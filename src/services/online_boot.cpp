#include "services/online_boot.h"

#include "board/board_services.h"
#include "platform/automation/state_dump.h"
#include "platform/backend/window_raise.h"
#include "services/analytics/app_events_tracking.h"
#include "services/app_life_cycle.h"
#include "services/launch_manager.h"
#include "services/notifications/app_notifications.h"
#include "services/notifications/desktop_notification_center.h"
#include "services/notifications/native_bridge.h"
#include "services/social/fb_manager.h"

namespace qv {

void BootOnlineServices() {
  FBManager::Install();
  AppNotifications::Install();
  LaunchHooks& launch = LaunchManager::Hooks();
  launch.pushNotificationRegistration = [] { AppNotifications::PushNotificationRegistration(); };
  launch.loadUserNotificationContent = [] { AppNotifications::LoadUserNotificationContentRequest(nullptr); };
  launch.initAttributionSdk = [] { AppEventsTracking::Host().InitAttributionSDK(); };
  AppLifeCycle::Hooks().scheduleLocalNotifications = [](bool background) {
    AppNotifications::ScheduleLocalNotifications(background);
  };
  // The board reports milestones and asks for a review when a won level raised the player's level.
  BoardServices::Get().trackLevelEvent = [](int level) { AppEventsTracking::TrackLevelEvent(level); };
  BoardServices::Get().requestStoreInAppReview = [] { NativeBridge::requestStoreInAppReview(); };
  DesktopNotificationCenter::raiseWindow = [] {
    if (const auto& raise = RaiseWindowSlot()) raise();
  };
  // Persistent from the start: the notification centre delivers what fell due while closed, and
  // the analytics queue sends what an earlier run could not.
  AppNotifications::Host();
  AppEventsTracking::Host();
  AddOnlineDumpSections();
}

void AddOnlineDumpSections() {
  AddDumpSection("analytics", [] { return AppEventsTracking::Dump(); });
  AddDumpSection("login", [] { return FBManager::Dump(); });
  AddDumpSection("notifications", [] { return AppNotifications::Dump(); });
}

}  // namespace qv
