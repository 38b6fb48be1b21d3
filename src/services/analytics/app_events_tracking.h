// Level milestones and ad watches for the install-attribution and analytics services, once per
// run started shortly after launch. On the desktop both services are our own game server (through
// the analytics queue); the attribution side reports an organic install, as there is no campaign.
#pragma once

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "frame/app_manager.h"
#include "platform/core/persistent_singleton.h"

namespace qv {

class AppEventsTracking : public PersistentSingleton<AppEventsTracking, AppManager> {
 public:
  static constexpr const char* kObjectName = "AppEventsTracking";
  static constexpr std::array<int, 11> levelEventsArray{5, 10, 15, 20, 25, 30, 100, 250, 500, 750, 1000};
  static constexpr const char* LevelAchievedEvent = "level_achieved";
  static constexpr const char* LevelAchievedParam = "level";
  static constexpr const char* WatchAdsEvent = "watch_ads";

  // The live instance, made on a persistent object of its own when there is none.
  static AppEventsTracking& Host();

  // Start
  void InitAttributionSDK();
  void InitilaizeAnalyticsSDK();

  // Tracking
  static void TrackLevelEvent(int level);
  static void TrackWatchAdsCountEvent(const std::string& adType);
  static std::string EventsTrackingSuffix();
  static bool IsEventRecorded(const std::string& eventkey);
  static void SetFlagIfEventsRecorded(const std::string& eventKey);
  static int CheckClosestValue(int num, const int* valArray, size_t count);
  static void TrackAnalyticsEventInt(const std::string& eventName, const std::string& paramName, int64_t value);
  static void TrackAnalyticsEventDouble(const std::string& eventName, const std::string& paramName, double value);
  static void TrackAnalyticsEventString(const std::string& eventName, const std::string& paramName,
                                        const std::string& value);

  // The attribution SDK's listener
  void onConversionDataSuccess(const std::string& conversionData);
  void onConversionDataFail(const std::string& error);
  void onAppOpenAttribution(const std::string& attributionData);
  void onAppOpenAttributionFailure(const std::string& error);

  bool isAnalyticsReadyToUse() const { return _isAnalyticsReadyToUse; }
  bool sdkStarted() const { return _sdkStarted; }
  // The analytics dependency check's answer on this desktop (0 = available); tests set others.
  static inline int DesktopDependencyStatus = 0;

  void Update(float dt) override;
  static nlohmann::ordered_json Dump();

 protected:
  void AwakeSingleton() override;

 private:
  bool _isAnalyticsReadyToUse = false;
  bool _analyticsApp = false;  // the analytics SDK's default app object is held
  bool _sdkStarted = false;
  bool _conversionPending = false;
};

}  // namespace qv
