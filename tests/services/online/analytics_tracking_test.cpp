// Level milestones, ad watches, organic attribution and the analytics queue on the game clock.
#include "board/board_services.h"
#include "services/ads/ad_manager.h"
#include "platform/core/log.h"
#include "platform/device/url_opener.h"
#include "services/online/online_fixture.h"

namespace qv::onlinetest {
namespace {

// The tests call the tracking functions and read the result from the queue, before or after the
// server has taken the events. A 503 from the server counts as a passing fault, so events stay
// queued and can be inspected; a 200 lets them leave. Time moves only when a test advances the
// game clock.
class AnalyticsTest : public OnlineTest {
 protected:
  // The frames let the dependency check answer. Until it has, events go to the attribution service
  // alone and checks on "analytics" would find nothing.
  void StartSdks() {
    AppEventsTracking::Host().InitAttributionSDK();
    h->Frames(3);
  }
  // Names of the queued or sent events of one service, in order.
  std::vector<std::string> Names(const std::string& service) {
    std::vector<std::string> out;
    // Delivered events leave the queue, so a test that wants to see its events here first makes
    // the server answer 503.
    for (const auto& e : AnalyticsEventQueue::Get().events())
      if (e.service == service) out.push_back(e.name);
    return out;
  }
};

// A level reports the highest milestone it has reached, and only if that one is not recorded yet.
// Level 37 therefore sends 30 and skips the one between; level 38 finds 30 recorded and sends
// nothing.
TEST_F(AnalyticsTest, MilestonesAreSentOnceEachAtTheirLevels) {
  StartSdks();
  server->SetEventsStatus(503);  // keeps them in the queue for reading
  struct Step {
    int level;
    std::vector<std::string> expectNew;
  };
  // The rows build on each other, since the recorded milestones persist from step to step. The
  // number of events after the rows for 5, 10 and 37 is 1, 2 and 3.
  const std::vector<Step> table = {
      {4, {}}, {5, {"level_achieved_5"}}, {5, {}}, {6, {}}, {7, {}}, {8, {}}, {9, {}}, {10, {"level_achieved_10"}},
      {37, {"level_achieved_30"}}, {38, {}}};
  size_t seen = 0;
  for (const Step& s : table) {
    AppEventsTracking::TrackLevelEvent(s.level);
    const auto names = Names("analytics");
    // This check has to stop the test on failure, because the loop after it indexes `names` by the
    // expected length.
    ASSERT_EQ(names.size(), seen + s.expectNew.size()) << "level " << s.level;
    for (size_t i = 0; i < s.expectNew.size(); ++i) EXPECT_EQ(names[seen + i], s.expectNew[i]);
    EXPECT_EQ(Names("attribution"), names);  // both services, the same names
    seen = names.size();
  }
  const auto& last = AnalyticsEventQueue::Get().events().back();
  EXPECT_EQ(last.param, "level");
  // The value is the milestone, 30, and not the level of 37 that triggered it.
  EXPECT_EQ(last.value, "30");
  EXPECT_EQ(store->GetInt("level_achieved_30"), 1);
}

// A milestone that was jumped over is not made up for later: level 12 goes directly to 10, and 5
// is neither sent nor recorded.
TEST_F(AnalyticsTest, AJumpFromThreeToTwelveSendsTenAndNeverFive) {
  StartSdks();
  server->SetEventsStatus(503);
  AppEventsTracking::TrackLevelEvent(3);
  AppEventsTracking::TrackLevelEvent(12);
  AppEventsTracking::TrackLevelEvent(13);
  EXPECT_EQ(Names("analytics"), (std::vector<std::string>{"level_achieved_10"}));
  EXPECT_FALSE(AppEventsTracking::IsEventRecorded("level_achieved_5"));
}

// The suffix is part of the recorded flag as well as of the event name. Reaching level 5 as a test
// player therefore does not use up the real milestone, which is sent once the mode is off.
TEST_F(AnalyticsTest, TestPlayersHaveTheirOwnNamesAndFlags) {
  StartSdks();
  server->SetEventsStatus(503);
  GameHelper::SetIsTestPlayer(true);
  AppEventsTracking::TrackLevelEvent(5);
  AppEventsTracking::TrackLevelEvent(5);
  GameHelper::SetIsTestPlayer(false);
  AppEventsTracking::TrackLevelEvent(5);
  EXPECT_EQ(Names("analytics"), (std::vector<std::string>{"level_achieved_5_test", "level_achieved_5"}));
  EXPECT_EQ(store->GetInt("level_achieved_5_test"), 1);
  EXPECT_EQ(store->GetInt("level_achieved_5"), 1);
}

// Offline, the milestone must not be marked as sent, or level 6 could not send it. It still can,
// because 5 is the highest milestone at level 6 too. The ad watch has no such second chance and is
// missing from the final list.
TEST_F(AnalyticsTest, OfflineRecordsNoMilestoneAndTheNextLevelUpTriesAgain) {
  StartSdks();
  server->SetEventsStatus(503);
  Reachability::SetForcedOffline(true);
  AppEventsTracking::TrackLevelEvent(5);
  AppEventsTracking::TrackWatchAdsCountEvent("rewarded");
  EXPECT_EQ(AnalyticsEventQueue::Get().size(), 0u);
  Reachability::SetForcedOffline(false);
  AppEventsTracking::TrackLevelEvent(6);
  EXPECT_EQ(Names("analytics"), (std::vector<std::string>{"level_achieved_5"}));
}

// Unlike milestones, ad watches carry no once-only flag, so two rewarded ads give two events with
// the value 1 each.
TEST_F(AnalyticsTest, EveryWatchedAdCountsWithItsKind) {
  StartSdks();
  server->SetEventsStatus(503);
  for (const char* kind : {"rewarded", "rewarded", "interstitial", "open"}) AppEventsTracking::TrackWatchAdsCountEvent(kind);
  EXPECT_EQ(Names("analytics"), (std::vector<std::string>{"af_watch_rewarded_ads", "af_watch_rewarded_ads",
                                                          "af_watch_interstitial_ads", "af_watch_open_ads"}));
  const auto& e = AnalyticsEventQueue::Get().events();
  // One call queues two entries, attribution first and analytics second; the indexes below rely on
  // that order.
  EXPECT_EQ(e[0].service, "attribution");
  EXPECT_EQ(e[0].param, "rewarded_watch_ads");
  EXPECT_EQ(e[0].value, "1");
  EXPECT_EQ(e[1].service, "analytics");
  EXPECT_EQ(e[1].param, "rewarded_watch_ads");
  EXPECT_EQ(e[1].value, "1");
}

TEST_F(AnalyticsTest, BeforeOrWithoutTheDependencyCheckOnlyAttributionGoesOut) {
  // The status is set before the start so that the check reads it and fails.
  AppEventsTracking::DesktopDependencyStatus = 2;
  AppEventsTracking::Host().InitAttributionSDK();
  server->SetEventsStatus(503);
  AppEventsTracking::TrackWatchAdsCountEvent("rewarded");  // before the check answered
  h->Frames(3);
  AppEventsTracking::TrackWatchAdsCountEvent("rewarded");  // the check failed
  EXPECT_TRUE(Names("analytics").empty());
  EXPECT_EQ(Names("attribution").size(), 2u);
  EXPECT_FALSE(AppEventsTracking::Host().isAnalyticsReadyToUse());
}

// A watched ad becomes an event for both services although its record names only analytics.
// Revenue and impression records go just to the service they name.
TEST_F(AnalyticsTest, TheAdsRecordsBecomeEvents) {
  StartSdks();
  server->SetEventsStatus(503);
  AdReports::Add({"analytics", "ad_watch", {{"kind", "rewarded"}, {"level", 4}}});
  AdReports::Add({"attribution", "ad_revenue", {{"revenue", 0.01}, {"network", "house"}}});
  AdReports::Add({"analytics", "ad_impression", {{"value", 0.01}}});
  EXPECT_EQ(Names("analytics"), (std::vector<std::string>{"af_watch_rewarded_ads", "ad_impression"}));
  EXPECT_EQ(Names("attribution"), (std::vector<std::string>{"af_watch_rewarded_ads", "ad_revenue"}));
  // The watched ad fills entries 0 and 1, so the revenue is entry 2. Its details become one JSON
  // text in the order they were given.
  const auto& e = AnalyticsEventQueue::Get().events();
  EXPECT_EQ(e[2].value, R"({"revenue":0.01,"network":"house"})");
}

TEST_F(AnalyticsTest, AnOrganicInstallSendsItsMediaSourceAndReport) {
  StartSdks();
  Settle();
  EXPECT_EQ(GameHelper::AttributionMediaSource(), "Organic");
  const auto updates = server->Updates();
  // Two updates on their way at once: the server may take either first.
  EXPECT_EQ(std::count(updates.begin(), updates.end(), "media_source=Organic"), 1);
  // The report is found by its start, column name and opening brace, because the rest of the JSON
  // text varies.
  const auto report = std::find_if(updates.begin(), updates.end(),
                                   [](const std::string& u) { return u.rfind("media_source_attribution={", 0) == 0; });
  ASSERT_NE(report, updates.end());
  EXPECT_NE(report->find("\"af_status\":\"Organic\""), std::string::npos);
  // The text sent to the server is also kept locally, exactly as it was received.
  EXPECT_EQ(GameHelper::MediaSourceAttribution, AttributionCallbacks::ConversionDataStr);
}

TEST_F(AnalyticsTest, ConversionReportsTable) {
  struct Case {
    std::string report;
    std::string mediaSource;  // stored afterwards
  };
  // The order matters because the rows share one stored value: the unreadable report leaves
  // "Organic" from the row before it.
  const std::vector<Case> cases = {
      {R"({"af_status":"Non-organic","media_source":"campaign_x"})", "campaign_x"},
      {R"({"af_status":"Organic"})", "Organic"},
      {R"(not json {{{)", "Organic"},  // unreadable: unchanged
  };
  for (const auto& c : cases) {
    AttributionCallbacks::Host().didReceiveConversionData(c.report);
    EXPECT_EQ(GameHelper::AttributionMediaSource(), c.mediaSource) << c.report;
  }
}

// Two events for two services make four entries. They must survive refused sends and a new run,
// then arrive in the order in which they were made.
TEST_F(AnalyticsTest, EventsMadeWhileTheServerIsDownGoOutLaterInOrderOnceEach) {
  StartSdks();
  server->SetEventsStatus(503);
  AppEventsTracking::TrackLevelEvent(5);
  AppEventsTracking::TrackWatchAdsCountEvent("rewarded");
  // Enough game time for at least one attempt, so the size check proves that a refused batch stays
  // in the queue.
  h->Advance(2);
  EXPECT_GE(server->EventPosts(), 1);
  EXPECT_EQ(AnalyticsEventQueue::Get().size(), 4u);

  // A new run on the same data folder: the queue was kept.
  const auto dir = h->dataDir();
  // The data folder is copied and the copy is given to the new run. The process number in its name
  // keeps test programs running side by side apart.
  auto keep = std::filesystem::temp_directory_path() / ("qv-queue-" + std::to_string(::getpid()));
  std::filesystem::remove_all(keep);
  std::filesystem::copy(dir, keep, std::filesystem::copy_options::recursive);
  Boot(keep);
  EXPECT_EQ(AnalyticsEventQueue::Get().size(), 4u);
  server->SetEventsStatus(200);
  ASSERT_TRUE(RunUntil([] { return AnalyticsEventQueue::Get().size() == 0; }, 30));
  Settle();
  // The extra time would bring out a batch sent twice, which would raise the number of events
  // above four.
  h->Advance(10);
  const auto events = server->Events();
  ASSERT_EQ(events.size(), 4u);
  std::vector<uint64_t> seqs;
  for (const auto& e : events) seqs.push_back(e["seq"].get<uint64_t>());
  EXPECT_TRUE(std::is_sorted(seqs.begin(), seqs.end()));
  // Comparing neighbours finds all duplicates only because the numbers were shown to be sorted
  // first.
  EXPECT_EQ(std::adjacent_find(seqs.begin(), seqs.end()), seqs.end());
  EXPECT_EQ(events[0]["name"], "level_achieved_5");
  EXPECT_EQ(events[3]["name"], "af_watch_rewarded_ads");
  std::filesystem::remove_all(keep);
}

// A 400 will not improve by trying again, unlike the 503 used elsewhere. Keeping such a batch
// would block the events behind it, so it is counted as dropped and not as sent.
TEST_F(AnalyticsTest, ABatchTheServerRefusesForGoodIsDroppedSoLaterEventsGoOut) {
  server->SetEventsStatus(400);
  auto& q = AnalyticsEventQueue::Get();
  q.Enqueue("analytics", "refused", "p", "1");
  ASSERT_TRUE(RunUntil([&q] { return q.size() == 0; }, 10));
  EXPECT_EQ(q.dropped(), 1u);
  EXPECT_EQ(q.sentCount(), 0u);
  server->SetEventsStatus(200);
  q.Enqueue("analytics", "later", "p", "1");
  // An empty queue is not enough here: the test also waits until no request is under way before it
  // reads the totals.
  ASSERT_TRUE(RunUntil([&q] { return q.size() == 0 && !q.inFlight(); }, 10));
  EXPECT_EQ(q.sentCount(), 1u);
  ASSERT_EQ(server->Events().size(), 1u);
  EXPECT_EQ(server->Events()[0]["name"], "later");
}

// A batch that exceeds the server's limit has to be divided and not discarded. All 60 events must
// arrive, and in order, so the smaller batches may not overtake each other.
TEST_F(AnalyticsTest, BatchesTooLargeForTheServerAreSentSmaller) {
  server->SetMaxEventBody(3000);
  auto& q = AnalyticsEventQueue::Get();
  for (int i = 0; i < 60; ++i) q.Enqueue("analytics", "e" + std::to_string(i), "p", "1");
  ASSERT_TRUE(RunUntil([&q] { return q.size() == 0 && !q.inFlight(); }, 30));
  EXPECT_EQ(q.dropped(), 0u);
  const auto events = server->Events();
  ASSERT_EQ(events.size(), 60u);
  for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i]["name"], "e" + std::to_string(i));
}

TEST_F(AnalyticsTest, AFullQueueDropsItsOldestAndNeverGrows) {
  server->SetEventsStatus(503);
  auto& q = AnalyticsEventQueue::Get();
  // With 25 events too many, e0 to e24 are pushed out and e25 becomes the oldest one left.
  for (size_t i = 0; i < AnalyticsEventQueue::kCapacity + 25; ++i) q.Enqueue("analytics", "e" + std::to_string(i), "p", "1");
  EXPECT_EQ(q.size(), AnalyticsEventQueue::kCapacity);
  EXPECT_EQ(q.dropped(), 25u);
  EXPECT_EQ(q.events().front().name, "e25");
  h->Advance(1);  // a send attempt that fails costs the frame nothing
  EXPECT_EQ(q.size(), AnalyticsEventQueue::kCapacity);
}

// The four contents fail in different ways: JSON that breaks off, bytes that are not text, valid
// JSON with a text where the sequence number belongs, and 200000 arrays that are opened and not
// closed.
TEST_F(AnalyticsTest, AnUnreadableQueueFileIsKeptAsideAndTheQueueStartsEmpty) {
  const auto file = h->dataDir() / AnalyticsEventQueue::kFileName;
  for (const std::string bad : {std::string("{\"events\": [[[["), std::string("\xff\xfe garbage"),
                                std::string(R"({"events":[{"seq":"x"}]})"),
                                "{\"events\":" + std::string(200000, '[')}) {
    // The queue in memory is discarded first, so the next `Get()` has to load the file written
    // below. That file's stream is closed by its own block before the queue reads it.
    AnalyticsEventQueue::ResetForTests();
    { std::ofstream(file, std::ios::binary) << bad; }
    EXPECT_EQ(AnalyticsEventQueue::Get().size(), 0u);
    AnalyticsEventQueue::Get().Enqueue("analytics", "after", "p", "1");
    // An added event shows that the queue is usable after the failed load, not just empty.
    EXPECT_EQ(AnalyticsEventQueue::Get().size(), 1u);
  }
}

TEST_F(AnalyticsTest, TheBoardReachesTheMilestonesAndTheStorePageOpensSeldom) {
  StartSdks();
  server->SetEventsStatus(503);
  // The board reaches the tracking through a replaceable function, so the test stops here if
  // nothing has been connected to it.
  ASSERT_TRUE(BoardServices::Get().trackLevelEvent);
  BoardServices::Get().trackLevelEvent(5);
  EXPECT_EQ(Names("analytics"), (std::vector<std::string>{"level_achieved_5"}));
  // In this mode the address is recorded without leaving the test. It is put back at the end
  // because the setting is static and would carry over into other tests.
  UrlOpener::SetMode(UrlOpener::Mode::LogOnly);
  BoardServices::Get().requestStoreInAppReview();
  EXPECT_EQ(UrlOpener::lastOpened().rfind("https://play.google.com/store/apps/details?id=", 0), 0u);
  // The log is emptied between the two requests, so the message found afterwards can only come
  // from the second.
  log::ClearRecent();
  BoardServices::Get().requestStoreInAppReview();
  EXPECT_TRUE(log::RecentContains("asked lately"));
  UrlOpener::SetMode(UrlOpener::Mode::Auto);
}

}  // namespace
}  // namespace qv::onlinetest
