/*
 * Decides which local notifications to schedule, obtains their texts, and turns a clicked
 * notification into coins owed to the player. Install must run first, as it connects the callbacks
 * and resets the state kept here. ScheduleLocalNotifications loads missing texts, then lets the
 * two family schedulers build records for AppNotificationHandler. In the other direction, a
 * click's payload is saved in the preferences and DidReceiveRemoteNotification moves its coins to
 * ArrearBonusStore once the game has left the launch scene. The scheduling, text and push steps
 * note their outcome in one report, which Dump shows.
 */
#include "services/notifications/app_notifications.h"

#include <charconv>
#include <ctime>

#include "frame/app_delegate_services.h"
#include "platform/assets/streaming_assets.h"
#include "platform/core/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/time/game_clock.h"
#include "platform/time/wall_clock.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/reachability.h"
#include "platform/net/http_client.h"
#include "platform/core/safe_json.h"
#include "services/notifications/app_notification_handler.h"
#include "services/notifications/desktop_notification_center.h"
#include "services/notifications/native_bridge.h"
#include "services/services_manager.h"
#include "state/arrear_bonus_store.h"
#include "state/game_helper.h"

namespace qv {
namespace {

using Json = nlohmann::ordered_json;
using Handler = AppNotificationHandler;

// Uses the engine's wall clock, so scheduling follows the game's idea of the time; the system
// clock serves only while no engine exists.
int64_t NowUnix() {
  Engine* e = Engine::Current();
  return e ? e->wallClock().NowUnixSeconds() : static_cast<int64_t>(std::time(nullptr));
}

// Returns 0 without an engine, so the caller must make sure the list is not empty before using the
// result as an index.
int RandomIndex(size_t size) {
  Engine* e = Engine::Current();
  return e ? e->RandomRange(0, static_cast<int>(size)) : 0;
}

// Whole decimal text of at most 18 digits as an unsigned number; nothing otherwise.
std::optional<uint64_t> Decimal(const std::string& text) {
  // Signs, spaces and decimal points are refused along with letters: "12" gives 12, while "-1",
  // "1.5" and "" give nothing. Eighteen digits always fit in 64 bits, which is why the result of
  // from_chars needs no check.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  uint64_t v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// What the log and dump show of the last scheduling and texts.
struct Report {
  std::string textsSource = "not loaded";
  std::string lastScheduling;
  std::vector<std::string> skipped;
  std::string pushRegistration = "not asked";
} g_report;

// True from the start of a texts download until its answer arrives.
bool g_contentRequestOpen = false;

}  // namespace

AppNotifications& AppNotifications::Host() {
  // Reuses the live instance, so repeated calls do not create a second object.
  if (AppNotifications* n = Instance()) return *n;
  return *GameObject::Create(kObjectName)->AddComponent<AppNotifications>();
}

void AppNotifications::Install() {
  NativeCallbacks::Get().didRegisterForRemoteNotifications = DidRegisterForRemoteNotificationsWithDeviceToken;
  NativeCallbacks::Get().didFailToRegisterForRemoteNotifications = DidFailToRegisterForRemoteNotificationsWithError;
  // A clicked desktop notification with coins leaves its payload where the game reads an opening
  // payload; coins of several clicks add up until the game takes them.
  DesktopNotificationCenter::onOpenedWithCoins = [](const std::string& payload) {
    AppDefault::UserNotifReceiveData add;
    // A payload that cannot be read, or that carries no coins, leaves the stored one untouched.
    if (!add.FromJsonText(payload)) return;
    const uint64_t coins = Decimal(add.coins).value_or(0);
    if (coins == 0) return;
    AppDefault::UserNotifReceiveData stored;
    const std::string old = GameHelper::Prefs().GetString(Handler::RemoteNotifUserInfo);
    if (!old.empty() && stored.FromJsonText(old)) {
      // With 50 coins stored and 30 in the new click, 80 are stored; the other fields stay those
      // of the earlier payload.
      stored.coins = std::to_string(Decimal(stored.coins).value_or(0) + coins);
    } else {
      // Nothing stored, or nothing readable, so the new payload takes its place.
      stored = add;
    }
    GameHelper::Prefs().SetString(Handler::RemoteNotifUserInfo, stored.ToJsonText());
    GameHelper::Prefs().Flush();
    // The empty argument makes the handler read the payload just stored, so the summed coins are
    // used and not only this click's.
    DidReceiveRemoteNotification("");
  };
  g_report = Report{};
  g_contentRequestOpen = false;
}

// Without this call per frame, due notifications would not be delivered and clicks would not be
// heard.
void AppNotifications::Update(float /*dt*/) { DesktopNotificationCenter::Get().Tick(Engine::Get().gameClock().time()); }

// ---- Permission (only Android asks) -----------------------------------------------------------------

void AppNotifications::AskNotificationPermission() {
  log::Info("AppManager:AskNotificationPermission => not needed on this platform");
}
// Zero keeps the version test below false, so permission counts as not required here.
int AppNotifications::GetAndroidVersion() { return 0; }
bool AppNotifications::IsNotificationPermissionRequired() { return GetAndroidVersion() > 32; }
bool AppNotifications::HasNotificationPermission() { return true; }
void AppNotifications::RequestNotificationPermission() {}

// ---- Scheduling ---------------------------------------------------------------------------------------

std::optional<int> AppNotifications::Frequency(const std::string& text) {
  const auto v = Decimal(text);
  if (!v) return std::nullopt;
  // Clamped before the cast to int: "3" gives 3, and "500" gives 64.
  return static_cast<int>(std::min<uint64_t>(*v, kMaxPerFamily));
}

int AppNotifications::CurrentLocalHour() {
  // Converted with the machine's time zone; localtime_r fills the caller's own struct rather than
  // a shared one.
  const std::time_t t = static_cast<std::time_t>(NowUnix());
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_hour;
}

// At 10:25:30 this gives 25 * 60 + 30 = 1530.
int64_t AppNotifications::SecondsIntoHour() {
  const std::time_t t = static_cast<std::time_t>(NowUnix());
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_min * 60 + local.tm_sec;
}

void AppNotifications::ScheduleLocalNotifications(bool isBackground) {
  // The texts are asked for once per scheduling: a failed load waits for the next one.
  struct Run {
    static void Go(bool isBackground, bool mayLoad) {
      // A foreground pass starts afresh. A background pass adds to what is pending, so the daily
      // entries from the last foreground pass stay.
      if (!isBackground) Handler::CancelAllNotifications();
      if (!GameHelper::NotificationContent) {
        if (!mayLoad) {
          log::Warn("AppManager:ScheduleLocalNotifications => no notification texts; nothing scheduled");
          g_report.lastScheduling = "no texts";
          return;
        }
        // Scheduling resumes in the callback with mayLoad false. If the load brought no texts, the
        // second pass logs and stops instead of loading again without end.
        LoadUserNotificationContentRequest([isBackground] { Go(isBackground, false); });
        return;
      }
      if (!GameHelper::AppConfigData) {
        log::Warn("AppManager:ScheduleLocalNotifications => AppConfigData is missing; nothing scheduled");
        g_report.lastScheduling = "no app configuration";
        return;
      }
      // Cleared only once texts and configuration are both there, so an abandoned pass keeps the
      // earlier list of skipped families.
      g_report.skipped.clear();
      const AppDefault::AppConfig& cfg = *GameHelper::AppConfigData;
      const AppDefault::UserNotifContent& texts = *GameHelper::NotificationContent;
      if (isBackground) {
        // Going to the background schedules the hourly family and the timed ones for 10 and 19
        // o'clock; coming to the foreground schedules only the daily family.
        ScheduleHourlyOrDailyBonusNotifications(&cfg.local_hourly_notification, &texts.hourly_notif, true);
        ScheduleTimedNotifications(10, &cfg.local_timed_notification, &texts.time_notif_10);
        ScheduleTimedNotifications(19, &cfg.local_timed_notification, &texts.time_notif_19);
      } else {
        ScheduleHourlyOrDailyBonusNotifications(&cfg.local_daily_notification, &texts.daily_notif, false);
      }
      g_report.lastScheduling = isBackground ? "background" : "foreground";
    }
  };
  Run::Go(isBackground, true);
}

// Null config or contents is allowed and schedules nothing. Texts are drawn at random for each
// entry, so the same one may come up more than once.
void AppNotifications::ScheduleHourlyOrDailyBonusNotifications(const AppDefault::UserNotifConfig* config,
                                                               const std::vector<AppDefault::UserNotifData>* contents,
                                                               bool isHourly) {
  const char* type = isHourly ? Handler::LocalNotifTypeHourly : Handler::LocalNotifTypeDaily;
  if (!config) return;
  const auto n = Frequency(config->frequency);
  if (!n) {
    // Only the first 40 characters are logged, which keeps a malformed value from flooding the
    // log.
    log::Warnf("AppManager:ScheduleHourlyOrDailyBonusNotifications => {} frequency '{}' is not a number; none scheduled",
               type, config->frequency.substr(0, 40));
    g_report.skipped.push_back(std::string(type) + ": frequency not a number");
    return;
  }
  // The check for an empty list must come before the loop, which indexes into it.
  if (*n == 0 || !contents || contents->empty()) {
    log::Infof("AppManager:ScheduleHourlyOrDailyBonusNotifications => nothing to schedule for {} ({})", type,
               *n == 0 ? "frequency 0" : "no texts");
    return;
  }
  const int64_t base = isHourly ? 3600 : 86400;
  // A negative gap counts as 0, which puts the whole family at the same moment instead of running
  // backwards.
  const int64_t gap = std::max<int64_t>(0, config->gap);
  // An hourly family with frequency 3 and gap 600 comes after 3600, 4200 and 4800 seconds.
  for (int i = 0; i < *n; ++i) {
    const AppDefault::UserNotifData& text = (*contents)[static_cast<size_t>(RandomIndex(contents->size()))];
    // The identifier depends only on type and index, so scheduling the family again replaces
    // entries instead of doubling them. The sound and badge frequencies count from the front: a
    // sound_frequency of 2 gives sound to entries 0 and 1 only.
    AppNotificationSchedulingData d(base + gap * i, type, GameHelper::LocalNotifIdentifier + "_" + type + "_" + std::to_string(i),
                                    text.title, text.message, text.coins, i < config->sound_frequency,
                                    i < config->badge_frequency ? 1 : 0, config->color_frequency > 0, text.imageTag);
    Handler::ScheduleLocalNotification(d, {});
  }
}

// Same rules as the hourly and daily families, except that the first delay is worked out from the
// current hour.
void AppNotifications::ScheduleTimedNotifications(int atHour, const AppDefault::UserNotifConfig* config,
                                                  const std::vector<AppDefault::UserNotifData>* contentArr) {
  if (!config) return;
  const auto n = Frequency(config->frequency);
  if (!n) {
    log::Warnf("AppManager:ScheduleTimedNotifications => frequency '{}' is not a number; none scheduled",
               config->frequency.substr(0, 40));
    g_report.skipped.push_back("Timed_" + std::to_string(atHour) + ": frequency not a number");
    return;
  }
  if (*n == 0 || !contentArr || contentArr->empty()) {
    log::Infof("AppManager:ScheduleTimedNotifications => nothing to schedule at {} ({})", atHour,
               *n == 0 ? "frequency 0" : "no texts");
    return;
  }
  const int hour = CurrentLocalHour();
  // At least three hours must lie ahead. For 10 o'clock, hour 6 gives 4 and goes on, while hour 8
  // gives 2 and stops; an hour already past gives a negative difference and stops too.
  if (atHour - hour < 3) return;
  // From hour 6 to 10 this is 4 * 3600 = 14400 seconds.
  const int64_t first = static_cast<int64_t>(atHour - hour) * 3600;
  const int64_t gap = std::max<int64_t>(0, config->gap);
  for (int i = 0; i < *n; ++i) {
    const AppDefault::UserNotifData& text = (*contentArr)[static_cast<size_t>(RandomIndex(contentArr->size()))];
    // The target hour is part of the identifier, so the 10 and 19 o'clock families do not replace
    // each other's entries.
    AppNotificationSchedulingData d(first + gap * i, Handler::LocalNotifTypeTimed,
                                    GameHelper::LocalNotifIdentifier + "_Timed_" + std::to_string(atHour) + "_" +
                                        std::to_string(i),
                                    text.title, text.message, text.coins, i < config->sound_frequency,
                                    i < config->badge_frequency ? 1 : 0, config->color_frequency > 0, text.imageTag);
    Handler::ScheduleLocalNotification(d, {});
  }
}

// ---- Texts ------------------------------------------------------------------------------------------

bool AppNotifications::SetNotificationContent(const std::string& text, const std::string& source) {
  // Parsed into a local first and moved into GameHelper only on success, so texts loaded earlier
  // survive an unreadable answer.
  AppDefault::UserNotifContent content;
  const Json j = SafeJson::Parse<Json>(text, "AppManager:NotificationContent");
  if (!j.is_object() || !content.FromJson(j)) {
    log::Warnf("AppManager:LoadUserNotificationContentRequest => the {} texts cannot be read; none set", source);
    g_report.textsSource = source + " (unreadable)";
    return false;
  }
  GameHelper::NotificationContent = std::move(content);
  g_report.textsSource = source;
  return true;
}

void AppNotifications::LoadLocalFileForNotificationContent(std::function<void()> callback) {
  // The callback runs even when the built-in texts cannot be read, so it must check for the
  // content itself.
  ReadStreamingAsset(kBuiltInFile, [callback = std::move(callback)](const std::string& text) {
    SetNotificationContent(text, "built-in");
    if (callback) callback();
  });
}

void AppNotifications::LoadUserNotificationContentRequest(std::function<void()> callback) {
  // Without a configuration address or a connection there is nothing to download.
  if (GameHelper::AwsConfigURL.empty() || !NativeBridge::isInternetAvailableNative())
    return LoadLocalFileForNotificationContent(std::move(callback));
  std::string url = GameHelper::AwsConfigURL;
  // The texts' address is the configuration's with "config" replaced: "a/config.json" becomes
  // "a/notification_message.json". The step of 20 is the length of the new word, so the search
  // resumes just after it.
  for (size_t pos = 0; (pos = url.find("config", pos)) != std::string::npos; pos += 20)
    url.replace(pos, 6, "notification_message");
  if (g_contentRequestOpen) {
    // One download at a time; a second caller takes the built-in texts rather than waiting.
    return LoadLocalFileForNotificationContent(std::move(callback));
  }
  g_contentRequestOpen = true;
  // The timeout goes in as 10 * 1000 = 10000.
  HttpClient::Instance().Get(url, static_cast<long>(kTextsTimeoutSeconds * 1000),
                             [callback = std::move(callback)](const HttpResponse& r) {
                               // Cleared before any callback runs, so a callback may itself start
                               // another download.
                               g_contentRequestOpen = false;
                               // Anything but a readable 200 answer falls back to the built-in texts.
                               if (r.ok && r.status == 200 && !r.body.empty() &&
                                   SetNotificationContent(r.body, "downloaded")) {
                                 if (callback) callback();
                                 return;
                               }
                               log::Warnf("AppManager:DownloadUserNotificationContentFile => {}; built-in texts",
                                          r.ok ? "unreadable answer" : r.Describe());
                               // SetNotificationContent may already have reported the download as
                               // unreadable; the built-in load then overwrites that entry in the
                               // report.
                               LoadLocalFileForNotificationContent(callback);
                             });
}

// ---- Push registration ------------------------------------------------------------------------------

void AppNotifications::PushNotificationRegistration() {
  // An empty or placeholder token means the platform has not given a real one, so registration is
  // asked for. A stored token takes the same path as a fresh one, which gives the server update
  // another chance.
  const std::string token = GameHelper::RemoteNotifDeviceToken();
  if (token.empty() || token == kPlaceholderToken) {
    g_report.pushRegistration = "registering";
    Handler::RegisterUserNotifications();
    return;
  }
  DidRegisterForRemoteNotificationsWithDeviceToken(token);
}

void AppNotifications::DidRegisterForRemoteNotificationsWithDeviceToken(const std::string& deviceToken) {
  // The token is stored locally in every case; only the server update is left out once this
  // session's flag is set.
  GameHelper::SetRemoteNotifDeviceToken(deviceToken);
  g_report.pushRegistration = "registered";
  if (GameHelper::PushNotificationTokenUpdatedOnServerThisSession) return;
  ServicesManager::UpdatePlayerData("device_token", deviceToken, std::string(ServicesManager::ActionSingleReplace), "",
                                    nullptr, nullptr);
}

void AppNotifications::DidFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
  log::Warnf("AppManager:DidFailToRegisterForRemoteNotificationsWithError => {}", error);
  g_report.pushRegistration = "failed: " + error;
}

// ---- Opened from a notification ---------------------------------------------------------------------

void AppNotifications::DidReceiveLocalNotification(const std::string& userInfo) {
  // The argument wins over the stored payload; an empty argument means the stored one is to be
  // used.
  const std::string payload =
      !userInfo.empty() ? userInfo : GameHelper::Prefs().GetString(Handler::LocalNotifUserInfo);
  if (payload.empty()) {
    log::Info("AppManager:DidReceiveLocalNotification => no payload");
    return;
  }
  // The stored payload is dropped once seen, even if the argument was used. No coins are credited
  // on this path.
  GameHelper::Prefs().DeleteKey(Handler::LocalNotifUserInfo);
  GameHelper::Prefs().Flush();
}

// An empty argument means the payload stored in the preferences, which is how the click handler
// set by Install calls this.
void AppNotifications::DidReceiveRemoteNotification(const std::string& userInfo) {
  const std::string payload =
      !userInfo.empty() ? userInfo : GameHelper::Prefs().GetString(Handler::RemoteNotifUserInfo);
  if (payload.find_first_not_of(" \t\r\n") == std::string::npos) {
    log::Info("AppManager:DidReceiveRemoteNotification => no payload");
    return;
  }
  AppDefault::UserNotifReceiveData data;
  data.FromJsonText(payload);
  uint64_t coins = Decimal(data.coins).value_or(0);
  // Exactly 1,000,000,000 passes; one more counts as nothing.
  if (coins > static_cast<uint64_t>(kMaxCoins)) {
    log::Warnf("AppManager:DidReceiveRemoteNotification => {} coins is not a believable amount; nothing credited",
               data.coins);
    coins = 0;
  }
  // During the launch scene this returns before the key is deleted, so a stored payload waits for
  // a later call.
  if (coins == 0 || GameHelper::CurrentSceneId == SceneId::SceneIdLaunch) return;
  GameHelper::Prefs().DeleteKey(Handler::RemoteNotifUserInfo);
  // Added to what is still owed (a server arrear may be waiting too), stored before the key goes.
  AppDefault::RewardsData bonus;
  bonus.coins = static_cast<decltype(bonus.coins)>(coins);
  ArrearBonusStore::Add(bonus);
  GameHelper::Prefs().Flush();
  log::Infof("AppManager:DidReceiveRemoteNotification => {} coins owed from a notification", coins);
  // The bonus is already recorded as owed, so a missing display service only means that nothing is
  // shown now.
  if (const auto& show = AppDelegateServices::Get().showArrearBonus) show("Arrear Bonus");
}

Json AppNotifications::Dump() {
  // Starts from the desktop centre's own dump and adds this side's entries to it.
  Json j = DesktopNotificationCenter::Get().Dump();
  j["texts"] = g_report.textsSource;
  j["lastScheduling"] = g_report.lastScheduling;
  j["skipped"] = g_report.skipped;
  j["pushRegistration"] = g_report.pushRegistration;
  // Tells only whether a token is there, which keeps the token itself out of the dump.
  j["deviceToken"] = GameHelper::RemoteNotifDeviceToken().empty() ? "none" : "stored";
  j["openingPayload"] = GameHelper::Prefs().GetString(Handler::RemoteNotifUserInfo);
  return j;
}

}  // namespace qv
