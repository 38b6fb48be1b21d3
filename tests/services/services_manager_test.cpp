// The game-server protocol: the envelope, routing of answers, the time-outs, the device-token flag,
// revocation, and updates kept until the server confirms them.
#include "services/services_fixture.h"

namespace qv::servicestest {
namespace {

using AppDefault::MiscResponseData;

// The manager is pointed at the local fake server directly, so these tests can send requests
// without going through the launch scene.
class ProtocolTest : public ServicesTest {
 protected:
  // The base set-up comes first because it creates the game and the settings that the manager runs
  // on.
  void SetUp() override {
    ServicesTest::SetUp();
    ServicesManager::Host().Initialize(server->Base());
  }
  // Answers every update with this record (service_url and action as given).
  void AnswerUpdatesWith(Json record, int status = 200) {
    // The record and status are captured by value because the handler is called long after this
    // method has returned. Services other than player/update keep their default answers, and a
    // status other than 200 sends "fault" in place of the record.
    server->SetHandler([record, status](const std::string& service, const Json& request) {
      if (service != "player/update") return FakeGameServer::Default(service, request);
      return Answer{status, status == 200 ? FakeGameServer::Envelope(record) : std::string("fault")};
    });
  }
};

// Both requests are sent before any frame is stepped, then Settle() runs until none is open, so
// the server's list is complete when it is read.
TEST_F(ProtocolTest, RequestsAreOneEncipheredFormFieldCarryingTheRecord) {
  ServicesManager::UpdatePlayerData("coins", "150", "SingleReplace", "", nullptr, nullptr);
  ServicesManager::AuthenticatePlayer(nullptr, nullptr);
  Settle();
  auto seen = server->Requests();
  ASSERT_EQ(seen.size(), 2u);
  if (seen[0].service != "player/update") std::swap(seen[0], seen[1]);  // they travel side by side
  EXPECT_EQ(seen[0].rawBody.rfind("encrypted_data=", 0), 0u);
  // No ampersand means that there is no second form field: the whole record travels inside the
  // first.
  EXPECT_EQ(seen[0].rawBody.find('&'), std::string::npos);
  EXPECT_EQ(seen[0].request["player_id"], GameHelper::PlayerId());
  EXPECT_EQ(seen[0].request["column_name"], "coins");
  EXPECT_EQ(seen[0].request["column_value"], "150");
  EXPECT_EQ(seen[0].request["action"], "SingleReplace");
  EXPECT_EQ(seen[1].service, "player/auth");
  EXPECT_EQ(seen[1].request["level"], GameHelper::Level());
  // Coins travel as text while the level travels as a number, so the two are compared with
  // different types.
  EXPECT_EQ(seen[1].request["coins"], std::to_string(GameHelper::TotalCoins()));
  // The server gets 1 for a production build and 2 for any other, not a true or false value.
  EXPECT_EQ(seen[1].request["is_production"], GameHelper::IsProductionBuild ? 1 : 2);
}

// Both requests send SingleReplace; the rows vary the action that the server echoes. An answer
// whose action does not match what was registered goes to the error side, even with status code
// 200.
TEST_F(ProtocolTest, AnswersRouteByServiceUrlAndAction) {
  struct Case {
    const char* action;
    bool reachesSuccess;
  } cases[] = {{"SingleReplace", true}, {"", false}, {"MultiReplace", false}};
  for (const Case& c : cases) {
    AnswerUpdatesWith({{"status_code", 200}, {"service_url", "player/update"}, {"action", c.action}});
    int first = 0, latest = 0, errors = 0;
    // The callbacks refer to this row's counters, so Settle() must finish both requests before the
    // row ends.
    ServicesManager::UpdatePlayerData("hint_count", "3", "SingleReplace", "", [&](const MiscResponseData&) { ++first; },
                                      [&](const std::string&) { ++errors; });
    ServicesManager::UpdatePlayerData("undo_count", "2", "SingleReplace", "", [&](const MiscResponseData&) { ++latest; },
                                      [&](const std::string&) { ++errors; });
    Settle();
    // Both answers go to the action registered last under the routing key.
    EXPECT_EQ(first, 0) << c.action;
    // Two requests share one routing key, so the later callback gets both answers: 2 for `latest`
    // and 0 for `first`. On a mismatch the two answers become two errors.
    EXPECT_EQ(latest, c.reachesSuccess ? 2 : 0) << c.action;
    EXPECT_EQ(errors, c.reachesSuccess ? 0 : 2) << c.action;
  }
}

// Only HTTP 200 counts as an answer. Even 202 goes to the error action, with its body as the
// message, while 500 and 404 give a text starting with the status.
TEST_F(ProtocolTest, NonTwoHundredAnswersReachTheErrorAction) {
  struct Case {
    int status;
    std::string body;
    std::string expectStart;
  } cases[] = {{204, "", ""}, {202, "accepted", "accepted"}, {500, "fault", "HTTP 500"}, {404, "", "HTTP 404"}};
  for (const Case& c : cases) {
    server->SetHandler([&c](const std::string&, const Json&) { return Answer{c.status, c.body}; });
    // An optional tells an error with an empty message, as 204 gives, from no error at all.
    std::optional<std::string> error;
    bool ok = false;
    ServicesManager::AuthenticatePlayer([&](const AuthAnswer&) { ok = true; }, [&](const std::string& m) { error = m; });
    Settle();
    EXPECT_FALSE(ok) << c.status;
    ASSERT_TRUE(error) << c.status;
    EXPECT_EQ(error->rfind(c.expectStart, 0), 0u) << c.status << ": " << *error;
    // An empty prefix would match any message, so this row needs the exact comparison.
    if (c.status == 204) {
      EXPECT_EQ(*error, "");
    }
  }
}

TEST_F(ProtocolTest, AuthenticationTimesOutAfterFiveSecondsAnUpdateWaits) {
  // The third value makes the fake server leave the request hanging, so only a time-out can end
  // it.
  server->SetHandler([](const std::string&, const Json&) { return Answer{200, "", true}; });
  std::optional<std::string> authError, updateError;
  ServicesManager::AuthenticatePlayer(nullptr, [&](const std::string& m) { authError = m; });
  ServicesManager::UpdatePlayerData("coins", "1", "SingleReplace", "", nullptr, [&](const std::string& m) { updateError = m; });
  // The limit of five seconds is bracketed: no error may come within 4.9 seconds, and one must
  // come within the next 0.3.
  RunUntil([&] { return authError.has_value(); }, 4.9);
  EXPECT_FALSE(authError);
  RunUntil([&] { return authError.has_value(); }, 0.3);
  EXPECT_TRUE(authError);
  h->Advance(2);
  // The update was sent at the same moment and is still open after the authentication gave up, so
  // it does not share that short limit.
  EXPECT_FALSE(updateError);
}

TEST_F(ProtocolTest, DeviceTokenFlagOnlyForAConfirmedTokenUpdate) {
  struct Case {
    const char* column;
    int statusCode;
    bool flag;
  } cases[] = {{"device_token", 200, true}, {"device_token", 500, false}, {"coins", 200, false}};
  // The HTTP status is 200 in all three rows; what differs is the column and the status code
  // inside the envelope. Both must fit for the flag to be set.
  for (const Case& c : cases) {
    // The flag is static, so the true from the first row would otherwise carry over into the
    // second.
    GameHelper::PushNotificationTokenUpdatedOnServerThisSession = false;
    AnswerUpdatesWith({{"status_code", c.statusCode}, {"service_url", "player/update"}, {"action", "SingleReplace"}});
    ServicesManager::UpdatePlayerData(c.column, "tok", "SingleReplace", "", nullptr, nullptr);
    Settle();
    EXPECT_EQ(GameHelper::PushNotificationTokenUpdatedOnServerThisSession, c.flag) << c.column << c.statusCode;
  }
}

// A refusal comes as HTTP 200 with another status code in the envelope, so the transport alone
// does not confirm a removal. Refusal, server fault and silence must all end in the error
// callback.
TEST_F(ProtocolTest, RevokeSucceedsOnlyWhenConfirmedAndTimesOut) {
  struct Case {
    const char* name;
    Answer answer;
    bool success;
  } cases[] = {
      {"confirmed", {200, FakeGameServer::Envelope({{"status_code", 200}, {"service_url", "player/account/revoke"}})}, true},
      {"refused", {200, FakeGameServer::Envelope({{"status_code", 404}, {"service_url", "player/account/revoke"}})}, false},
      {"server error", {500, "fault"}, false},
      {"hangs", {200, "", true}, false},
  };
  for (const Case& c : cases) {
    server->SetHandler([&c](const std::string&, const Json&) { return c.answer; });
    int ok = 0, errors = 0;
    ServicesManager::RevokeAccount([&](const MiscResponseData&) { ++ok; }, [&](const std::string&) { ++errors; });
    // Runs one second past the revoke time-out, so that the hanging row has time to fail.
    RunUntil([&] { return ok + errors > 0; }, ServicesManager::kRevokeTimeoutSeconds + 1);
    EXPECT_EQ(ok, c.success ? 1 : 0) << c.name;
    EXPECT_EQ(errors, c.success ? 0 : 1) << c.name;
  }
}

TEST_F(ProtocolTest, FailedUpdatesAreKeptAndResentWithTheirLatestValuesInOrder) {
  // The state store's updates: three columns, two values of coins, while the server fails.
  AnswerUpdatesWith({}, 500);
  // Coins are sent twice. The second value replaces the first but keeps its place, so coins stay
  // ahead of hint_count with 95 instead of 110.
  ServerUpdates::Send("coins", "110");
  ServerUpdates::Send("hint_count", "3");
  ServerUpdates::Send("coins", "95");
  Settle();
  // The last update meets no network instead of a failing server; both kinds of failure must be
  // kept.
  Reachability::SetForcedOffline(true);
  ServerUpdates::Send("level", "4");
  Settle();
  const auto kept = PendingServerUpdates::All();
  // Four sends leave three records, one for each column.
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].column_name, "coins");
  EXPECT_EQ(kept[0].column_value, "95");
  EXPECT_EQ(kept[1].column_name, "hint_count");
  EXPECT_EQ(kept[2].column_name, "level");

  // The network comes back (and the server is well): each column goes once, latest value, in order.
  server->SetHandler(nullptr);
  // Cleared before the network returns, so the list checked below holds the resent updates and not
  // the failed attempts.
  server->ClearRequests();
  Reachability::SetForcedOffline(false);
  Settle();
  EXPECT_EQ(server->Updates(), (std::vector<std::string>{"coins=95", "hint_count=3", "level=4"}));
  EXPECT_EQ(PendingServerUpdates::Count(), 0u);
}

TEST_F(ProtocolTest, KeptUpdatesSurviveARestartAndGoAfterTheNextAuthentication) {
  Reachability::SetForcedOffline(true);
  ServerUpdates::Send("coins", "321");
  ServerUpdates::Send("is_level_1_loaded", "1");
  Settle();
  // No frame is stepped between coming online and the relaunch, so the updates are still waiting
  // when the old game goes away.
  Reachability::SetForcedOffline(false);
  Boot();  // the process died before the network came back
  // The new game was built on the same store, so this count shows that the updates were read back
  // from it.
  EXPECT_EQ(PendingServerUpdates::Count(), 2u);
  server->ClearRequests();
  Launch();
  Settle();
  // The kept ones in their order (this launch's session count travels beside them).
  std::vector<std::string> kept;
  bool session = false;
  for (const std::string& u : server->Updates()) {
    // The session count belongs to this launch and has no fixed place among the kept updates, so
    // it is taken out before their order is compared.
    if (u.rfind("session_count=", 0) == 0) session = true;
    else kept.push_back(u);
  }
  EXPECT_EQ(kept, (std::vector<std::string>{"coins=321", "is_level_1_loaded=1"}));
  EXPECT_TRUE(session);
  // Authentication came first.
  EXPECT_EQ(server->Requests()[0].service, "player/auth");
  EXPECT_EQ(PendingServerUpdates::Count(), 0u);
}

TEST_F(ProtocolTest, KeptValuesThatAreNotUtf8NeitherThrowNorBlockTheOthers) {
  Reachability::SetForcedOffline(true);
  // These two bytes cannot occur in valid UTF-8, which JSON text has to be, so this value is the
  // hard case for writing the list and reading it back.
  ServerUpdates::Send("media_source", "bad\xff\xfe");
  ServerUpdates::Send("coins", "7");
  Settle();
  Boot();  // read back from the store
  const auto kept = PendingServerUpdates::All();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].column_name, "media_source");
  // The second entry must come back whole behind the broken one. What the broken value itself
  // turns into is left open.
  EXPECT_EQ(kept[1].column_value, "7");
  Reachability::SetForcedOffline(false);
}

TEST_F(ProtocolTest, AnUnconfirmedAnswerKeepsTheUpdate) {
  // The HTTP status is 200 but the envelope says 500: the server answered without confirming, so
  // the update has to stay.
  AnswerUpdatesWith({{"status_code", 500}, {"service_url", "player/update"}, {"action", "SingleReplace"}});
  ServerUpdates::Send("piggy_coins", "0");
  Settle();
  ASSERT_TRUE(PendingServerUpdates::Find("piggy_coins"));
  // A newer value replaces it in place; a confirmation of an older value does not drop the newer.
  server->SetHandler(nullptr);
  // The server now confirms, so the newer value goes out and its entry is dropped.
  ServerUpdates::Send("piggy_coins", "5");
  Settle();
  EXPECT_FALSE(PendingServerUpdates::Find("piggy_coins"));
}

TEST_F(ProtocolTest, PlainHttpIsRefusedForOtherThanLoopbackHosts) {
  ServicesManager& s = ServicesManager::Host();
  s.Initialize("http://api.example.org/");
  EXPECT_FALSE(s.isInitialized());
  std::optional<std::string> error;
  // A manager that refused its address must still report an error, or callers would wait for an
  // answer that cannot come.
  ServicesManager::AuthenticatePlayer(nullptr, [&](const std::string& m) { error = m; });
  h->Frames(3);
  EXPECT_TRUE(error);
  for (const char* ok : {"https://api.example.org/", "http://127.0.0.1:8080/", "http://localhost/", "http://[::1]:9/"})
    EXPECT_TRUE(DeploymentSettings::IsSecureOrLoopbackUrl(ok)) << ok;
  // Near misses: a longer host name that begins like a loopback address, a loopback address
  // standing as user info before the real host, another scheme, no host, a private but not
  // loopback address, and a space in the host.
  for (const char* bad : {"http://127.0.0.1.evil.org/", "http://127.0.0.1@evil.org/", "ftp://x/", "https://", "http://10.0.0.1/",
                          "https://a b/"})
    EXPECT_FALSE(DeploymentSettings::IsSecureOrLoopbackUrl(bad)) << bad;
}

}  // namespace
}  // namespace qv::servicestest

#include "frame/frame_boot.h"
#include "frame/popups/app_popups_manager.h"
#include "services/account_revocation.h"

namespace qv::servicestest {
namespace {

TEST_F(ProtocolTest, AccountIsResetOnlyAfterTheServerConfirmedItsRemoval) {
  // The test opens a real alert popup, so it registers the frame's layers and templates itself.
  SetFrameSortingLayers();
  RegisterFrameTemplates();
  int quits = 0;
  // The quit is only counted here, so a confirmed removal does not end the test process.
  AccountRevocation::Hooks().quitGame = [&] { ++quits; };
  // The confirmed row has to stay last: `quits` is never reset between rows, so the expected
  // totals are 0, 0 and then 1.
  struct Case {
    const char* name;
    Answer answer;
    bool deleted;
  } cases[] = {
      {"hangs", {200, "", true}, false},
      {"refused", {200, FakeGameServer::Envelope({{"status_code", 400}, {"service_url", "player/account/revoke"}})}, false},
      {"confirmed", {200, FakeGameServer::Envelope({{"status_code", 200}, {"service_url", "player/account/revoke"}})}, true},
  };
  for (const Case& c : cases) {
    // Progress is set again for each row, so a reset shows as level 1 with no stars and a kept
    // account as level 20 with 3 stars.
    SetLevel(20);
    GameHelper::SetLevelStars(19, 3, false);
    ServerUpdates::Send("coins", "999");  // kept while this server misbehaves
    server->SetHandler([&c](const std::string& service, const Json&) {
      return service == "player/account/revoke" ? c.answer : Answer{500, "down"};
    });
    std::optional<bool> deleted;
    AccountRevocation::Run([&](bool d) { deleted = d; });
    // The removal may take the whole time-out in the hanging row, so the wait goes one second
    // beyond it.
    RunUntil([&] { return deleted.has_value(); }, ServicesManager::kRevokeTimeoutSeconds + 1);
    ASSERT_TRUE(deleted) << c.name;
    EXPECT_EQ(*deleted, c.deleted) << c.name;
    EXPECT_EQ(GameHelper::Level(), c.deleted ? 1 : 20) << c.name;
    EXPECT_EQ(GameHelper::GetLevelStars(19), c.deleted ? 0 : 3) << c.name;
    // A kept update belongs to the removed account, so it must go with it; when the removal fails
    // it must still be there to be sent.
    EXPECT_EQ(PendingServerUpdates::Find("coins").has_value(), !c.deleted) << c.name;
    h->Advance(0.5);
    EXPECT_TRUE(AppPopupsManager::Instance()->IsPopupShowing(AppPopupsManager::PopupIdAlert)) << c.name;
    // The alert comes up in all three rows, but pressing OK quits the game only after a confirmed
    // removal.
    ASSERT_TRUE(h->Tap("btnOk")) << c.name;
    h->Advance(0.5);
    EXPECT_EQ(quits, c.deleted ? 1 : 0) << c.name;
  }
  // The hook holds a reference to the local counter, so it has to be cleared before this test
  // returns.
  AccountRevocation::Hooks() = AccountRevocationHooks{};
}

}  // namespace
}  // namespace qv::servicestest
