/*
 * Forwards the game's static platform calls to one replaceable plug-in object and supplies that
 * object's desktop behaviour. A call enters through a NativeBridge wrapper, takes the plug-in held
 * in a single shared slot and lands in its virtual method, so a plug-in set with SetPlugin
 * receives the wrapped calls. The desktop methods mostly hand over to device, toast, analytics and
 * notification-centre code, while the review request also keeps the time of its last opening in
 * the preference store. Scheduling and push registration have no wrapper here and are reached
 * through Plugin().
 */
#include "services/notifications/native_bridge.h"

#include "platform/core/log.h"
#include "platform/prefs/pref_store.h"
#include "platform/core/reachability.h"
#include "platform/device/device_info.h"
#include "platform/device/toast.h"
#include "platform/device/url_opener.h"
#include "services/analytics/analytics_event_queue.h"
#include "services/notifications/desktop_notification_center.h"
#include "state/game_helper.h"
#include "state/game_helper_hooks.h"

namespace qv {
namespace {
// Built on first use, so the slot holds a desktop plug-in before anyone calls SetPlugin, whatever
// the order of start-up.
std::shared_ptr<NativePlugin>& Slot() {
  static std::shared_ptr<NativePlugin> p = std::make_shared<NativePlugin>();
  return p;
}
}  // namespace

// ---- The desktop's platform side ----------------------------------------------------------------

std::string NativePlugin::GetSetSpecificKeyToPref(const std::string& key, const std::string& data) {
  return DesktopGetOrKeepNativeId(key, data);
}
std::string NativePlugin::GetDeviceSystemName() { return DeviceInfo::SystemName(); }
std::string NativePlugin::GetDeviceModel() { return DeviceInfo::DeviceModel(); }
std::string NativePlugin::GetDeviceOSVersion() { return DeviceInfo::OSVersion(); }
std::string NativePlugin::GetBuildNumber() { return DeviceInfo::BuildNumber(); }
bool NativePlugin::isInternetAvailableNative() { return Reachability::IsReachable(); }
void NativePlugin::trackAttributionEventsAndroid(const std::string& eventName, const std::string& paramName,
                                                 const std::string& paramValue) {
  AnalyticsEventQueue::Get().Enqueue("attribution", eventName, paramName, paramValue);
}
// A stored time of -1 means the page was never opened. The gap is 120 * 86400 = 10368000 seconds:
// 10367999 seconds after the last opening the page stays closed, at 10368000 it opens again.
void NativePlugin::requestStoreInAppReview() {
  // The desktop has no in-app review sheet: the store page opens instead. A store shows its sheet
  // rarely whatever the game asks; here the page opens at most once per kReviewGapSeconds.
  PrefStore& prefs = GameHelper::Prefs();
  const int64_t now = GameHelper::TimeStamp();
  const int64_t last = prefs.GetInt(kReviewAskedKey, -1);
  // A clock set back makes now smaller than last; the request then goes through and stores the new
  // time, instead of blocking until the clock catches up.
  if (last >= 0 && now - last < kReviewGapSeconds && now >= last) {
    log::Info("NativeBridge:requestStoreInAppReview => asked lately; the store page stays closed");
    return;
  }
  // Stored and flushed before the browser is asked, so the gap counts from the request whether or
  // not a page appears.
  prefs.SetInt(kReviewAskedKey, now);
  prefs.Flush();
  UrlOpener::Open(NativeBridge::StorePageAddress());
}
void NativePlugin::showToastMessage(const std::string& message) { Toast::Show(message); }
void NativePlugin::registerUserNotifications() {
  // Push messages need a push service, which a desktop does not have; local notifications work.
  const auto& fail = NativeCallbacks::Get().didFailToRegisterForRemoteNotifications;
  // Runs inside the registration call, so the slot must be filled beforehand; calling an empty
  // std::function would throw.
  if (fail) fail("no push service on this desktop");
}
void NativePlugin::scheduleNotification(const NativeNotification& n) { DesktopNotificationCenter::Get().Schedule(n); }
void NativePlugin::cancelAllNotifications() { DesktopNotificationCenter::Get().CancelAll(); }
void NativePlugin::deleteLocalNotificationKey() { GameHelper::Prefs().DeleteKey("LocalNotificationUserInfo"); }

// ---- The wrappers -----------------------------------------------------------------------------------

NativePlugin& NativeBridge::Plugin() { return *Slot(); }
void NativeBridge::SetPlugin(std::shared_ptr<NativePlugin> plugin) {
  // Replacing the plug-in drops the slot's share of the old one, so a reference from Plugin()
  // should not be kept across this call.
  Slot() = plugin ? std::move(plugin) : std::make_shared<NativePlugin>();
}

std::string NativeBridge::GetSetUDIDToKeychain(const std::string& key, const std::string& data) {
  return Plugin().GetSetSpecificKeyToPref(key, data);
}
std::string NativeBridge::GetDeviceSystemName() { return Plugin().GetDeviceSystemName(); }
std::string NativeBridge::GetDeviceModel() { return Plugin().GetDeviceModel(); }
std::string NativeBridge::GetDeviceOSVersion() { return Plugin().GetDeviceOSVersion(); }
std::string NativeBridge::GetBuildNumber() { return Plugin().GetBuildNumber(); }
bool NativeBridge::isInternetAvailableNative() { return Plugin().isInternetAvailableNative(); }
void NativeBridge::trackAttributionEvent(const std::string& eventName, const std::string& eventParamName,
                                         const std::string& eventParamValue) {
  log::Infof("NativeBridge:trackAttributionEvent => {} {}={}", eventName, eventParamName, eventParamValue);
  Plugin().trackAttributionEventsAndroid(eventName, eventParamName, eventParamValue);
}
void NativeBridge::requestStoreInAppReview() { Plugin().requestStoreInAppReview(); }
void NativeBridge::showToastMessage(const std::string& message) { Plugin().showToastMessage(message); }

// The id is the configured Android one, else the general AppId, else the built-in one, which also
// serves when no configuration is loaded.
std::string NativeBridge::StorePageAddress() {
  std::string id = GameHelper::AwsConfigData ? GameHelper::AwsConfigData->AndroidAppId : std::string();
  if (id.empty() && GameHelper::AwsConfigData) id = GameHelper::AwsConfigData->AppId;
  if (id.empty()) id = "com.quorvel.app";
  return "https://play.google.com/store/apps/details?id=" + id;
}

}  // namespace qv
