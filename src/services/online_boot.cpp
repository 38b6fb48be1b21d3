#include "services/online_boot.h"

#include "board/board_services.h"
#include "frame/app_delegate.h"
#include "meta/meta_services.h"
#include "platform/automation/state_dump.h"
#include "platform/backend/window_raise.h"
#include "services/ads/ad_manager.h"
#include "services/analytics/analytics_event_queue.h"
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
  // The home and its settings popup: login with the shared completions (signed in as
  // "Facebook", the home again; or the login-error alert), logout back to a guest and the home
  // again, and the notification steps of the landing and of the focus.
  MetaServices& meta = MetaServices::Get();
  meta.login = [](std::function<void()> success, std::function<void(const std::string&)> error) {
    AppDelegate::Host().LoginFb(
        [success = std::move(success)] {
          AppDelegate::Host().OnFbLogin();
          if (success) success();
        },
        [error = std::move(error)](const std::string& msg) {
          AppDelegate::Host().OnFbError(msg);
          if (error) error(msg);
        });
  };
  meta.logout = [](std::function<void()> done) {
    AppManager::LogoutFb(done ? std::move(done) : [] { AppDelegate::Host().LoadSceneHavingName("HomeScene"); });
  };
  meta.scheduleForegroundNotifications = [] { AppNotifications::ScheduleLocalNotifications(false); };
  meta.processPendingNotifications = [] {
    AppNotifications::DidReceiveLocalNotification("");
    AppNotifications::DidReceiveRemoteNotification("");
  };
  meta.registerForPushNotifications = [] { AppNotifications::PushNotificationRegistration(); };
  // The ads' records: a watched ad is the ad-watch event; revenue records go out as they are.
  AdReports::SetSink([](const AdReportRecord& r) {
    if (r.name == "ad_watch" && r.params.is_object() && r.params.contains("kind") && r.params["kind"].is_string())
      return AppEventsTracking::TrackWatchAdsCountEvent(r.params["kind"].get<std::string>());
    if (r.sink == "attribution")
      return NativeBridge::trackAttributionEvent(r.name, "params", r.params.dump(-1, ' ', false,
                                                                                 nlohmann::ordered_json::error_handler_t::replace));
    AppEventsTracking::TrackAnalyticsEventString(r.name, "params", r.params.dump(-1, ' ', false,
                                                                                 nlohmann::ordered_json::error_handler_t::replace));
  });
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
