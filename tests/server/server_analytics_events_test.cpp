// The events route of qvserver and `admin stats`: each event stored once, bad bodies refused, and
// a game run against a real qvserver whose milestones and ad watches show in the stats.
#include "server_test_support.h"

#include "platform/core/app_paths.h"
#include "platform/core/reachability.h"
#include "platform/prefs/memory_pref_store.h"
#include "server/analytics_events.h"
#include "services/analytics/analytics_event_queue.h"
#include "services/analytics/app_events_tracking.h"
#include "services/notifications/desktop_notification_center.h"
#include "services/online_boot.h"
#include "services/services_manager.h"
#include "state/game_helper.h"
#include "state/server_updates.h"
#include "support/headless_harness.h"

namespace qv::server::test {
namespace {

// Drives the event store in two ways: directly, with hand-made request bodies, and end to end,
// with the game's own client sending to a qvserver process. Body enciphers a JSON request into the
// encrypted_data form field and Event fills one entry, so a test states only what differs. The
// second test boots the game twice over one data folder and one preference store. Events queued
// while no server listened are sent in the second run, and the admin command then reads them from
// the same database.
std::string Body(const Json& request) {
  return HttpClient::EncodeForm({{"encrypted_data", Encipher(request.dump())}});
}

Json Event(uint64_t seq, const std::string& name, const std::string& service = "analytics") {
  return {{"seq", seq}, {"service", service}, {"name", name}, {"param", "p"}, {"value", "1"}, {"time", 1767225600}};
}

TEST(ServerAnalyticsEvents, EachEventIsStoredOnceAndBadBodiesAreRefused) {
  TempDir dir;
  ASSERT_TRUE(AnalyticsEventStore::OpenFor("sqlite:" + (dir.path() / "p.db").string()));
  const Json batch{{"player_id", "pA"}, {"events", {Event(1, "level_achieved_5"), Event(2, "af_watch_rewarded_ads")}}};
  auto [status, text] = AnalyticsEventStore::Handle(Body(batch));
  EXPECT_EQ(status, 200) << text;
  EXPECT_EQ(Json::parse(text)["stored"], 2);
  // The same player and seq numbers a second time still answer 200, but both events count as
  // duplicates and none is stored, so sending again cannot raise the statistics.
  std::tie(status, text) = AnalyticsEventStore::Handle(Body(batch));  // sent again after a lost answer
  EXPECT_EQ(status, 200);
  EXPECT_EQ(Json::parse(text)["stored"], 0);
  EXPECT_EQ(Json::parse(text)["duplicates"], 2);

  Json deep = Json::array();
  // Each pass wraps the array in one more: from the empty array, 50 passes give 51 levels of
  // nesting.
  for (int i = 0; i < 50; ++i) deep = Json::array({deep});
  const std::vector<std::pair<std::string, int>> bad = {
      {"", 400},
      {"encrypted_data=not-base64", 400},
      {Body({{"events", Json::array()}}), 400},  // no player
      {Body({{"player_id", "pA"}, {"events", {{{"seq", 0}, {"service", "analytics"}, {"name", "x"}}}}}), 400},
      {Body({{"player_id", "pA"}, {"events", {{{"seq", 3}, {"service", "other"}, {"name", "x"}}}}}), 400},
      {Body({{"player_id", "pA"}, {"events", {Event(5, "ctl\x01")}}}), 400},
      {Body({{"player_id", "pA"}, {"events", {{{"seq", 6}, {"service", "analytics"}, {"name", "x"}, {"time", 1e300}}}}}), 400},
      {Body({{"player_id", "pA"}, {"events", deep}}), 400},
  };
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(AnalyticsEventStore::Handle(bad[i].first).first, bad[i].second) << i;
  Json many = Json::array();
  // One event more than a request may hold. The seq numbers start at 101, clear of the 1 and 2
  // stored above, so only the count is put to the test.
  for (uint64_t i = 1; i <= AnalyticsEventStore::kMaxEventsPerRequest + 1; ++i) many.push_back(Event(100 + i, "e"));
  EXPECT_EQ(AnalyticsEventStore::Handle(Body({{"player_id", "pA"}, {"events", many}})).first, 413);
}

// The game's own client against a qvserver process: events made while the server was down are
// queued, reach it once it runs, and `admin stats` counts them per day.
TEST(ServerAnalyticsEvents, AGameRunShowsItsMilestonesAndAdWatchesInAdminStats) {
  TempDir dir;
  const std::string db = "sqlite:" + (dir.path() / "players.db").string();
  auto store = std::make_shared<MemoryPrefStore>();
  const auto playerDir = dir.path() / "player";
  std::filesystem::create_directories(playerDir);
  // Stands for one launch of the game. The harness is new and the queue is reset, but the data
  // folder and the preference store are the same, so what the first launch left behind is there
  // for the second.
  const auto boot = [&](const std::string& serverBase) {
    auto h = std::make_unique<HeadlessHarness>();
    AppPaths::SetDataDir(playerDir);
    AnalyticsEventQueue::ResetForTests();
    DesktopNotificationCenter::ResetForTests();
    DesktopNotificationCenter::useDesktopService = false;
    GameHelper::UseStore(store);
    GameHelper::LoadRecordsAtLaunch();
    ServicesManager::InstallServerUpdateSender();
    ServicesManager::Host().Initialize(serverBase);
    BootOnlineServices();
    h->Build([] {});
    AppEventsTracking::Host().InitAttributionSDK();
    h->Frames(3);
    return h;
  };

  {
    // Nothing listens on port 9 of this machine: every send fails and the events wait.
    auto h = boot("http://127.0.0.1:9/");
    AppEventsTracking::TrackLevelEvent(5);
    AppEventsTracking::TrackWatchAdsCountEvent("rewarded");
    AppEventsTracking::TrackWatchAdsCountEvent("rewarded");
    h->Advance(2);
    EXPECT_EQ(AnalyticsEventQueue::Get().size(), 6u);
  }

  ServerProcess server(db, dir.path());
  ASSERT_TRUE(server.ok()) << server.Log();
  {
    auto h = boot("http://127.0.0.1:" + std::to_string(server.port()) + "/");
    AppEventsTracking::TrackLevelEvent(10);
    AppEventsTracking::TrackWatchAdsCountEvent("interstitial");
    // Runs at most 1800 frames, so a queue that never empties ends in a failed check and not in a
    // hang. Waiting for pending requests too lets the last answer arrive before the counts are
    // read.
    for (int i = 0; i < 60 * 30 && (AnalyticsEventQueue::Get().size() > 0 || HttpClient::Instance().pendingCount() > 0); ++i)
      h->Frames(1);
    EXPECT_EQ(AnalyticsEventQueue::Get().size(), 0u) << AnalyticsEventQueue::Get().Dump().dump();
    // The six events that waited in the first run plus four made in this one.
    EXPECT_EQ(AnalyticsEventQueue::Get().sentCount(), 10u);
  }
  // The queue and the update sender are static and outlive the harness; clearing them keeps this
  // server's address and events out of later tests in the same process.
  AnalyticsEventQueue::ResetForTests();
  ServerUpdates::SetSender(nullptr);

  int status = 0;
  const std::string out = ShellOutput(std::string(QV_QVSERVER_BIN) + " --db '" + db + "' admin stats 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  const auto has = [&out](const std::string& line) { return out.find(line) != std::string::npos; };
  // The lines are matched with their column spacing, so a change to the table's layout fails here
  // too. Rewarded ads and level 5 come from the run without a server, interstitial ads and level
  // 10 from the run with one.
  EXPECT_TRUE(has("2026-01-01  af_watch_interstitial_ads                1           1")) << out;
  EXPECT_TRUE(has("2026-01-01  af_watch_rewarded_ads                    2           2")) << out;
  EXPECT_TRUE(has("2026-01-01  level_achieved_10                        1           1")) << out;
  EXPECT_TRUE(has("2026-01-01  level_achieved_5                         1           1")) << out;
  EXPECT_TRUE(has("10 events stored")) << out;
}

}  // namespace
}  // namespace qv::server::test
