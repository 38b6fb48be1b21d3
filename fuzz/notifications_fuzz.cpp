// The notification texts and schedules: the texts file (built in or downloaded), the application
// settings' notification families, and a notification's payload when it opens the game. Scheduling
// stays within its limits, and a payload never credits an unbelievable amount.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "fuzz_support.h"
#include "platform/core/app_paths.h"
#include "platform/prefs/memory_pref_store.h"
#include "services/notifications/app_notification_handler.h"
#include "services/notifications/app_notifications.h"
#include "state/game_helper.h"

namespace {

using qv::AppNotifications;
using qv::GameHelper;

// Keeps what would reach the device, and checks it.
class Recorder : public qv::INotification {
 public:
  // Calls counted since the last reset; the target sets it to zero for each input before
  // scheduling.
  int scheduled = 0;
  void RegisterUserNotification() override {}
  void ScheduleLocalNotification(const qv::AppNotificationSchedulingData& d,
                                 const std::vector<qv::NotificationAction>&) override {
    ++scheduled;
    qv::fuzz::Check(d.secondsFromNow >= 0, "a notification scheduled in the past");
    // Bounds the length of the reward's text, not its value: 20 characters pass, 21 abort.
    qv::fuzz::Check(d.rewardCoins.size() <= 20, "a reward that is not a believable number");
  }
  void CancelNotification(const std::string&) override {}
  void CancelAllNotifications() override {}
  void deleteLocalNotificationKey() override {}
};

// Set up on the first call and kept for the whole process, because the handler, hooks and data
// folder are global. The target calls it before it touches GameHelper, so that the hooks are in
// place by then.
Recorder& Device() {
  static std::shared_ptr<Recorder> r = [] {
    // The process id in the folder name keeps fuzzers running side by side out of each other's
    // data.
    qv::AppPaths::SetDataDir(std::filesystem::temp_directory_path() / ("qv-fuzz-notif-" + std::to_string(::getpid())));
    qv::GameHelperHooks& h = GameHelper::Hooks();
    // Hands the candidate straight back, so no native identity store is needed.
    h.getOrKeepNativeId = [](const std::string&, const std::string& candidate) { return candidate; };
    h.deviceFacts = [] { return qv::DeviceFacts{2048, "Linux", "6", "fuzz", "1", "1.0", "fuzz-device"}; };
    auto rec = std::make_shared<Recorder>();
    qv::AppNotificationHandler::Set(rec);
    return rec;
  }();
  return *r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::Quiet();
  Recorder& device = Device();
  qv::fuzz::Input in(data, size);
  (void)in.Byte();
  // The pieces are, in order, the application settings, the notification texts and the payload.
  const std::vector<std::string_view> p = in.Split(qv::fuzz::kSeparator);
  // A missing piece reads as empty, so an input with a single text still goes through every step:
  // with one piece, piece(1) and piece(2) are both "".
  auto piece = [&p](size_t k) { return std::string(k < p.size() ? p[k] : std::string_view()); };

  // A new store for each input, put in place before the records are loaded, so nothing stored by
  // an earlier input is read back and a crash can be replayed from its input alone.
  GameHelper::UseStore(std::make_shared<qv::MemoryPrefStore>());
  GameHelper::LoadRecordsAtLaunch();
  qv::AppDefault::AppConfig cfg;
  // The result is not needed: a record that cannot be read stays at its defaults, and scheduling
  // is then tried with those.
  cfg.FromJsonText(piece(0));
  GameHelper::AppConfigData = cfg;
  // Reset after the launch loading, so that only what follows counts towards the limit.
  device.scheduled = 0;
  // NotificationContent is dereferenced only once the texts have been accepted.
  if (AppNotifications::SetNotificationContent(piece(1), "fuzz")) {
    const auto& texts = *GameHelper::NotificationContent;
    AppNotifications::ScheduleHourlyOrDailyBonusNotifications(&cfg.local_hourly_notification, &texts.hourly_notif, true);
    AppNotifications::ScheduleHourlyOrDailyBonusNotifications(&cfg.local_daily_notification, &texts.daily_notif, false);
    // Both timed calls share one settings family; the number passed has to match the text set, 10
    // with time_notif_10 and 19 with time_notif_19.
    AppNotifications::ScheduleTimedNotifications(10, &cfg.local_timed_notification, &texts.time_notif_10);
    AppNotifications::ScheduleTimedNotifications(19, &cfg.local_timed_notification, &texts.time_notif_19);
    // Four scheduling calls were made, so the total may reach four times the limit of one family.
    qv::fuzz::Check(device.scheduled <= 4 * AppNotifications::kMaxPerFamily, "more notifications than the limits allow");
  }
  // The game opened from a notification, on the home screen.
  GameHelper::CurrentSceneId = qv::SceneId::SceneIdHome;
  // The same payload goes through the local and the remote entry, as either can open the game.
  AppNotifications::DidReceiveLocalNotification(piece(2));
  AppNotifications::DidReceiveRemoteNotification(piece(2));
  // A payload may leave no bonus at all, which is a valid outcome; the amount is checked only when
  // one is pending after both calls.
  if (GameHelper::ArrearBonus)
    qv::fuzz::Check(GameHelper::ArrearBonus->coins <= AppNotifications::kMaxCoins, "an unbelievable credit");
  return 0;
}
