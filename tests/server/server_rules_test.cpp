// The game server's rules, on SQLite and on a real PostgreSQL: who an authentication belongs to,
// what an update may change, revocation, arrears and the server-side settings.
#include <gtest/gtest.h>

#include "server_test_support.h"

namespace qv::server::test {
namespace {

// Sends auth, update and revoke requests to the server's handlers through GameCall, in this
// process, and checks both the reply and the record left in the store. The fixture builds a fresh
// GameCall on the store that StoreTest opens, and Auth and Update shorten the two commonest calls.
// A test usually authenticates first, because an update for an unknown player is refused. It then
// reads the stored row with Stored, so a reply that looks right but was not saved still fails. The
// whole suite runs once per database backend.
class Rules : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // A skip in the base SetUp only returns from that function, so without this check the next
    // line would go on to use a store that may not have been opened.
    if (IsSkipped()) return;
    game_ = std::make_unique<GameCall>(*store_);
  }
  Reply Auth(const Json& request) { return game_->Call("player/auth", request); }
  Reply Update(const std::string& id, const std::string& column, const std::string& value) {
    return game_->Call("player/update", UpdateJson(id, column, value));
  }

  std::unique_ptr<GameCall> game_;
};

// The request mixes coins as text with stars as a number, and both come back as numbers. The level
// records are sent as 2, 1 to show that the server sorts them.
TEST_P(Rules, AuthOfAnUnknownIdCreatesThePlayerFromTheRequest) {
  Json req = AuthJson("p-new", 5);
  req["coins"] = "250";
  req["stars"] = 9;
  req["levels_data"] = R"({"all_levels":[{"level":2,"stars":3},{"level":1,"stars":2,"played_count":4}]})";
  const Reply r = Auth(req);
  ASSERT_EQ(r.status, 200) << r.json.dump();
  EXPECT_EQ(r.json["service_url"], "player/auth");
  // The record was just made from this very request, so the server has nothing newer to offer.
  EXPECT_EQ(r.json["can_sync_player_data"], false);
  const Json& pd = r.json["player_data"];
  EXPECT_EQ(pd["player_id"], "p-new");
  EXPECT_EQ(pd["level"], 5);
  EXPECT_EQ(pd["coins"], 250);
  EXPECT_EQ(pd["stars"], 9);
  // With no bonus pending the key is left out altogether; it is not sent as null or as zeros.
  EXPECT_FALSE(pd.contains("arrear"));
  // The per-level records come back as an object, sorted by level.
  ASSERT_EQ(pd["levels_data"]["all_levels"].size(), 2u);
  EXPECT_EQ(pd["levels_data"]["all_levels"][0]["level"], 1);
  EXPECT_EQ(pd["levels_data"]["all_levels"][0]["played_count"], 4);
  EXPECT_EQ(r.json["config_data"]["current_version"], "0.1");
  EXPECT_EQ(r.json["ads_config_data"]["mediation"], "MAX");
  EXPECT_EQ(r.json["ads_config_data"]["service_url"], "player/auth");

  const auto stored = Stored(*store_, "p-new");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Int(Col::level), 5);
  EXPECT_EQ(stored->Text(Col::device_id), "device-of-p-new");
  EXPECT_EQ(stored->Int(Col::is_fresh_app_install), 1);
}

// Level decides who is ahead, and stars decide between equal levels. Stored level 10 beats a
// request at 3; at 10 against 10, stored stars 20 beat 12; a request at level 12 with 30 stars
// beats the stored record and is written over it.
TEST_P(Rules, AKnownPlayerAheadOfTheRequestIsToldToSync) {
  ASSERT_EQ(Auth(AuthJson("p1", 10)).status, 200);
  // A second device (or a restored backup) behind the server: the stored record wins.
  Reply behind = Auth(AuthJson("p1", 3));
  ASSERT_EQ(behind.status, 200);
  EXPECT_EQ(behind.json["can_sync_player_data"], true);
  EXPECT_EQ(behind.json["player_data"]["level"], 10);
  // The request at level 3 must not lower the stored level, whatever the reply says.
  EXPECT_EQ(Stored(*store_, "p1")->Int(Col::level), 10);

  // Same level, more stars on the server: still ahead.
  ASSERT_EQ(Update("p1", "stars", "20").status, 200);
  Json sameLevel = AuthJson("p1", 10);
  sameLevel["stars"] = 12;
  EXPECT_EQ(Auth(sameLevel).json["can_sync_player_data"], true);

  // A request ahead of the server (updates lost on the way) brings the server up to date.
  Json ahead = AuthJson("p1", 12);
  ahead["coins"] = "777";
  ahead["stars"] = 30;
  ahead["is_remove_ads_purchased"] = true;
  Reply r = Auth(ahead);
  EXPECT_EQ(r.json["can_sync_player_data"], false);
  EXPECT_EQ(r.json["player_data"]["level"], 12);
  const auto stored = Stored(*store_, "p1");
  EXPECT_EQ(stored->Int(Col::coins), 777);
  EXPECT_EQ(stored->Int(Col::is_remove_ads_purchased), 1);
  // A flag that only turns on stays on.
  EXPECT_EQ(Auth(AuthJson("p1", 12)).json["player_data"]["is_remove_ads_purchased"], true);
}

TEST_P(Rules, AReinstallOnTheSameDeviceGetsItsProgressBack) {
  Json first = AuthJson("old-id", 20, "device-A");
  first["coins"] = "900";
  ASSERT_EQ(Auth(first).status, 200);

  // A fresh install makes a new id; the device is the same.
  const Reply r = Auth(AuthJson("new-id", 1, "device-A"));
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.json["player_data"]["player_id"], "old-id");
  EXPECT_EQ(r.json["player_data"]["level"], 20);
  EXPECT_EQ(r.json["player_data"]["coins"], 900);
  EXPECT_EQ(r.json["can_sync_player_data"], true);
  // The new id gets no row of its own. The reply names the old id, and the game has to go on under
  // that one.
  EXPECT_FALSE(Stored(*store_, "new-id"));

  // Another device with a new id is a new player.
  EXPECT_EQ(Auth(AuthJson("other-id", 1, "device-B")).json["player_data"]["player_id"], "other-id");
}

// One accepted update: the text the client sends and the value expected in the store. The stored
// value holds either a number or a text, which is why the table spells out int64_t and
// std::string.
struct ColumnCase {
  const char* column;
  const char* value;
  Col col;
  ColumnValue stored;
};

TEST_P(Rules, EveryColumnOfTheGameIsStoredByAnUpdate) {
  ASSERT_EQ(Auth(AuthJson("p1")).status, 200);
  // Several values sit right on a limit: level 2730 and piggy_coins 2000 pass here, while 2731 and
  // 2001 are refused in the next test. JSON columns are stored in a normal form, not as sent:
  // missing level fields are filled with 0, and the attribution keys come out in alphabetical
  // order.
  const ColumnCase cases[] = {
      {"session_count", "7", Col::session_count, int64_t{7}},
      {"coins", "123456", Col::coins, int64_t{123456}},
      {"piggy_coins", "2000", Col::piggy_coins, int64_t{2000}},
      {"undo_count", "3", Col::undo_count, int64_t{3}},
      {"hint_count", "0", Col::hint_count, int64_t{0}},
      {"shuffle_count", "12", Col::shuffle_count, int64_t{12}},
      {"level", "2730", Col::level, int64_t{2730}},
      {"stars", "45", Col::stars, int64_t{45}},
      {"levels_data", R"({"all_levels":[{"level":1,"stars":3,"is_tile_moved":true}]})", Col::levels_data,
       std::string(R"({"all_levels":[{"level":1,"stars":3,"played_count":0,"failed_count":0,"help_used_count":0,"difficulty_count":0,"is_tile_moved":true}]})")},
      {"is_level_1_loaded", "1", Col::is_level_1_loaded, int64_t{1}},
      {"is_privacy_policy_accepted", "1", Col::is_privacy_policy_accepted, int64_t{1}},
      {"is_remove_ads_purchased", "1", Col::is_remove_ads_purchased, int64_t{1}},
      {"interstitial_ad_view_count", "5", Col::interstitial_ad_view_count, int64_t{5}},
      {"reward_ad_view_count", "6", Col::reward_ad_view_count, int64_t{6}},
      {"open_ad_view_count", "8", Col::open_ad_view_count, int64_t{8}},
      {"device_token", "tok-123:abc", Col::device_token, std::string("tok-123:abc")},
      {"media_source", "Organic", Col::media_source, std::string("Organic")},
      {"media_source_attribution", R"({"conversion_data":{"af_status":"Organic"},"attribution_data":""})",
       Col::media_source_attribution, std::string(R"({"attribution_data":"","conversion_data":{"af_status":"Organic"}})")},
  };
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.column);
    const Reply r = Update("p1", c.column, c.value);
    ASSERT_EQ(r.status, 200) << r.json.dump();
    EXPECT_EQ(r.json["status_code"], 200);
    EXPECT_EQ(r.json["service_url"], "player/update");
    EXPECT_EQ(r.json["action"], "SingleReplace");
    // Col serves as the index into the record's values, so a column written to the wrong slot
    // shows up here.
    EXPECT_EQ(Stored(*store_, "p1")->values[static_cast<size_t>(c.col)], c.stored);
  }
}

TEST_P(Rules, AnUpdateOutOfFormIsRefusedAndChangesNothing) {
  ASSERT_EQ(Auth(AuthJson("p1", 4)).status, 200);
  // The whole record is kept, not just the columns under test, so that the last check also catches
  // a refused update that touched some other column.
  const auto before = Stored(*store_, "p1");
  struct Case {
    const char* column;
    const char* value;
    int status;
  };
  // The status tells what was wrong: 422 for a column that does not exist or is closed to clients,
  // 400 for a value that does not fit its column. Number texts must be digits from end to end, so
  // a leading space, a trailing letter, a fraction and a number too big for 64 bits are all
  // refused.
  const Case cases[] = {
      {"password", "x", 422},                 // not a column
      {"player_id", "someone-else", 422},     // a column clients may not change
      {"join_date_time", "2020", 422},
      {"coins", "-5", 400},
      {"coins", "12abc", 400},
      {"coins", "", 400},
      {"coins", " 12", 400},
      {"coins", "99999999999999999999999", 400},
      {"level", "0", 400},
      {"level", "2731", 400},
      {"piggy_coins", "2001", 400},
      {"undo_count", "1.5", 400},
      {"is_level_1_loaded", "yes", 400},
      {"levels_data", "not json", 400},
      {"levels_data", "[1,2]", 400},
      {"levels_data", R"({"all_levels":[{"level":1,"stars":7}]})", 400},
      {"levels_data", R"({"all_levels":[{"level":1},{"level":1}]})", 400},
      {"levels_data", R"({"all_levels":[{"level":"1"}]})", 400},
      {"levels_data", R"({"all_levels":[{"stars":1}]})", 400},
      {"media_source_attribution", "[1]", 400},
      {"device_token", "bad\ttoken", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + "=" + c.value);
    const Reply r = Update("p1", c.column, c.value);
    EXPECT_EQ(r.status, c.status) << r.json.dump();
    EXPECT_EQ(r.json["status_code"], c.status);
    EXPECT_FALSE(r.json["error_message"].get<std::string>().empty());
    EXPECT_EQ(r.json["service_url"], "player/update");
  }
  // The column and value are good here, so the 422 can only come from the action. An empty action
  // is refused like an unknown one and does not fall back to a default.
  Json badAction = UpdateJson("p1", "coins", "5");
  badAction["action"] = "Upsert";
  EXPECT_EQ(game_->Call("player/update", badAction).status, 422);
  badAction["action"] = "";
  EXPECT_EQ(game_->Call("player/update", badAction).status, 422);
  EXPECT_EQ(Update("nobody", "coins", "5").status, 404);
  // The 404 must not create the player on the way; only an authentication does that.
  EXPECT_FALSE(Stored(*store_, "nobody"));
  EXPECT_EQ(Stored(*store_, "p1")->values, before->values);
}

TEST_P(Rules, MultiReplaceStoresAllColumnsOrNone) {
  ASSERT_EQ(Auth(AuthJson("p1")).status, 200);
  Json req = UpdateJson("p1", "", "");
  req["action"] = "MultiReplace";
  // The columns travel as JSON text inside a string field, and their values are texts as in a
  // single update.
  req["json_data"] = R"({"coins":"500","level":"7"})";
  Reply r = game_->Call("player/update", req);
  ASSERT_EQ(r.status, 200) << r.json.dump();
  EXPECT_EQ(r.json["action"], "MultiReplace");
  EXPECT_EQ(Stored(*store_, "p1")->Int(Col::coins), 500);
  EXPECT_EQ(Stored(*store_, "p1")->Int(Col::level), 7);

  // Coins 600 would be fine alone, but level 0 is below the lowest allowed level. Coins staying at
  // 500 shows that the good column is not stored ahead of the bad one.
  req["json_data"] = R"({"coins":"600","level":"0"})";
  EXPECT_EQ(game_->Call("player/update", req).status, 400);
  EXPECT_EQ(Stored(*store_, "p1")->Int(Col::coins), 500);
}

TEST_P(Rules, RevokeDeletesThePlayerAndALaterAuthStartsANewOne) {
  Json req = AuthJson("p1", 9);
  req["coins"] = "5000";
  ASSERT_EQ(Auth(req).status, 200);
  // Leaves a bonus pending at the time of the revoke, so the later check for a missing arrear
  // proves that it went with the player.
  store_->Run([](StoreTransaction& tx) { tx.AddArrear("p1", {100, 1, 1, 1}, 1); });

  Reply r = game_->Call("player/account/revoke", RevokeJson("p1"));
  ASSERT_EQ(r.status, 200) << r.json.dump();
  EXPECT_EQ(r.json["service_url"], "player/account/revoke");
  EXPECT_EQ(r.json["status_code"], 200);
  // The result is the number of players removed: 1 here, and 0 for an id that has none, with no
  // error in either case.
  EXPECT_EQ(r.json["result"], 1);
  EXPECT_FALSE(Stored(*store_, "p1"));

  // The same id (and device) afterwards is a new player: the reset values, no old bonus.
  r = Auth(AuthJson("p1", 1));
  EXPECT_EQ(r.json["player_data"]["level"], 1);
  EXPECT_EQ(r.json["player_data"]["coins"], 100);
  EXPECT_EQ(r.json["can_sync_player_data"], false);
  EXPECT_FALSE(r.json["player_data"].contains("arrear"));

  // Revoking what is gone already still succeeds.
  EXPECT_EQ(game_->Call("player/account/revoke", RevokeJson("gone")).json["result"], 0);
}

// Pending grants are added up field by field into one bonus: coins 100 + 50 = 150, undo 1 + 0 = 1,
// hint 0 + 3 = 3, shuffle 2 + 0 = 2.
TEST_P(Rules, AnArrearIsDeliveredOnceInTheNextAuth) {
  ASSERT_EQ(Auth(AuthJson("p1")).status, 200);
  store_->Run([](StoreTransaction& tx) {
    tx.AddArrear("p1", {100, 1, 0, 2}, 1);
    tx.AddArrear("p1", {50, 0, 3, 0}, 2);
  });
  Reply r = Auth(AuthJson("p1"));
  // This refers into r and must not be read once r is assigned again below.
  const Json& pd = r.json["player_data"];
  ASSERT_TRUE(pd.contains("arrear")) << pd.dump();
  EXPECT_EQ(pd["arrear"], Json({{"coins", 150}, {"undo_count", 1}, {"hint_count", 3}, {"shuffle_count", 2}}));
  EXPECT_EQ(pd["arrear_coins"], 150);
  // Coins are not added on the server: the game credits them and sends its new total.
  EXPECT_EQ(pd["coins"], 100);

  // The first reply used the bonus up. The arrear object is now gone, while arrear_coins stays in
  // the reply as 0.
  r = Auth(AuthJson("p1"));
  EXPECT_FALSE(r.json["player_data"].contains("arrear"));
  EXPECT_EQ(r.json["player_data"]["arrear_coins"], 0);
}

TEST_P(Rules, ServerSettingsAreReadAgainWhenTheirFilesChange) {
  TempDir configs;
  // The stream is a temporary, closed at the end of the statement, so the text is in the file
  // before the next request reads it.
  const auto write = [&](const char* name, const std::string& text) { std::ofstream(configs.path() / name) << text; };
  write("app_config.json", R"({"current_version":"1.0","direct_play_till_level":2})");
  // One GameCall serves the whole test, so the new settings must come from reading the files again
  // and not from a restart.
  GameCall game(*store_, configs.path());
  Reply r = game.Call("player/auth", AuthJson("p1"));
  EXPECT_EQ(r.json["config_data"]["current_version"], "1.0");
  EXPECT_EQ(r.json["config_data"]["direct_play_till_level"], 2);
  EXPECT_FALSE(r.json.contains("ads_config_data"));  // no file: the game keeps its own

  write("app_config.json", R"({"current_version":"2.25","direct_play_till_level":3})");
  write("ads_config.json", R"({"mediation":"Admob"})");
  r = game.Call("player/auth", AuthJson("p1"));
  EXPECT_EQ(r.json["config_data"]["current_version"], "2.25");
  EXPECT_EQ(r.json["ads_config_data"]["mediation"], "Admob");
  EXPECT_EQ(r.json["ads_config_data"]["interstitial"]["gap_seconds"], 50);  // defaults fill the rest

  // A file that does not parse costs only its own section: the authentication still succeeds, and
  // config_data is left out rather than filled with the earlier 2.25 settings.
  write("app_config.json", R"({"current_version": broken)");
  r = game.Call("player/auth", AuthJson("p1"));
  EXPECT_EQ(r.status, 200);
  EXPECT_FALSE(r.json.contains("config_data"));
}

// Both backends get the same expectations, so a rule that holds on only one of them fails under
// that backend's name.
INSTANTIATE_TEST_SUITE_P(Server, Rules, testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

}  // namespace
}  // namespace qv::server::test
