// The game's plain records: what it stores, downloads and exchanges with its server, as JSON.
//
// Every record can be made at its defaults, written to JSON (keys in field order) and read back.
// Reading: an absent key keeps the default, an unknown key is ignored, and a value of the wrong
// type (or a negative number for an unsigned field) keeps that field's default with a log line
// naming it while the rest of the record is still read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "state/app_default_enums.h"

// The operations every record offers; defined in app_default.cpp from one field list per record.
#define QV_RECORD(Type)                                                        \
  static constexpr std::string_view kRecordName = #Type;                       \
  nlohmann::ordered_json ToJson() const;                                       \
  std::string ToJsonText() const;                                              \
  /* Reads the fields of an object; false (record unchanged) when j is not an object. */ \
  bool FromJson(const nlohmann::ordered_json& j);                              \
  /* Parses text; malformed text or a non-object leaves the record at its defaults, false. */ \
  bool FromJsonText(std::string_view text);                                    \
  bool operator==(const Type&) const = default

namespace qv::AppDefault {

// ---- Player -------------------------------------------------------------------------------

// The player's own record (stored under QvMyData). All zero or empty by default; the first-run
// values are set by the game state store.
struct UserData {
  std::string player_id;
  std::string player_name;
  std::string fb_player_id;
  std::string country_code;
  int32_t level = 0;
  int32_t undo_count = 0;
  int32_t hint_count = 0;
  int32_t shuffle_count = 0;
  int64_t session_count = 0;
  int64_t interstitial_ad_view_count = 0;
  int64_t reward_ad_view_count = 0;
  int64_t open_ad_view_count = 0;
  uint64_t coins = 0;
  uint64_t piggy_coins = 0;
  bool is_test_player = false;
  bool is_remove_ads_purchased = false;
  bool is_privacy_policy_accepted = false;
  bool is_level_1_loaded = false;
  QV_RECORD(UserData);
};

// A bundle of coins and helps (arrear bonus, chest rewards).
struct RewardsData {
  int64_t coins = 0;
  int32_t undo_count = 0;
  int32_t hint_count = 0;
  int32_t shuffle_count = 0;
  QV_RECORD(RewardsData);
};

// Reserved for server-side extensions: an empty object.
struct PlayerCustomData {
  QV_RECORD(PlayerCustomData);
};

// What the game remembers about one level.
struct LevelInfo {
  int32_t level = 0;
  int32_t stars = 0;
  int32_t played_count = 0;
  int32_t failed_count = 0;
  int32_t help_used_count = 0;
  int32_t difficulty_count = 0;
  bool is_tile_moved = false;
  QV_RECORD(LevelInfo);
};

// The per-level records (stored under QvLevelsData).
struct Levels {
  std::vector<LevelInfo> all_levels;
  QV_RECORD(Levels);
};

// The server's copy of the player, inside AuthResponse.
struct PlayerData {
  std::string player_id;
  std::string media_source;
  std::string media_source_attribution;
  std::string join_date_time;
  std::string country_code;
  int32_t session_count = 0;
  int32_t level = 0;
  int32_t stars = 0;
  int32_t undo_count = 0;
  int32_t hint_count = 0;
  int32_t shuffle_count = 0;
  int32_t platform = 0;
  int32_t type = 0;
  int32_t days_since_user_created = 0;
  int64_t interstitial_ad_view_count = 0;
  int64_t reward_ad_view_count = 0;
  int64_t open_ad_view_count = 0;
  uint64_t coins = 0;
  uint64_t piggy_coins = 0;
  uint64_t arrear_coins = 0;
  bool is_test_player = false;
  bool is_fresh_app_install = false;
  bool is_remove_ads_purchased = false;
  bool is_privacy_policy_accepted = false;
  bool is_level_1_loaded = false;
  PlayerCustomData custom_data;
  Levels levels_data;                  // also read when the server sends it as JSON text
  std::optional<RewardsData> arrear;   // absent when nothing is owed
  QV_RECORD(PlayerData);
};

// ---- Shop ---------------------------------------------------------------------------------

// One shop pack.
struct BuyPackData {
  std::string _id;
  std::string tag;
  std::string name;
  std::string type;
  float price = 0;
  int32_t gold_price = 0;  // above 0: bought with coins
  int32_t undo = 0;
  int32_t hint = 0;
  int32_t shuffle = 0;
  int64_t coins = 0;
  QV_RECORD(BuyPackData);
};

// The shop catalogue, part of the remote configuration.
struct InAppData {
  std::vector<BuyPackData> buy_page_packs;
  std::vector<BuyPackData> deal_packs;
  std::vector<BuyPackData> more_packs;
  QV_RECORD(InAppData);
};

// ---- Ads ----------------------------------------------------------------------------------

struct BannerAdsConfig {
  int32_t unlock_level = 3;
  bool allow_ads = true;
  QV_RECORD(BannerAdsConfig);
};

struct RewardedAdsConfig {
  bool allow_ads = true;
  QV_RECORD(RewardedAdsConfig);
};

struct InterstitialAdsConfig {
  int32_t unlock_level = 3;
  int32_t frequency = 10000;
  int32_t gap_seconds = 50;
  int32_t tiles_moved_freq_per_level = 50;
  bool allow_ads = true;
  bool allow_ads_daily_bonus = true;
  bool allow_ads_themes = true;
  bool allow_ads_store = true;
  bool allow_ads_lucky_wheel = true;
  bool allow_ads_level_page_change = true;
  bool allow_ads_app_bg = true;
  bool allow_ads_cover = true;
  QV_RECORD(InterstitialAdsConfig);
};

struct OpenAdsConfig {
  int32_t unlock_level = 3;
  int32_t gap_seconds = 120;
  int32_t cover_ads_start_session = 2;
  int32_t cover_ads_gap_session = 1;
  bool allow_ads = true;
  bool allow_ads_app_bg = true;
  bool allow_ads_cover = false;
  QV_RECORD(OpenAdsConfig);
};

// Ad policy; a default is built locally, the server sends the live one.
struct AdsConfig {
  std::string mediation = "MAX";
  std::string service_url;
  BannerAdsConfig banner;
  RewardedAdsConfig rewarded;
  InterstitialAdsConfig interstitial;
  OpenAdsConfig open;
  QV_RECORD(AdsConfig);
};

// ---- Attribution --------------------------------------------------------------------------

// Conversion data reported by the install-attribution service.
struct AttributionData {
  std::string af_message;
  std::string af_status;
  std::string af_adset;
  std::string af_channel;
  std::string af_ad;
  std::string media_source;
  std::string af_ios_store_cpp;
  std::string af_sub1;
  std::string af_sub2;
  std::string af_sub3;
  std::string af_sub4;
  std::string af_sub5;
  std::string pid;
  std::string offer_id;
  std::string shortlink;
  bool is_first_launch = false;
  QV_RECORD(AttributionData);
};

// The attribution report sent to the server as one JSON text.
struct MediaSourceAttributionData {
  AttributionData conversion_data;
  std::string attribution_data;
  QV_RECORD(MediaSourceAttributionData);
};

// ---- Configuration ------------------------------------------------------------------------

// The remote configuration file.
struct AwsConfig {
  std::string AppId;
  std::string AppName;
  std::string ServerBaseUrl;
  std::string FbPageId;
  std::string FbAppId;
  std::string AppleAppId;
  std::string AndroidAppId;
  InAppData buy_packs;
  QV_RECORD(AwsConfig);
};

// Settings of one family of local notifications.
struct UserNotifConfig {
  std::string frequency = "0";  // decimal text; "0" schedules none
  int32_t sound_frequency = 0;
  int32_t badge_frequency = 0;
  int32_t color_frequency = 0;
  int64_t gap = 0;  // seconds between two notifications
  QV_RECORD(UserNotifConfig);
};

// Application settings; a local default file, the server sends the live one.
struct AppConfig {
  std::string current_version;
  int32_t direct_play_till_level = 1;
  bool current_version_check = false;
  bool mandatory_update = false;
  UserNotifConfig local_hourly_notification;
  UserNotifConfig local_special_notification;
  UserNotifConfig local_timed_notification;
  UserNotifConfig local_daily_notification;
  QV_RECORD(AppConfig);
};

// ---- Notifications ------------------------------------------------------------------------

struct UserNotifData {
  std::string title;
  std::string message;
  std::string custom_message;
  std::string coins;  // decimal text
  int32_t is_sound = 0;
  int32_t imageTag = 0;
  QV_RECORD(UserNotifData);
};

// Texts for local notifications (their own file).
struct UserNotifContent {
  std::vector<UserNotifData> hourly_notif;
  std::vector<UserNotifData> daily_notif;
  std::vector<UserNotifData> time_notif_10;
  std::vector<UserNotifData> time_notif_19;
  QV_RECORD(UserNotifContent);
};

// What the game reads back from a notification that opened it.
struct UserNotifReceiveData {
  std::string identifier;
  std::string type;
  std::string coins = "0";
  QV_RECORD(UserNotifReceiveData);
};

// ---- Daily bonus --------------------------------------------------------------------------

inline constexpr std::string_view RewardCoins = "COINS";

struct Reward {
  std::string reward_type;
  int32_t reward_value = 0;
  QV_RECORD(Reward);
};

// One day of the streak: status 0 not yet reached, 1 ready to collect, 2 collected.
struct DayTask {
  int32_t status = 0;
  std::vector<Reward> rewards;  // only the first is used
  QV_RECORD(DayTask);
};

// The daily-bonus record (stored under QvDailyBonusData).
struct BonusData {
  std::string _id;  // non-blank marks the feature as active
  std::string user_id;
  int32_t collected_days_count = 0;
  int32_t unlock_level = 0;  // 1 in a new record
  int64_t next_task_active_remaining_seconds = 0;
  std::vector<DayTask> tasks;
  QV_RECORD(BonusData);
};

// ---- Game server --------------------------------------------------------------------------

// Authentication at every launch.
struct AuthRequest {
  int32_t level = 0;
  int32_t stars = 0;
  int32_t undo_count = 0;
  int32_t hint_count = 0;
  int32_t shuffle_count = 0;
  int32_t platform = 0;  // 1 iOS, 2 Android, 3 web
  int32_t device_ram = 0;
  int32_t is_notification_allowed = 0;
  int32_t is_production = 0;  // 1 production, 2 otherwise
  int64_t session_count = 0;
  bool is_fresh_app_install = false;
  bool is_remove_ads_purchased = false;
  bool is_privacy_policy_accepted = false;
  bool is_level_1_loaded = false;
  std::string player_id;
  std::string coins;  // decimal text
  std::string logged_as;
  std::string media_source;
  std::string levels_data;  // the Levels record as JSON text
  std::string app_id;
  std::string app_name;
  std::string app_version;
  std::string device_id;
  std::string device_name;
  std::string device_model;
  std::string device_version;
  std::string device_token;
  QV_RECORD(AuthRequest);
};

struct AuthResponse {
  PlayerData player_data;
  std::optional<AppConfig> config_data;     // absent: keep the local settings
  std::optional<AdsConfig> ads_config_data;  // absent: keep the local settings
  bool can_sync_player_data = false;
  std::string service_url;
  QV_RECORD(AuthResponse);
};

// One change of the server's player record.
struct UpdatePlayerRequest {
  std::string player_id;
  std::string column_name;
  std::string column_value;
  std::string json_data;
  std::string action;
  QV_RECORD(UpdatePlayerRequest);
};

struct RevokeAccountRequest {
  int32_t level = 0;
  int32_t stars = 0;
  int32_t undo_count = 0;
  int32_t hint_count = 0;
  int32_t shuffle_count = 0;
  std::string player_id;
  std::string coins;        // decimal text
  std::string levels_data;  // the Levels record as JSON text
  QV_RECORD(RevokeAccountRequest);
};

// The generic response: the outer envelope and plain results.
struct MiscResponseData {
  int32_t status = 0;
  int32_t status_code = 0;  // 200 is success
  int32_t result = 0;
  int32_t error_code = 0;
  int32_t is_production_build = 0;
  std::string encrypted_data;
  std::string error_message;
  std::string action;
  std::string service_url;
  QV_RECORD(MiscResponseData);
};

}  // namespace qv::AppDefault
