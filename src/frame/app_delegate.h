// The persistent application object: hosts scene loads and every delayed routine that must outlive
// a scene. The life-cycle duties (pause and resume, banners, notifications) are added from the
// services layer through its hooks.
#pragma once

#include <functional>
#include <string>

#include "frame/app_manager.h"
#include "platform/core/persistent_singleton.h"

namespace qv {

class AppDelegate;

struct AppDelegateHooks {
  // The kept instance woke, started, or the app moved to the background (true) and back (false).
  std::function<void(AppDelegate&)> awake;
  std::function<void(AppDelegate&)> start;
  std::function<void(AppDelegate&, bool paused)> applicationPause;
};

class AppDelegate : public PersistentSingleton<AppDelegate, AppManager> {
 public:
  static constexpr const char* kObjectName = "AppDelegate";

  static AppDelegateHooks& Hooks();
  // The live instance, made on a persistent object of its own when there is none yet.
  static AppDelegate& Host();

  // Starts loading the scene (replacing the current one) and calls the completion once it is in.
  // An unknown scene name logs and calls nothing.
  void LoadScene(const std::string& sceneName, std::function<void()> completion);

  void Start() override;
  void OnDestroy() override;

 protected:
  void AwakeSingleton() override;
};

}  // namespace qv
