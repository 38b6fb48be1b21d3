// Local notifications on the game clock: the scheduling table, the texts and their fallbacks,
// push registration, coins from a clicked notification credited once, and the desktop centre.
#include <fstream>

#include "frame/app_delegate_services.h"
#include "platform/assets/streaming_assets.h"
#include "platform/core/app_pause.h"
#include "services/app_life_cycle.h"
#include "platform/core/log.h"
#include "platform/time/wall_clock.h"
#include "services/notifications/app_notification_handler.h"
#include "services/notifications/app_notifications.h"
#include "services/online/online_fixture.h"
#include "state/arrear_bonus_store.h"

namespace qv::onlinetest {
namespace {

// Tests that drive notification scheduling and reward handling on a controllable clock. Most of
// them run through a fixture that installs a recording handler, so each scheduling call can be
// read back as a list of delays and identifiers. The tests that pass a null handler exercise the
// desktop centre instead: they schedule through the native bridge, move the clock, run frames and
// then click or inspect what was delivered. Configuration, texts and the pending bonus live in
// process-wide state, so a test sets them before scheduling and puts shared hooks back afterwards.
struct Scheduled {
  int64_t delay;
  std::string identifier;
  bool sound;
  int32_t badge;
  bool color;
};

// Stands in for the platform handler and keeps the set of notifications that would still be
// pending. Cancelling everything empties the list as well as counting the call, so after a
// foreground run the list holds just what that run scheduled.
class RecordingNotification : public INotification {
 public:
  std::vector<Scheduled> scheduled;
  int cancelAll = 0;
  int registered = 0;
  void RegisterUserNotification() override { ++registered; }
  void ScheduleLocalNotification(const AppNotificationSchedulingData& d, const std::vector<NotificationAction>& a) override {
    // Scheduled notifications are expected to carry no action buttons.
    EXPECT_TRUE(a.empty());
    scheduled.push_back({d.secondsFromNow, d.identifier, d.sound, d.badge, d.color});
  }
  void CancelNotification(const std::string&) override {}
  void CancelAllNotifications() override {
    ++cancelAll;
    scheduled.clear();
  }
  void deleteLocalNotificationKey() override {}
};

// Coins stay a string here, as in the notification texts; "0" means a text without a reward.
AppDefault::UserNotifData Text(const std::string& title, const std::string& coins = "0") {
  AppDefault::UserNotifData d;
  d.title = title;
  d.message = title + " body";
  d.coins = coins;
  return d;
}

using DelayList = std::vector<std::pair<int64_t, std::string>>;

// Gives each family exactly one text and distinct settings, so a scheduled entry can be traced to
// its family by identifier and spacing. Config and texts are assigned directly, so these tests
// need no download before scheduling.
class NotificationsTest : public OnlineTest {
 protected:
  std::shared_ptr<RecordingNotification> rec = std::make_shared<RecordingNotification>();

  void SetUp() override {
    // The base runs first because it creates the harness and boots the services; the recorder is
    // then installed over whatever handler is in place.
    OnlineTest::SetUp();
    AppNotificationHandler::Set(rec);
    AppDefault::AppConfig cfg;
    // Three entries, sound on the first one, a badge on the first two, no colour, 7200 s apart.
    // With a first delay of 3600 this yields 3600, 10800 and 18000.
    cfg.local_hourly_notification = {"3", 1, 2, 0, 7200};
    // Two entries 600 s apart, the first a day ahead: 86400 and 87000. Both have sound, neither
    // has a badge, and colour is on.
    cfg.local_daily_notification = {"2", 2, 0, 1, 600};
    cfg.local_timed_notification = {"1", 1, 1, 0, 0};
    GameHelper::AppConfigData = cfg;
    AppDefault::UserNotifContent c;
    c.hourly_notif = {Text("h")};
    c.daily_notif = {Text("d")};
    c.time_notif_10 = {Text("t10")};
    c.time_notif_19 = {Text("t19")};
    GameHelper::NotificationContent = c;
  }
  void TearDown() override {
    AppNotificationHandler::Set(nullptr);
    // Tests install a lambda that captures a local vector by reference, so the hook must be
    // dropped before anything else can call it.
    AppDelegateServices::Get().showArrearBonus = nullptr;
    OnlineTest::TearDown();
  }
  // The wall clock at hh:mm today (UTC, the test's zone).
  void At(int hour, int minute) {
    // The clock is moved by a difference, which may be negative: going from 17:00 to 12:00 steps
    // back five hours. Flooring to a multiple of 86400 gives midnight only because the zone is
    // UTC.
    const double now = h->engine().wallClock().NowUnix();
    const double midnight = std::floor(now / 86400) * 86400;
    h->AdvanceWallClock(midnight + hour * 3600 + minute * 60 - now);
  }
  DelayList Delays() const {
    DelayList out;
    for (const auto& s : rec->scheduled) out.push_back({s.delay, s.identifier});
    return out;
  }
};

// Background runs schedule the hourly and timed families, foreground runs the daily one. A timed
// delay counts whole hours and ignores the minutes: at 6:30 the 10 o'clock entry is due in 10 - 6
// = 4 hours. The table also pins the cut-off: three hours ahead is still scheduled (7:00 for 10,
// 16:45 for 19), two hours is not (8:00 and 17:00).
TEST_F(NotificationsTest, BackgroundAndForegroundSets) {
  struct Case {
    int hour, minute;
    bool background;
    DelayList expect;
  };
  const std::vector<Case> cases = {
      {6, 30, true, {{3600, "QV_Hourly_0"}, {10800, "QV_Hourly_1"}, {18000, "QV_Hourly_2"}, {4 * 3600, "QV_Timed_10_0"},
                     {13 * 3600, "QV_Timed_19_0"}}},
      {7, 0, true, {{3600, "QV_Hourly_0"}, {10800, "QV_Hourly_1"}, {18000, "QV_Hourly_2"}, {3 * 3600, "QV_Timed_10_0"},
                    {12 * 3600, "QV_Timed_19_0"}}},
      {8, 0, true, {{3600, "QV_Hourly_0"}, {10800, "QV_Hourly_1"}, {18000, "QV_Hourly_2"}, {11 * 3600, "QV_Timed_19_0"}}},
      {16, 45, true, {{3600, "QV_Hourly_0"}, {10800, "QV_Hourly_1"}, {18000, "QV_Hourly_2"}, {3 * 3600, "QV_Timed_19_0"}}},
      {17, 0, true, {{3600, "QV_Hourly_0"}, {10800, "QV_Hourly_1"}, {18000, "QV_Hourly_2"}}},
      {12, 0, false, {{86400, "QV_Daily_0"}, {87000, "QV_Daily_1"}}},
  };
  for (const auto& c : cases) {
    // A background run does not cancel anything, so entries from the previous case would otherwise
    // stay in the list and break the comparison.
    rec->scheduled.clear();
    At(c.hour, c.minute);
    const int cancels = rec->cancelAll;
    AppNotifications::ScheduleLocalNotifications(c.background);
    EXPECT_EQ(Delays(), c.expect) << c.hour << ":" << c.minute;
    // Only the foreground run cancels the earlier notifications, and it does so exactly once.
    EXPECT_EQ(rec->cancelAll, cancels + (c.background ? 0 : 1));
  }
  // Sound for the first sound_frequency of a family, badge below badge_frequency, colour when > 0.
  At(6, 30);
  rec->scheduled.clear();
  AppNotifications::ScheduleLocalNotifications(true);
  EXPECT_TRUE(rec->scheduled[0].sound);
  EXPECT_FALSE(rec->scheduled[1].sound);
  EXPECT_EQ(rec->scheduled[1].badge, 1);
  EXPECT_EQ(rec->scheduled[2].badge, 0);
  // This run cancels the background set first, so indexes 0 and 1 below are the two daily entries.
  AppNotifications::ScheduleLocalNotifications(false);
  EXPECT_TRUE(rec->scheduled[1].sound);
  EXPECT_TRUE(rec->scheduled[0].color);
}

// The frequency is text and must be a whole positive number. Signs, fractions, words, an empty
// string and a value too large to parse all give no notifications, while a large but readable one
// such as 9999999 is capped at 64.
TEST_F(NotificationsTest, BadSettingsScheduleNothingForTheirFamily) {
  const std::vector<std::pair<std::string, size_t>> frequencies = {
      {"abc", 0}, {"-1", 0}, {"", 0}, {"1.5", 0}, {"0", 0}, {"2", 2}, {"99999999999999999999", 0}, {"9999999", 64}};
  for (const auto& [f, n] : frequencies) {
    rec->scheduled.clear();
    GameHelper::AppConfigData->local_daily_notification.frequency = f;
    AppNotifications::ScheduleLocalNotifications(false);
    EXPECT_EQ(rec->scheduled.size(), n) << "'" << f << "'";
  }
  // The frequency is still the large one from the last case, so the empty result comes from the
  // missing texts alone.
  GameHelper::NotificationContent->daily_notif.clear();
  AppNotifications::ScheduleLocalNotifications(false);
  EXPECT_TRUE(rec->scheduled.empty());
  GameHelper::AppConfigData.reset();
  AppNotifications::ScheduleLocalNotifications(true);
  EXPECT_TRUE(rec->scheduled.empty());
  EXPECT_TRUE(log::RecentContains("AppConfigData is missing"));
}

// The downloaded texts count only with status 200 and a parseable body. The 500 case carries the
// valid body to show that the status alone rejects it, and the success case comes last so its
// title can be read after the loop.
TEST_F(NotificationsTest, TextsAnsweredBadlyFallBackToTheBuiltInFile) {
  GameHelper::AwsConfigURL = server->ConfigUrl();
  const std::string good = R"({"daily_notif":[{"title":"From the server","message":"m","coins":"5"}]})";
  const std::vector<std::pair<Reply, std::string>> cases = {
      {{404, ""}, "built-in"}, {{200, ""}, "built-in"}, {{200, "<html>portal</html>"}, "built-in"},
      {{200, std::string(100, '[')}, "built-in"}, {{500, good}, "built-in"}, {{200, good}, "downloaded"}};
  for (const auto& [reply, source] : cases) {
    server->SetTexts(reply);
    // Cleared for each case so that texts loaded by the previous one cannot satisfy the check
    // below.
    GameHelper::NotificationContent.reset();
    bool done = false;
    AppNotifications::LoadUserNotificationContentRequest([&done] { done = true; });
    ASSERT_TRUE(RunUntil([&done] { return done; }, 15));
    ASSERT_TRUE(GameHelper::NotificationContent) << reply.status;
    EXPECT_EQ(AppNotifications::Dump()["texts"], source) << reply.status << " " << reply.body.substr(0, 20);
  }
  EXPECT_EQ(GameHelper::NotificationContent->daily_notif[0].title, "From the server");
}

// Both sources fail: the server answers 404 and the local file is not valid JSON. The single hit
// shows that a failed load does not make scheduling ask again in a loop.
TEST_F(NotificationsTest, SchedulingAsksForTheTextsOnceWhenNoneCanBeRead) {
  const auto dir = h->dataDir() / "assets";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "notification_message.json") << "{ garbled";
  const std::string location = StreamingAssets::Location();
  StreamingAssets::SetLocation(dir.string());
  GameHelper::AwsConfigURL = server->ConfigUrl();
  server->SetTexts({404, ""});
  GameHelper::NotificationContent.reset();
  AppNotifications::ScheduleLocalNotifications(false);
  Settle();
  h->Advance(3);
  EXPECT_EQ(server->TextHits(), 1);
  EXPECT_FALSE(GameHelper::NotificationContent);
  EXPECT_TRUE(rec->scheduled.empty());
  // The asset location is process-wide, so it is restored for the tests that follow.
  StreamingAssets::SetLocation(location);
}

// An empty token and "abcd" lead to a new registration with the platform; "tok-123" is accepted as
// it stands and is sent to the server instead.
TEST_F(NotificationsTest, PushRegistrationWithAndWithoutAStoredToken) {
  struct Case {
    std::string stored;
    bool registers;
  };
  for (const Case& c : std::vector<Case>{{"", true}, {"abcd", true}, {"tok-123", false}}) {
    GameHelper::SetRemoteNotifDeviceToken(c.stored);
    // Cleared in each round because a token already accepted this session would suppress the
    // update being tested.
    GameHelper::PushNotificationTokenUpdatedOnServerThisSession = false;
    const int before = rec->registered;
    AppNotifications::PushNotificationRegistration();
    EXPECT_EQ(rec->registered - before, c.registers ? 1 : 0) << c.stored;
  }
  Settle();
  auto updates = server->Updates();
  EXPECT_EQ(std::count(updates.begin(), updates.end(), "device_token=tok-123"), 1);
  EXPECT_TRUE(GameHelper::PushNotificationTokenUpdatedOnServerThisSession);
  // Sent once per run after the server took it.
  AppNotifications::PushNotificationRegistration();
  // The new token is stored locally, but no update goes out because the server has already taken
  // one in this session.
  AppNotifications::DidRegisterForRemoteNotificationsWithDeviceToken("tok-456");
  Settle();
  updates = server->Updates();
  EXPECT_EQ(std::count(updates.begin(), updates.end(), "device_token=tok-123"), 1);
  EXPECT_EQ(std::count(updates.begin(), updates.end(), "device_token=tok-456"), 0);
  EXPECT_EQ(GameHelper::RemoteNotifDeviceToken(), "tok-456");
}

// Only a positive amount within range becomes a bonus; zero, negative, non-numeric, oversized and
// unparseable payloads credit nothing. The popup hook is expected once in total, for the 250 case.
TEST_F(NotificationsTest, OpeningPayloadsTable) {
  std::vector<std::string> shown;
  AppDelegateServices::Get().showArrearBonus = [&shown](const std::string& t) { shown.push_back(t); };
  const std::vector<std::pair<std::string, int64_t>> cases = {
      {R"({"coins":"250"})", 250}, {R"({"coins":"0"})", 0},  {R"({"coins":"abc"})", 0},
      {R"({"coins":"-5"})", 0},    {"not json", 0},          {R"({"coins":"99999999999999"})", 0},
      {"   ", 0}};
  for (const auto& [payload, coins] : cases) {
    // Removes the bonus left by the previous case, since a new one would be added to it.
    ArrearBonusStore::Collected();
    AppNotifications::DidReceiveRemoteNotification(payload);
    EXPECT_EQ(GameHelper::ArrearBonus ? GameHelper::ArrearBonus->coins : 0, coins) << payload;
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Arrear Bonus"}));
}

TEST_F(NotificationsTest, AClickedNotificationCreditsItsCoinsOnceAddingToAPendingArrear) {
  std::vector<std::string> shown;
  AppDelegateServices::Get().showArrearBonus = [&shown](const std::string& t) { shown.push_back(t); };
  AppNotificationHandler::Set(nullptr);  // the desktop centre
  AppDefault::RewardsData serverArrear;
  serverArrear.coins = 100;
  // A bonus is already waiting, so the click must add to it: 100 + 250 = 350.
  ArrearBonusStore::Add(serverArrear);

  NativeNotification n;
  n.secondsFromNow = 30;
  n.identifier = "QV_Daily_0";
  n.type = "Daily";
  n.title = "Coins!";
  n.rewardCoins = "250";
  NativeBridge::Plugin().scheduleNotification(n);
  auto& center = DesktopNotificationCenter::Get();
  ASSERT_EQ(center.pending().size(), 1u);
  h->Advance(2);
  EXPECT_TRUE(center.delivered().empty());  // not due yet
  // Passes the due time of 30 seconds; the frames that follow let the centre notice and deliver.
  h->AdvanceWallClock(31);
  h->Advance(1.1);
  ASSERT_EQ(center.delivered().size(), 1u);
  // The fixture switches the desktop service off, so delivery goes to the log.
  EXPECT_EQ(center.delivered()[0].shownVia, "log");

  EXPECT_TRUE(center.Click("QV_Daily_0"));
  // A second click on the same notification is refused, which is what keeps the coins from being
  // credited twice.
  EXPECT_FALSE(center.Click("QV_Daily_0"));
  EXPECT_FALSE(center.Click("no-such"));
  ASSERT_TRUE(GameHelper::ArrearBonus);
  EXPECT_EQ(GameHelper::ArrearBonus->coins, 350);
  EXPECT_EQ(shown.size(), 1u);
  // The stored payload must be gone, or a later opening would credit it again.
  EXPECT_EQ(store->GetString("RemoteNotificationUserInfo"), "");
}

// A click during the launch scene only saves the payload in the player store. Once the home scene
// is current, a call with an empty payload picks up the saved one.
TEST_F(NotificationsTest, InTheLaunchSceneThePayloadWaitsForTheHomeScreen) {
  AppNotificationHandler::Set(nullptr);
  GameHelper::CurrentSceneId = SceneId::SceneIdLaunch;
  NativeNotification n;
  n.identifier = "QV_Hourly_1";
  n.rewardCoins = "40";
  NativeBridge::Plugin().scheduleNotification(n);
  h->Advance(1.1);
  ASSERT_TRUE(DesktopNotificationCenter::Get().Click("QV_Hourly_1"));
  EXPECT_FALSE(GameHelper::ArrearBonus);
  EXPECT_NE(store->GetString("RemoteNotificationUserInfo"), "");
  GameHelper::CurrentSceneId = SceneId::SceneIdHome;
  AppNotifications::DidReceiveRemoteNotification("");
  // The repeated call finds nothing left to consume, so the total stays 40 rather than 80.
  AppNotifications::DidReceiveRemoteNotification("");
  ASSERT_TRUE(GameHelper::ArrearBonus);
  EXPECT_EQ(GameHelper::ArrearBonus->coins, 40);
}

TEST_F(NotificationsTest, ANotificationDueWhileClosedIsDeliveredAtTheNextStart) {
  AppNotificationHandler::Set(nullptr);
  NativeNotification n;
  n.secondsFromNow = 3600;
  n.identifier = "QV_Hourly_0";
  n.title = "Back soon";
  NativeBridge::Plugin().scheduleNotification(n);
  const auto keep = std::filesystem::temp_directory_path() / ("qv-notif-" + std::to_string(::getpid()));
  std::filesystem::remove_all(keep);
  // The folder is copied before the restart because Boot destroys the current harness; the process
  // id in the name keeps parallel runs apart.
  std::filesystem::copy(h->dataDir(), keep, std::filesystem::copy_options::recursive);

  Boot(keep);
  // Two hours pass the one-hour delay before the new run has drawn a frame, so the reloaded entry
  // is already overdue when first looked at.
  h->AdvanceWallClock(2 * 3600);
  h->Frames(2);
  auto& center = DesktopNotificationCenter::Get();
  EXPECT_TRUE(center.pending().empty());
  ASSERT_EQ(center.delivered().size(), 1u);
  EXPECT_EQ(center.delivered()[0].title, "Back soon");
  EXPECT_EQ(h->Dump()["notifications"]["delivered"].size(), 1u);
  std::filesystem::remove_all(keep);
}

TEST_F(NotificationsTest, AGarbledScheduleIsKeptAsideAndNothingIsDelivered) {
  // The centre is dropped so that the next Get reads the file written below. That file has a
  // number where an identifier string belongs, followed by 200000 open braces, so the reader faces
  // wrong types, extreme nesting and a missing end.
  DesktopNotificationCenter::ResetForTests();
  std::ofstream(h->dataDir() / DesktopNotificationCenter::kFileName) << R"({"pending": [{"identifier": 5}], )"
                                                                     << std::string(200000, '{');
  auto& center = DesktopNotificationCenter::Get();
  EXPECT_TRUE(center.pending().empty());
  // Matches on the name's prefix, since the part after it is not fixed by this test.
  bool asideFound = false;
  for (const auto& e : std::filesystem::directory_iterator(h->dataDir()))
    asideFound |= e.path().filename().string().rfind("notifications.json.corrupt-", 0) == 0;
  EXPECT_TRUE(asideFound);
}

// The frame makes the application object before the services start; going to the background must
// still reach the scheduling.
TEST_F(OnlineTest, GoingToTheBackgroundSchedulesThroughTheApplicationObjectMadeFirst) {
  auto rec = std::make_shared<RecordingNotification>();
  AppNotificationHandler::Set(rec);
  // The application object is deliberately created before the life cycle hooks and the services
  // are set up; that order is the one under test.
  AppDelegate::Host();
  AppLifeCycle::Install();
  BootOnlineServices();
  h->Frames(2);
  AppDefault::AppConfig cfg;
  cfg.local_hourly_notification = {"1", 1, 1, 0, 0};
  GameHelper::AppConfigData = cfg;
  AppDefault::UserNotifContent c;
  c.hourly_notif = {Text("h")};
  GameHelper::NotificationContent = c;
  // The pause is acted on during the next frame, so one frame must run before the recorder is
  // read.
  AppPause::Report(true);
  h->Frames(1);
  ASSERT_EQ(rec->scheduled.size(), 1u);
  EXPECT_EQ(rec->scheduled[0].identifier, "QV_Hourly_0");
  // Ends the pause so the background state does not carry over into later tests.
  AppPause::Report(false);
  h->Frames(1);
  AppNotificationHandler::Set(nullptr);
}

}  // namespace
}  // namespace qv::onlinetest
