// The launch: configuration source by level and network, the authentication answer and its merge,
// the update check, the session count and the landing scene — against a local game server.
#include <limits>

#include "services/services_fixture.h"
#include "state/app_const.h"
#include "state/arrear_bonus_store.h"

namespace qv::servicestest {
namespace {

using AppDefault::LevelInfo;

// Replaces the auth answer with `edit` applied to the healthy one.
FakeGameServer::Handler EditAuth(std::function<void(Json& answer)> edit) {
  // The returned handler keeps its own copy of `edit`, since it runs on a server thread long after
  // this function has returned. The edit starts from a record that echoes the request, so a test
  // changes just the fields it is about and the id stays the player's own unless the edit replaces
  // it.
  return [edit](const std::string& service, const Json& request) {
    if (service != "player/auth") return FakeGameServer::Default(service, request);
    Json a = FakeGameServer::AuthAnswerFor(request);
    edit(a);
    return Answer{200, FakeGameServer::Envelope(a)};
  };
}

// The two sources differ in their application name, so "Quorvel Remote" proves that the downloaded
// file is in use and not merely that it was fetched. The hit counter proves the reverse for levels
// 1 and 2: no download was even tried.
TEST_F(ServicesTest, LevelsOneAndTwoUseTheBuiltInConfigurationLevelThreeDownloads) {
  for (int level : {1, 2, 3}) {
    SetLevel(level);
    // The counter belongs to the server, which serves all three rounds, so it starts again from
    // zero for each level.
    server->configHits = 0;
    Launch();
    const bool downloads = level >= 3;
    EXPECT_EQ(server->configHits, downloads ? 1 : 0) << level << " " << LaunchManager::Report().configNote;
    EXPECT_EQ(GameHelper::ActiveAwsConfig, downloads ? AwsConfigType::Main : AwsConfigType::Local) << level;
    EXPECT_EQ(GameHelper::AwsConfigData->AppName, downloads ? "Quorvel Remote" : "Quorvel") << level;
    EXPECT_FALSE(GameHelper::BuyPacks->buy_page_packs.empty());
    EXPECT_EQ(LaunchManager::Report().auth, "ok");
    Boot();
  }
}

TEST_F(ServicesTest, ASlowOrBadDownloadFallsBackToTheBuiltInFileAndTheLaunchGoesOn) {
  SetLevel(5);
  // A single space rather than an empty string, so a plain emptiness check would let it through.
  Json blankServer = DownloadedConfig();
  blankServer["ServerBaseUrl"] = " ";
  // The file is complete and readable here; the http scheme alone must get it refused.
  Json plainHttp = DownloadedConfig();
  plainHttp["ServerBaseUrl"] = "http://api.example.org/";
  Json noPacks = DownloadedConfig();
  noPacks.erase("buy_packs");
  Json packsWrongType = DownloadedConfig();
  packsWrongType["buy_packs"] = "lots";
  // The valid text is reused for the hanging and the 500 answers. A client that ignored the status
  // would accept the 500 body and fail the test, so only the status can explain that fallback.
  const std::string good = DownloadedConfig().dump();
  // The deep nesting entry holds 100000 arrays inside each other, enough to exhaust the stack of
  // code that recurses once per level. The name "6 s" is compared in the loop below, so renaming
  // that entry would silently skip the timeout checks.
  struct Case {
    const char* name;
    Answer answer;
  } cases[] = {
      {"6 s", {200, good, true}},
      {"404", {404, "gone"}},
      {"500", {500, good}},
      {"html", {200, "<html>captive portal</html>"}},
      {"truncated", {200, good.substr(0, good.size() / 2)}},
      {"array", {200, "[1,2,3]"}},
      {"blank server", {200, blankServer.dump()}},
      {"plain http server", {200, plainHttp.dump()}},
      {"no packs", {200, noPacks.dump()}},
      {"packs of the wrong type", {200, packsWrongType.dump()}},
      {"deep nesting", {200, "{\"buy_packs\":" + std::string(100000, '[') + std::string(100000, ']') + "}"}},
  };
  for (const Case& c : cases) {
    server->SetConfig(c.answer);
    const double start = h->time();
    EXPECT_EQ(Launch(), "HomeScene") << c.name;
    EXPECT_EQ(GameHelper::ActiveAwsConfig, AwsConfigType::Local) << c.name;
    // The built-in name and server address must both be back, so no part of a refused download may
    // stay in the configuration.
    EXPECT_EQ(GameHelper::AwsConfigData->AppName, "Quorvel") << c.name;
    EXPECT_EQ(GameHelper::AwsConfigData->ServerBaseUrl, server->Base()) << c.name;
    if (std::string(c.name) == "6 s") {
      // Game time has to pass up to the limit; a quicker return would mean that the download ended
      // for some other reason.
      EXPECT_GE(h->time() - start, LaunchManager::kConfigTimeoutSeconds) << c.name;
      EXPECT_EQ(LaunchManager::Report().configNote, "download timed out");
    }
    Boot();
  }
}

// The launch needs no network to land or to count the session. With a count of 0 at the start, the
// offline launch stores 1 and keeps it as a pending update; the online launch stores 2, and
// "session_count=2" is the last update the server sees.
TEST_F(ServicesTest, OfflineLaunchUsesBuiltInFilesAndCountsTheSession) {
  SetLevel(4);
  const int64_t sessions = GameHelper::SessionCount();
  Reachability::SetForcedOffline(true);
  EXPECT_EQ(Launch(), "HomeScene");
  // Being offline is found out before anything is sent: neither the configuration nor a service
  // may receive a request.
  EXPECT_EQ(server->configHits, 0);
  EXPECT_TRUE(server->Requests().empty());
  EXPECT_EQ(LaunchManager::Report().auth, "offline");
  EXPECT_EQ(GameHelper::SessionCount(), sessions + 1);
  const auto dump = h->Dump()["launch"];
  EXPECT_EQ(dump["configSource"], "built-in");
  EXPECT_EQ(dump["auth"], "offline");
  EXPECT_EQ(dump["landingScene"], "HomeScene");
  EXPECT_EQ(dump["pendingUpdates"][0]["column"], "session_count");
  // The session update waits in the store for the network.
  ASSERT_TRUE(PendingServerUpdates::Find("session_count"));
  EXPECT_EQ(PendingServerUpdates::Find("session_count")->column_value, std::to_string(sessions + 1));

  // Online at the next launch: counted once more, and the kept value is superseded and confirmed.
  Reachability::SetForcedOffline(false);
  Boot();
  EXPECT_EQ(Launch(), "HomeScene");
  // Updates are still on their way when the scene lands, so the pending count and the server's
  // list are read only after they have settled.
  Settle();
  EXPECT_EQ(GameHelper::SessionCount(), sessions + 2);
  EXPECT_EQ(PendingServerUpdates::Count(), 0u);
  // Only the last update is compared, because the older kept value may or may not have reached the
  // server before it.
  EXPECT_EQ(server->Updates().back(), "session_count=" + std::to_string(sessions + 2));
}

// The limit is inclusive. The server sends 2 in both rounds, so level 2 still goes straight to the
// board and level 3 lands at home.
TEST_F(ServicesTest, DirectPlayTillLevelChoosesTheLandingScene) {
  for (auto [level, scene] : {std::pair{2, "GameBoardScene"}, std::pair{3, "HomeScene"}}) {
    SetLevel(level);
    server->SetHandler(EditAuth([](Json& a) { a["config_data"] = {{"direct_play_till_level", 2}}; }));
    EXPECT_EQ(Launch(), scene) << level;
    EXPECT_EQ(LaunchManager::Report().landingScene, scene);
    Boot();
  }
}

// The healthy answer carries the player's own id and refuses syncing, so the lower level, the
// single coin and the stars edited into it must all be ignored.
TEST_F(ServicesTest, SameIdWithoutSyncMergesNothing) {
  SetLevel(7);
  GameHelper::UpdateTotalCoinsBy(400);
  // The result is dropped. The call stands before the snapshot so that whatever it changes in the
  // record is already part of the copy.
  GameHelper::PlayerId();
  const AppDefault::UserData before = *GameHelper::MyData;
  server->SetHandler(EditAuth([](Json& a) {
    a["player_data"]["level"] = 2;
    a["player_data"]["coins"] = 1;
    a["player_data"]["levels_data"] = {{"all_levels", Json::array({{{"level", 1}, {"stars", 3}}})}};
  }));
  Launch();
  EXPECT_EQ(LaunchManager::Report().sync, "kept local");
  AppDefault::UserData after = *GameHelper::MyData;
  // The launch counts itself, so the session count is put back to its old value before the
  // comparison. Comparing the whole text then catches a change in any other field, including ones
  // this test does not name.
  after.session_count = before.session_count;
  EXPECT_EQ(after.ToJsonText(), before.ToJsonText());
  // The stars are checked separately: the answer gave level 1 three of them, and it must still
  // have none.
  EXPECT_EQ(GameHelper::GetLevelStars(1), 0);
}

// Another id means that the server holds a different record for this player, so progress is
// replaced even where `can_sync_player_data` is false. The name and the country code set here are
// outside that replacement.
TEST_F(ServicesTest, ADifferentIdReplacesTheListedFieldsAndTheLevelRecords) {
  SetLevel(5);
  GameHelper::SetCountryCode("FR");
  GameHelper::SetPlayerName("Ann");
  GameHelper::SetLevelStars(4, 2, false);
  GameHelper::UpdateTotalCoinsBy(50);  // a kept update that belongs to the replaced record
  server->SetHandler(EditAuth([](Json& a) {
    Json& p = a["player_data"];
    p["player_id"] = "QVSERVER0000000001";
    p["level"] = 12;
    p["coins"] = 900;
    p["undo_count"] = 7;
    p["session_count"] = 40;
    p["is_remove_ads_purchased"] = true;
    p["player_name"] = "Server Name";
    // The level records are sent here as JSON text inside a string, while other tests send them as
    // an object; the merge has to read both forms.
    p["levels_data"] = Json{{"all_levels", Json::array({{{"level", 1}, {"stars", 3}}, {{"level", 2}, {"stars", 1}}})}}.dump();
  }));
  Reachability::SetForcedOffline(false);
  Launch();
  EXPECT_EQ(LaunchManager::Report().sync, "replaced (different id)");
  EXPECT_EQ(GameHelper::PlayerId(), "QVSERVER0000000001");
  EXPECT_EQ(GameHelper::Level(), 12);
  EXPECT_EQ(GameHelper::TotalCoins(), 900u);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Undo), 7);
  EXPECT_EQ(GameHelper::SessionCount(), 41);  // the server's count, then this launch
  EXPECT_TRUE(GameHelper::IsRemoveAdsPurchased());
  // The server's name is not taken over. The country code stays too, because the default answer
  // leaves it blank.
  EXPECT_EQ(GameHelper::PlayerName(), "Ann");
  EXPECT_EQ(GameHelper::CountryCode(), "FR");
  EXPECT_EQ(GameHelper::GetLevelStars(1), 3);
  // Level 4 had two stars locally and is absent from the answer. Its 0 shows that the records were
  // replaced and not joined.
  EXPECT_EQ(GameHelper::GetLevelStars(4), 0);
  Settle();
  // The old record's coins were not pushed over the restored ones.
  for (const std::string& u : server->Updates()) EXPECT_NE(u.rfind("coins=", 0), 0u) << u;
}

// With the same id and syncing allowed, each field has its own rule. Level and session count keep
// the larger value (20 over 15, 30 over 10), a purchase or flag set on either side stays set,
// coins take the server's value, and level records from both sides are joined.
TEST_F(ServicesTest, SameIdWithSyncNeverRollsBackProgressOrPurchases) {
  SetLevel(20);
  GameHelper::SetIsRemoveAdsPurchased(true);
  GameHelper::SetSessionCount(30);
  GameHelper::SetLevelStars(19, 3, false);
  server->SetHandler(EditAuth([](Json& a) {
    Json& p = a["player_data"];
    p["level"] = 15;
    p["session_count"] = 10;
    p["coins"] = 777;
    p["is_remove_ads_purchased"] = false;
    p["is_level_1_loaded"] = true;
    p["levels_data"] = {{"all_levels", Json::array({{{"level", 1}, {"stars", 2}}})}};
    a["can_sync_player_data"] = true;
  }));
  Launch();
  Settle();
  EXPECT_EQ(LaunchManager::Report().sync, "merged (same id)");
  EXPECT_EQ(GameHelper::Level(), 20);
  // The larger count, 30, is kept first and this launch is added afterwards. Counting before the
  // merge, or taking the server's 10, would give a wrong total.
  EXPECT_EQ(GameHelper::SessionCount(), 31);
  EXPECT_TRUE(GameHelper::IsRemoveAdsPurchased());
  EXPECT_TRUE(GameHelper::IsLevel1Loaded());
  EXPECT_EQ(GameHelper::TotalCoins(), 777u);
  EXPECT_EQ(GameHelper::GetLevelStars(1), 2);
  EXPECT_EQ(GameHelper::GetLevelStars(19), 3);
  // What stayed ahead goes to the server.
  const auto ups = server->Updates();
  auto sent = [&](const std::string& u) { return std::find(ups.begin(), ups.end(), u) != ups.end(); };
  EXPECT_TRUE(sent("level=20"));
  EXPECT_TRUE(sent("is_remove_ads_purchased=1"));
  // The coins came from the server, so sending them back would be pointless; only values where the
  // local side was ahead are pushed.
  EXPECT_FALSE(sent("coins=777"));
}

// Each field is judged alone, so one bad number does not cost the player the rest of the record.
// The new id and the 9 shuffles are the valid values that prove the merge went on.
TEST_F(ServicesTest, ImpossibleServerValuesKeepTheirLocalValueAndTheRestMerges) {
  SetLevel(6);
  const uint64_t coins = GameHelper::TotalCoins();
  server->SetHandler(EditAuth([](Json& a) {
    Json& p = a["player_data"];
    p["player_id"] = "QVOTHER";
    // Coins are unsigned locally. A plain conversion would turn -50 into 18446744073709551566
    // instead of refusing it.
    p["coins"] = -50;
    p["level"] = AppConst::LevelMax + 1;
    // The maximum is widened to 64 bits before the addition, since adding 1 to a 32-bit maximum
    // would overflow. The result, 2147483648, is the smallest positive value that no longer fits.
    p["hint_count"] = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    p["undo_count"] = -3;
    p["shuffle_count"] = 9;
    // A text where a number belongs must not stop the fields around it from merging.
    p["piggy_coins"] = "many";
  }));
  Launch();
  EXPECT_EQ(GameHelper::PlayerId(), "QVOTHER");
  EXPECT_EQ(GameHelper::TotalCoins(), coins);
  EXPECT_EQ(GameHelper::Level(), 6);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Hint), AppConst::DefaultHint);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Undo), AppConst::DefaultUndo);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Shuffle), 9);
  EXPECT_TRUE(log::RecentContains("out of range"));
}

// Whatever is wrong with the answer, the launch must land at home, report an error and leave id
// and level alone. The session is still counted, because that does not depend on the server.
TEST_F(ServicesTest, BadAuthAnswersLandWithoutServerDataAndChangeNothing) {
  SetLevel(4);
  const auto withKey = [](const Json& record) {
    // Enciphered with a key that is not the deployment's.
    return Json{{"encrypted_data", StringCipher::EncryptString(record.dump(), StringCipher::BytesOf("0123456789abcdef0123456789abcdef"),
                                                               StringCipher::BytesOf("0000000000000000"))
                                       .value()}}
        .dump();
  };
  // The record carries a foreign id and level 99, so accepting it by mistake would show in the
  // checks on id and level.
  Json wrongUrl = {{"player_data", {{"player_id", "QVX"}, {"level", 99}}}, {"service_url", "player/update"}};
  Json noRecord = {{"service_url", "player/auth"}, {"can_sync_player_data", true}};
  // The id is two spaces and syncing is allowed, so the launch has to reject a blank id before it
  // considers a merge.
  Json blankId = {{"player_data", {{"player_id", "  "}, {"level", 99}}}, {"service_url", "player/auth"},
                  {"can_sync_player_data", true}};
  Json wrongTypes = {{"player_data", "QVX"}, {"service_url", "player/auth"}};
  struct Case {
    const char* name;
    Answer answer;
  } cases[] = {
      {"garbage", {200, "\x01\xffnot json"}},
      {"html", {200, "<html><body>Sign in to the hotel wifi</body></html>"}},
      {"not enciphered", {200, Json{{"encrypted_data", wrongUrl.dump()}}.dump()}},
      {"wrong key", {200, withKey(wrongUrl)}},
      {"wrong service_url", {200, FakeGameServer::Envelope(wrongUrl)}},
      {"no player_data", {200, FakeGameServer::Envelope(noRecord)}},
      {"blank player_id", {200, FakeGameServer::Envelope(blankId)}},
      {"player_data of the wrong type", {200, FakeGameServer::Envelope(wrongTypes)}},
      {"204", {204, ""}},
      {"500", {500, "fault"}},
      {"never", {200, "", true}},
  };
  for (const Case& c : cases) {
    // The snapshot is taken anew in each round, because the launches before it have already raised
    // the session count.
    const AppDefault::UserData before = *GameHelper::MyData;
    const std::string id = GameHelper::PlayerId();
    server->SetHandler([&c](const std::string& service, const Json& request) {
      return service == "player/auth" ? c.answer : FakeGameServer::Default(service, request);
    });
    const double start = h->time();
    EXPECT_EQ(Launch(), "HomeScene") << c.name;
    // Only the start of the text is compared; what follows "error" differs with the cause.
    EXPECT_EQ(LaunchManager::Report().auth.rfind("error", 0), 0u) << c.name << ": " << LaunchManager::Report().auth;
    EXPECT_EQ(GameHelper::PlayerId(), id) << c.name;
    EXPECT_EQ(GameHelper::Level(), before.level) << c.name;
    EXPECT_EQ(GameHelper::SessionCount(), before.session_count + 1) << c.name;
    if (std::string(c.name) == "never") {
      // An answer that never comes must be given up by the client's own limit, measured on the
      // game clock.
      EXPECT_GE(h->time() - start, ServicesManager::kAuthTimeoutSeconds);
    }
    Boot();
  }
}

// The default answer has the player's own id and forbids syncing, so this also shows that the
// country code is taken outside the merge. The blank is a space, which an emptiness check alone
// would accept.
TEST_F(ServicesTest, CountryCodeTakenOnlyWhenNotBlank) {
  GameHelper::SetCountryCode("DE");
  server->SetHandler(EditAuth([](Json& a) { a["player_data"]["country_code"] = " "; }));
  Launch();
  EXPECT_EQ(GameHelper::CountryCode(), "DE");
  Boot();
  server->SetHandler(EditAuth([](Json& a) { a["player_data"]["country_code"] = "JP"; }));
  Launch();
  EXPECT_EQ(GameHelper::CountryCode(), "JP");
}

// The table separates newer from mandatory. A mandatory update at the same version, 0.1.0 over
// 0.1.0, shows nothing, and neither does the unreadable "soon". 1.10 over 1.9 must show the popup,
// which a comparison as text would miss.
TEST_F(ServicesTest, UpdatePopupOnlyForANewerVersion) {
  struct Case {
    const char* server;
    const char* installed;
    bool mandatory;
    bool popup;
  } cases[] = {
      {"1.2", "1.1", false, true}, {"1.1", "1.1", false, false}, {"1.10", "1.9", false, true},
      {"1.1.0", "0.1.0", true, true}, {"0.1.0", "0.1.0", true, false}, {"soon", "1.1", true, false},
  };
  for (const Case& c : cases) {
    installedVersion = c.installed;
    int shown = 0;
    std::function<void()> close;
    // The hook is set again in each round because it refers to that round's `shown` and `close`.
    // It keeps the callback instead of calling it, which leaves the launch waiting as an open
    // popup would.
    LaunchManager::Hooks().showAppUpdatePopup = [&](std::function<void()> onClose) {
      ++shown;
      close = std::move(onClose);
    };
    server->SetHandler(EditAuth([&c](Json& a) {
      a["config_data"] = {{"current_version", c.server}, {"current_version_check", true}, {"mandatory_update", c.mandatory}};
    }));
    const std::string landed = Launch(10);
    EXPECT_EQ(shown, c.popup ? 1 : 0) << c.server << " over " << c.installed;
    // Either scene counts as landed, since this test sets no level. With a popup open the launch
    // must be in neither.
    EXPECT_EQ(landed == "HomeScene" || landed == "GameBoardScene", !c.popup) << c.server;
    // A mandatory popup is left open here; only the optional one is closed to see the launch
    // continue.
    if (c.popup && !c.mandatory) {
      // The popup's close button clears the flag and resumes the landing.
      GameHelper::CanUpdateApp = false;
      close();
      EXPECT_TRUE(RunUntil([this] { return Landed(); }));
    }
    Boot();
  }
}

// What the server owes is added to what is still uncollected: 250 and then 100 make 350 coins. The
// single hint from the first answer survives although the second does not mention hints.
TEST_F(ServicesTest, ArrearBonusIsKeptUntilCollected) {
  server->SetHandler(EditAuth([](Json& a) { a["player_data"]["arrear"] = {{"coins", 250}, {"hint_count", 1}}; }));
  Launch();
  ASSERT_TRUE(GameHelper::ArrearBonus);
  EXPECT_EQ(GameHelper::ArrearBonus->coins, 250);
  // A crash before collecting: the next launch still owes it, and a second arrear adds up.
  server->SetHandler(EditAuth([](Json& a) { a["player_data"]["arrear"] = {{"coins", 100}}; }));
  Boot();
  Launch();
  ASSERT_TRUE(GameHelper::ArrearBonus);
  EXPECT_EQ(GameHelper::ArrearBonus->coins, 350);
  EXPECT_EQ(GameHelper::ArrearBonus->hint_count, 1);
  ArrearBonusStore::Collected();
  // An empty handler makes the server fall back to its default answer, which owes nothing.
  // Anything still found after the next launch would have to come from the local store.
  server->SetHandler(nullptr);
  Boot();
  Launch();
  EXPECT_FALSE(GameHelper::ArrearBonus);
}

}  // namespace
}  // namespace qv::servicestest

namespace qv::servicestest {
namespace {

// These answers decipher correctly, so the damage is met only when the record is parsed or merged.
// Level, coins and id must come out as they went in.
TEST_F(ServicesTest, HostileAnswersNeitherCrashNorCorruptTheRecord) {
  SetLevel(8);
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  // Three of the cases carry the player's own id and allow syncing, so they are not turned away
  // for a foreign or missing id before the damaged field matters.
  const std::string id = GameHelper::PlayerId();
  // The records are written as text because a JSON library could not produce them all. 1e999 is
  // beyond the range of a double, 99999999999999999999 is above the largest unsigned 64-bit
  // number, 18446744073709551615, and the bytes ff fe are not valid UTF-8.
  struct Case {
    const char* name;
    std::string deciphered;  // the answer's record text, enciphered by the server
  } cases[] = {
      {"deep nesting", "{\"player_data\":" + deep + ",\"service_url\":\"player/auth\"}"},
      {"deep field", "{\"player_data\":{\"player_id\":\"" + id + "\",\"custom_data\":" + deep +
                         "},\"service_url\":\"player/auth\",\"can_sync_player_data\":true}"},
      {"huge and float numbers", "{\"player_data\":{\"player_id\":\"" + id +
                                     "\",\"level\":3.5,\"coins\":1e999,\"session_count\":99999999999999999999,"
                                     "\"undo_count\":-0.0},\"service_url\":\"player/auth\",\"can_sync_player_data\":true}"},
      {"invalid utf-8", "{\"player_data\":{\"player_id\":\"" + id +
                            "\",\"country_code\":\"\xff\xfe\"},\"service_url\":\"player/auth\",\"can_sync_player_data\":true}"},
  };
  for (const Case& c : cases) {
    const AppDefault::UserData before = *GameHelper::MyData;
    const std::string text = c.deciphered;
    server->SetHandler([text](const std::string& service, const Json& request) {
      if (service != "player/auth") return FakeGameServer::Default(service, request);
      // The envelope is built by hand, since `Envelope` takes a parsed record and would have to
      // write it out again.
      return Answer{200, Json{{"encrypted_data", StringCipher::EncryptString(text).value()}}.dump()};
    });
    EXPECT_EQ(Launch(), "HomeScene") << c.name;
    EXPECT_EQ(GameHelper::Level(), before.level) << c.name;
    EXPECT_EQ(GameHelper::TotalCoins(), before.coins) << c.name;
    EXPECT_EQ(GameHelper::PlayerId(), id) << c.name;
    Boot();
  }
}

}  // namespace
}  // namespace qv::servicestest

namespace qv::servicestest {
namespace {

// The social login is repeated before authentication. If it fails, the player becomes a guest
// under a guest's name, and the launch still authenticates and lands.
TEST_F(ServicesTest, SocialReloginFailureSignsOutToGuestAndTheLaunchGoesOn) {
  for (bool loginWorks : {false, true}) {
    // The failed login of the first round leaves a guest behind, so both the account kind and the
    // name are set again for the second.
    GameHelper::SetSignedAs("Facebook");
    GameHelper::SetPlayerName("Ann");
    int initialised = 0;
    LaunchManager::Hooks().initializeFb = [&](std::function<void()> done) {
      ++initialised;
      done();
    };
    LaunchManager::Hooks().loginFb = [loginWorks](std::function<void()> ok, std::function<void(const std::string&)> err) {
      if (loginWorks) ok();
      else err("cancelled");
    };
    EXPECT_EQ(Launch(), "GameBoardScene");  // level 1: straight to the board
    EXPECT_EQ(initialised, 1);
    EXPECT_EQ(GameHelper::SignedAs(), loginWorks ? "Facebook" : "Guest");
    EXPECT_EQ(GameHelper::PlayerName(), loginWorks ? "Ann" : "Guest");
    EXPECT_EQ(LaunchManager::Report().auth, "ok");
    const auto seen = server->Requests();
    ASSERT_FALSE(seen.empty());
    // The first request already names the final account kind, which shows that signing out
    // happened before the authentication request was put together.
    EXPECT_EQ(seen.front().request["logged_as"], loginWorks ? "Facebook" : "Guest");
    // The server keeps its list across rounds; without clearing it, `front()` would return the
    // first round's request again.
    server->ClearRequests();
    Boot();
  }
}

}  // namespace
}  // namespace qv::servicestest

namespace qv::servicestest {
namespace {

// The first round leaves while the configuration download hangs. The second lets the download
// answer and makes the services hang instead.
TEST_F(ServicesTest, LeavingTheLaunchMidDownloadOrMidAuthenticationIsSafe) {
  SetLevel(5);
  for (bool hangConfig : {true, false}) {
    server->SetConfig({200, DownloadedConfig().dump(), hangConfig});
    server->SetHandler([](const std::string&, const Json&) { return Answer{200, "", true}; });
    h->LoadScene("LaunchScene");
    h->Advance(0.3);
    h->LoadScene("HomeScene");  // a script or a test moves on
    // The clock runs on after the launch scene is gone, giving late timeouts and callbacks time to
    // act. None of them may pull the player away from the scene that was loaded since.
    h->Advance(7);
    EXPECT_EQ(Engine::Get().scenes().activeSceneName(), "HomeScene");
    Boot();
  }
}

}  // namespace
}  // namespace qv::servicestest
