/*
 * Starts the attribution and analytics pair once, then turns level and ad milestones into named
 * events for both. InitAttributionSDK only sets things going: analytics readiness is decided in a
 * zero-wait callback, and the conversion report leaves from a later Update and goes on to
 * AttributionCallbacks. Update also pumps the event queue, so queued events need the live
 * component to be sent. The tracking calls are static and look the instance up themselves; without
 * one, or before analytics is ready, an analytics event is logged but not queued. Level milestones
 * already sent are remembered in the preferences.
 */
#include "services/analytics/app_events_tracking.h"

#include <filesystem>

#include "platform/core/app_paths.h"
#include "platform/core/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/time/game_clock.h"
#include "platform/time/wall_clock.h"
#include "platform/core/file_write.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "services/analytics/analytics_event_queue.h"
#include "services/analytics/attribution_callbacks.h"
#include "services/notifications/native_bridge.h"
#include "state/app_helper.h"
#include "state/game_helper.h"

namespace qv {
namespace {

using Json = nlohmann::ordered_json;

// The desktop's attribution stand-in: its device id, and the conversion report of an organic
// install (no campaign can lead to a desktop build), "is_first_launch" only the first time.
constexpr const char* kInstallMarker = "attribution_install.json";

std::string DesktopAttributionId() { return "desktop-" + GameHelper::PlayerDeviceId(); }

// The presence of the marker file decides "is_first_launch": the first call finds none, reports
// true and writes it, and later runs report false. If the write fails the report still goes out,
// and the next run counts as the first again.
std::string DesktopConversionReport() {
  const std::filesystem::path marker = AppPaths::DataDir() / kInstallMarker;
  std::error_code ec;
  // The error_code overload does not throw; a failed lookup gives false and so counts as a first
  // launch.
  const bool first = !std::filesystem::exists(marker, ec);
  // "Organic" matters to the receiver: it looks for "Non" in this text and, finding none, uses its
  // organic constant instead of a media_source field, which this report does not carry.
  Json report{{"af_status", "Organic"}, {"af_message", "organic install"}, {"is_first_launch", first}};
  if (first) {
    std::string why;
    // The stored time is not read back here; the file's existence alone is the signal.
    if (!WriteFileWhole(marker, Json{{"installed_unix", Engine::Get().wallClock().NowUnixSeconds()}}.dump(), &why))
      log::Warnf("AppEventsTracking:Attribution => cannot keep the install marker: {}", why);
  }
  return report.dump();
}

}  // namespace

// Callers get a working instance even when no scene has made one, because a new object with the
// component is created on demand.
AppEventsTracking& AppEventsTracking::Host() {
  if (AppEventsTracking* t = Instance()) return *t;
  return *GameObject::Create(kObjectName)->AddComponent<AppEventsTracking>();
}

void AppEventsTracking::AwakeSingleton() {}

// ---- Start ----------------------------------------------------------------------------------------

void AppEventsTracking::InitAttributionSDK() {
  // A second call ends here, so one instance sets up analytics once and delivers one conversion
  // report.
  if (_sdkStarted) return;
  _sdkStarted = true;
  log::Info("AppEventsTracking:InitAttributionSDK => attribution: our game server (organic installs)");
  // This returns before readiness is known, so analytics events tracked in the same frame are
  // logged but not queued.
  InitilaizeAnalyticsSDK();
  // Set before the report is made pending, so the id is in place when the report's receiver runs.
  GameHelper::AttributionId = DesktopAttributionId();
  log::Infof("AppEventsTracking:InitAttributionSDK => attribution id {}, customer user id {}",
             GameHelper::AttributionId, GameHelper::PlayerId());
  // Started: the conversion report arrives on a later frame, as the SDK's would.
  _conversionPending = true;
}

void AppEventsTracking::InitilaizeAnalyticsSDK() {
  // The dependency check answers on the main thread; here on the next frame.
  WeakRef<AppEventsTracking> self(this);
  // The component may be destroyed before the callback runs, so it holds a weak reference and does
  // nothing when the object is gone.
  CallAfterWait([self] {
    AppEventsTracking* t = self.get();
    if (!t) return;
    // Zero means available. Another status leaves analytics off, while the attribution side goes
    // on unaffected.
    if (DesktopDependencyStatus == 0) {
      t->_analyticsApp = true;
      t->_isAnalyticsReadyToUse = true;
      log::Info("AppEventsTracking:InitilaizeAnalyticsSDK => analytics collection enabled");
    } else {
      t->_isAnalyticsReadyToUse = false;
      log::Errorf("AppEventsTracking:InitilaizeAnalyticsSDK => Could not resolve all analytics dependencies: {}",
                  DesktopDependencyStatus);
    }
  }, 0);
}

void AppEventsTracking::Update(float /*dt*/) {
  // The flag is cleared before the call, so the report is delivered once whatever the receiver
  // does.
  if (_conversionPending) {
    _conversionPending = false;
    onConversionDataSuccess(DesktopConversionReport());
  }
  // Pumped even while analytics is not ready, so events kept in the file from an earlier run can
  // still go out. The retry wait is measured on this same game clock, so another clock must not be
  // passed here.
  AnalyticsEventQueue::Get().Pump(Engine::Get().gameClock().time());
}

// ---- Tracking ---------------------------------------------------------------------------------------

std::string AppEventsTracking::EventsTrackingSuffix() { return GameHelper::IsTestPlayer() ? "_test" : ""; }

// A key that was never written reads as 0, which means not recorded.
bool AppEventsTracking::IsEventRecorded(const std::string& eventkey) {
  return GameHelper::Prefs().GetInt(eventkey, 0) == 1;
}

// Flushed at once, so a milestone does not depend on a later save to be remembered in the next
// run.
void AppEventsTracking::SetFlagIfEventsRecorded(const std::string& eventKey) {
  GameHelper::Prefs().SetInt(eventKey, 1);
  GameHelper::Prefs().Flush();
}

// Walks down from the last entry and returns the first one not above num, so the array must be in
// ascending order. With the level array, 27 gives 25, 99 gives 30, 5000 gives 1000, and 4 gives 0,
// meaning no milestone.
int AppEventsTracking::CheckClosestValue(int num, const int* valArray, size_t count) {
  // The test comes before the decrement, so the unsigned index runs from count - 1 down to 0 and
  // an empty array skips the loop.
  for (size_t i = count; i-- > 0;)
    if (valArray[i] <= num) return valArray[i];
  return 0;
}

// Levels 25 to 29 all map to "level_achieved_25", so the first of them to get through sends the
// event and the flag stops the rest. The name includes the test suffix and is also the preference
// key, which keeps a test player's flags apart from the normal ones.
void AppEventsTracking::TrackLevelEvent(int level) {
  const int m = CheckClosestValue(level, levelEventsArray.data(), levelEventsArray.size());
  const std::string name = std::string(LevelAchievedEvent) + "_" + std::to_string(m) + EventsTrackingSuffix();
  // An offline call leaves without setting the flag, so a later call in the same range can still
  // send the milestone.
  if (GameHelper::IsEditor || m == 0 || IsEventRecorded(name) || !AppHelper::IsInternetAvailable()) return;
  NativeBridge::trackAttributionEvent(name, LevelAchievedParam, std::to_string(m));
  TrackAnalyticsEventInt(name, LevelAchievedParam, m);
  SetFlagIfEventsRecorded(name);
}

// Has no recorded flag, so repeated watches each send an event with the value 1. For an adType of
// "video" the name is "af_watch_video_ads" and the parameter "video_watch_ads"; the test suffix
// goes on the name alone.
void AppEventsTracking::TrackWatchAdsCountEvent(const std::string& adType) {
  if (GameHelper::IsEditor || !AppHelper::IsInternetAvailable()) return;
  const std::string name = "af_watch_" + adType + "_ads" + EventsTrackingSuffix();
  const std::string param = adType + "_" + WatchAdsEvent;
  NativeBridge::trackAttributionEvent(name, param, "1");
  TrackAnalyticsEventInt(name, param, 1);
}

// The log line comes before the readiness test, so it shows events that are not queued too. The
// number becomes text because the queue stores its values as strings.
void AppEventsTracking::TrackAnalyticsEventInt(const std::string& eventName, const std::string& paramName,
                                               int64_t value) {
  log::Infof("AppEventsTracking:TrackAnalyticsEventInt => {} {}={}", eventName, paramName, value);
  const AppEventsTracking* t = Instance();
  if (t && t->_isAnalyticsReadyToUse)
    AnalyticsEventQueue::Get().Enqueue("analytics", eventName, paramName, std::to_string(value));
}

// Formatting with "{}" gives the shortest text that reads back as the same double: 0.1 stays
// "0.1", where std::to_string would give "0.100000".
void AppEventsTracking::TrackAnalyticsEventDouble(const std::string& eventName, const std::string& paramName,
                                                  double value) {
  log::Infof("AppEventsTracking:TrackAnalyticsEventDouble => {} {}={}", eventName, paramName, value);
  const AppEventsTracking* t = Instance();
  if (t && t->_isAnalyticsReadyToUse)
    AnalyticsEventQueue::Get().Enqueue("analytics", eventName, paramName, fmt::format("{}", value));
}

void AppEventsTracking::TrackAnalyticsEventString(const std::string& eventName, const std::string& paramName,
                                                  const std::string& value) {
  log::Infof("AppEventsTracking:TrackAnalyticsEventString => {} {}={}", eventName, paramName, value);
  const AppEventsTracking* t = Instance();
  if (t && t->_isAnalyticsReadyToUse) AnalyticsEventQueue::Get().Enqueue("analytics", eventName, paramName, value);
}

// ---- Attribution listener ------------------------------------------------------------------------

void AppEventsTracking::onConversionDataSuccess(const std::string& conversionData) {
  AttributionCallbacks::Host().didReceiveConversionData(conversionData);
}
void AppEventsTracking::onConversionDataFail(const std::string& error) {
  AttributionCallbacks::Host().didReceiveConversionDataWithError(error);
}
void AppEventsTracking::onAppOpenAttribution(const std::string& attributionData) {
  AttributionCallbacks::Host().onAppOpenAttribution(attributionData);
}
void AppEventsTracking::onAppOpenAttributionFailure(const std::string& error) {
  AttributionCallbacks::Host().onAppOpenAttributionFailure(error);
}

// Extends the queue's own dump with the start state. It also works with no live instance, when
// both flags read false.
Json AppEventsTracking::Dump() {
  Json j = AnalyticsEventQueue::Get().Dump();
  const AppEventsTracking* t = Instance();
  j["sdkStarted"] = t && t->_sdkStarted;
  j["analyticsReady"] = t && t->_isAnalyticsReadyToUse;
  j["attributionId"] = GameHelper::AttributionId;
  j["mediaSource"] = GameHelper::AttributionMediaSource();
  j["suffix"] = EventsTrackingSuffix();
  return j;
}

}  // namespace qv
