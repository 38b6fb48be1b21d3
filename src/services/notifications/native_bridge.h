// The game's way to the platform's own side (the "plug-in"): ids kept outside the preference
// store, device facts, reachability, attribution events, the store's review, toasts and local
// notifications. `NativeBridge` wraps the calls; `NativePlugin` is the platform side, with a
// desktop implementation (native-id store, /proc and os-release, the desktop notification centre).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qv {

// One local notification as the platform side receives it.
struct NativeNotification {
  int64_t secondsFromNow = 0;
  std::string type;
  std::string identifier;
  std::string title;
  std::string message;
  std::string rewardCoins = "0";
  bool sound = true;
  bool badge = false;
  bool color = false;
  int32_t imageTag = 0;
};

class NativePlugin {
 public:
  // The desktop's review: when it last opened the store page (TimeStamp), and how seldom it may.
  static constexpr const char* kReviewAskedKey = "QvDesktopStoreReviewAsked";
  static constexpr int64_t kReviewGapSeconds = 120LL * 86400;
  virtual ~NativePlugin() = default;
  virtual std::string GetSetSpecificKeyToPref(const std::string& key, const std::string& data);
  virtual std::string GetDeviceSystemName();
  virtual std::string GetDeviceModel();
  virtual std::string GetDeviceOSVersion();
  virtual std::string GetBuildNumber();
  virtual bool isInternetAvailableNative();
  virtual void trackAttributionEventsAndroid(const std::string& eventName, const std::string& paramName,
                                             const std::string& paramValue);
  virtual void requestStoreInAppReview();
  virtual void showToastMessage(const std::string& message);
  // The platform answers later through the push-registration slots of the notifications.
  virtual void registerUserNotifications();
  virtual void scheduleNotification(const NativeNotification& n);
  virtual void cancelAllNotifications();
  virtual void deleteLocalNotificationKey();
};

// Where the platform side reports push registration (filled by the notification logic).
struct NativeCallbacks {
  std::function<void(const std::string& deviceToken)> didRegisterForRemoteNotifications;
  std::function<void(const std::string& error)> didFailToRegisterForRemoteNotifications;
  static NativeCallbacks& Get() {
    static NativeCallbacks c;
    return c;
  }
};

class NativeBridge {
 public:
  // The platform side in use (the desktop one unless a test sets another; nullptr restores it).
  static NativePlugin& Plugin();
  static void SetPlugin(std::shared_ptr<NativePlugin> plugin);

  static std::string GetSetUDIDToKeychain(const std::string& key, const std::string& data);
  static std::string GetDeviceSystemName();
  static std::string GetDeviceModel();
  static std::string GetDeviceOSVersion();
  static std::string GetBuildNumber();
  static bool isInternetAvailableNative();
  static void trackAttributionEvent(const std::string& eventName, const std::string& eventParamName,
                                    const std::string& eventParamValue);
  static void requestStoreInAppReview();
  static void showToastMessage(const std::string& message);
  // The store page the desktop's review opens.
  static std::string StorePageAddress();
};

}  // namespace qv
