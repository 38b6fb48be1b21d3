// JSON rules of the records: key order, defaults, unknown keys, nested JSON text, wrong types.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "state/app_default.h"

namespace qv::AppDefault {
namespace {

using Json = nlohmann::ordered_json;

// Returned as a vector so that comparisons check order as well as presence. ordered_json iterates
// in insertion order, so the list shows the order in which ToJson wrote the keys; the plain json
// type would sort them by name and hide a change.
std::vector<std::string> KeysOf(const Json& j) {
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(Records, KeysAreWrittenInFieldOrder) {
  EXPECT_EQ(KeysOf(UserData{}.ToJson()),
            (std::vector<std::string>{"player_id", "player_name", "fb_player_id", "country_code", "level",
                                      "undo_count", "hint_count", "shuffle_count", "session_count",
                                      "interstitial_ad_view_count", "reward_ad_view_count", "open_ad_view_count",
                                      "coins", "piggy_coins", "is_test_player", "is_remove_ads_purchased",
                                      "is_privacy_policy_accepted", "is_level_1_loaded"}));
  EXPECT_EQ(KeysOf(BuyPackData{}.ToJson()),
            (std::vector<std::string>{"_id", "tag", "name", "type", "price", "gold_price", "undo", "hint",
                                      "shuffle", "coins"}));
  EXPECT_EQ(KeysOf(AdsConfig{}.ToJson()),
            (std::vector<std::string>{"mediation", "service_url", "banner", "rewarded", "interstitial", "open"}));
  // A record without fields must still write an object. A default-constructed Json that no key was
  // added to would dump as "null".
  EXPECT_EQ(PlayerCustomData{}.ToJsonText(), "{}");
}

TEST(Records, DefaultsAsListed) {
  const AdsConfig ads;
  EXPECT_EQ(ads.mediation, "MAX");
  EXPECT_EQ(ads.interstitial.frequency, 10000);
  EXPECT_EQ(ads.interstitial.gap_seconds, 50);
  EXPECT_EQ(ads.interstitial.tiles_moved_freq_per_level, 50);
  EXPECT_TRUE(ads.interstitial.allow_ads_cover);
  EXPECT_EQ(ads.open.gap_seconds, 120);
  EXPECT_EQ(ads.open.cover_ads_start_session, 2);
  EXPECT_FALSE(ads.open.allow_ads_cover);
  EXPECT_EQ(ads.banner.unlock_level, 3);
  EXPECT_TRUE(ads.rewarded.allow_ads);
  EXPECT_EQ(AppConfig{}.direct_play_till_level, 1);
  EXPECT_EQ(UserNotifConfig{}.frequency, "0");

  // A notification without coins keeps "0".
  UserNotifReceiveData n;
  ASSERT_TRUE(n.FromJsonText(R"({"identifier":"QV_1","type":"Daily"})"));
  EXPECT_EQ(n.coins, "0");
  EXPECT_EQ(n.type, "Daily");
}

TEST(Records, AbsentKeysKeepDefaultsAndUnknownKeysAreIgnored) {
  AdsConfig ads;
  ASSERT_TRUE(ads.FromJsonText(R"({"banner":{"unlock_level":7},"surprise":[1,2],"open":{"gap_seconds":30}})"));
  EXPECT_EQ(ads.banner.unlock_level, 7);
  EXPECT_TRUE(ads.banner.allow_ads);
  EXPECT_EQ(ads.open.gap_seconds, 30);
  EXPECT_EQ(ads.open.unlock_level, 3);
  // The text has no "interstitial" key at all, so the whole nested record is compared with a fresh
  // one. "open" is present but partial, and only its gap_seconds changes.
  EXPECT_EQ(ads.interstitial, InterstitialAdsConfig{});
  EXPECT_EQ(ads.mediation, "MAX");
}

TEST(Records, RoundTripKeepsEveryField) {
  PlayerData p;
  p.player_id = "QVAND12ABC";
  // This is 2^64 - 1: a detour through double would round it to 2^64, and a signed 64-bit integer
  // would turn it into -1.
  p.coins = 18446744073709551615ull;  // the whole uint64 range
  p.session_count = -3;
  p.is_level_1_loaded = true;
  p.levels_data.all_levels = {{1, 3, 2, 1, 0, 4, true}, {2, 1, 1, 0, 0, 0, false}};
  p.arrear = RewardsData{500, 1, 2, 3};
  PlayerData back;
  ASSERT_TRUE(back.FromJsonText(p.ToJsonText()));
  EXPECT_EQ(back, p);

  BuyPackData pack;
  pack.price = 0.99f;
  // 0.99f widened to double prints as 0.9900000095367432, so the price has to be written in the
  // short form that a float needs.
  EXPECT_EQ(pack.ToJson()["price"].dump(), "0.99");

  // A price beyond float32 keeps the default like any other value that does not fit.
  log::ClearRecent();
  BuyPackData huge;
  // The largest float is about 3.4e38, and converting a larger double to float is undefined in
  // C++, so the range has to be checked before narrowing. The read as a whole still succeeds and
  // goes on to coins.
  ASSERT_TRUE(huge.FromJsonText(R"({"price":1e300,"coins":7})"));
  EXPECT_EQ(huge.price, 0.0f);
  EXPECT_EQ(huge.coins, 7);
  EXPECT_TRUE(log::RecentContains("BuyPackData.price"));
}

TEST(Records, TextThatIsNotUtf8StillWritesValidJson) {
  UserData d;
  // The byte ff never occurs in UTF-8, and c3 opens a two-byte sequence that the end of the string
  // cuts off. By default nlohmann's dump() throws on either.
  d.player_name = "Ana\xff\xc3";  // e.g. a broken name from a social account
  d.level = 4;
  std::string text;
  ASSERT_NO_THROW(text = d.ToJsonText());
  UserData back;
  ASSERT_TRUE(back.FromJsonText(text));
  EXPECT_EQ(back.level, 4);
  // Only the readable start is compared, which leaves open what the broken bytes are written as.
  EXPECT_EQ(back.player_name.rfind("Ana", 0), 0u);
}

TEST(Records, JsonTextInsideAStringStaysAString) {
  Levels levels;
  levels.all_levels = {{1, 3, 1, 0, 0, 0, false}};
  AuthRequest req;
  req.levels_data = levels.ToJsonText();
  const Json j = Json::parse(req.ToJsonText());
  // The quotes inside the levels text must be escaped, not merged into the request as an object.
  // Hence two parses: the first yields the string, the second the levels in it.
  ASSERT_TRUE(j["levels_data"].is_string());
  Levels again;
  ASSERT_TRUE(again.FromJsonText(j["levels_data"].get<std::string>()));
  EXPECT_EQ(again, levels);

  AuthRequest back;
  ASSERT_TRUE(back.FromJsonText(req.ToJsonText()));
  EXPECT_EQ(back.levels_data, req.levels_data);

  // The server's copy may carry the levels either as an object or as the text it was sent.
  PlayerData fromText;
  ASSERT_TRUE(fromText.FromJsonText(Json{{"levels_data", req.levels_data}}.dump()));
  EXPECT_EQ(fromText.levels_data, levels);
  EXPECT_FALSE(fromText.arrear.has_value());
}

struct WrongTypeCase {
  const char* json;
  const char* field;
};

TEST(Records, WrongTypeKeepsThatFieldsDefaultAndReadsTheRest) {
  // Values are refused, not converted: -5 does not fit an unsigned count, "100" is not a number, 1
  // is not a bool, and 3000000000 is above the int32 limit of 2147483647. A bare get<int>() would
  // quietly turn 1.5 into 1. Each row puts a good level after the bad value to show that reading
  // continues.
  const WrongTypeCase cases[] = {
      {R"({"coins":-5,"level":9})", "UserData.coins"},
      {R"({"coins":"100","level":9})", "UserData.coins"},
      {R"({"player_name":12,"level":9})", "UserData.player_name"},
      {R"({"is_test_player":1,"level":9})", "UserData.is_test_player"},
      {R"({"undo_count":3000000000,"level":9})", "UserData.undo_count"},
      {R"({"session_count":1.5,"level":9})", "UserData.session_count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Cleared for each row, because the first two rows expect the same field name and the second
    // would otherwise pass on the first one's log line.
    log::ClearRecent();
    UserData d;
    ASSERT_TRUE(d.FromJsonText(c.json));
    EXPECT_EQ(d.level, 9);
    EXPECT_EQ(d.coins, 0u);
    EXPECT_EQ(d.player_name, "");
    EXPECT_FALSE(d.is_test_player);
    EXPECT_EQ(d.undo_count, 0);
    EXPECT_EQ(d.session_count, 0);
    EXPECT_TRUE(log::RecentContains(c.field));
  }

  // A bad entry of a list is skipped; the good ones stay.
  Levels levels;
  // "junk" is not an object, so it is dropped and level 2 moves up to index 1. The third entry is
  // an object with one bad field, so it stays, with stars at 0.
  ASSERT_TRUE(levels.FromJsonText(R"({"all_levels":[{"level":1,"stars":2},"junk",{"level":2,"stars":"x"}]})"));
  ASSERT_EQ(levels.all_levels.size(), 2u);
  EXPECT_EQ(levels.all_levels[0].stars, 2);
  EXPECT_EQ(levels.all_levels[1].level, 2);
  EXPECT_EQ(levels.all_levels[1].stars, 0);
}

TEST(Records, MalformedTextLeavesDefaultsAndReportsFailure) {
  for (const char* text : {"{\"coins\": 5", "", "[1,2]", "42", "not json"}) {
    SCOPED_TRACE(text);
    UserData d;
    // A value other than the default shows that a failed read resets the record instead of leaving
    // the old contents. The inputs include "[1,2]" and "42", which are valid JSON but not objects.
    d.coins = 77;
    EXPECT_FALSE(d.FromJsonText(text));
    EXPECT_EQ(d, UserData{});
  }
}

}  // namespace
}  // namespace qv::AppDefault
