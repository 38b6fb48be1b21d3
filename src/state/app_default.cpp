// JSON reading and writing of the records, driven by one field list per record.
#include "state/app_default.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/core/safe_json.h"

namespace qv::AppDefault {
namespace {

using Json = nlohmann::ordered_json;

// Selects the list branches of ToValue and FromValue at compile time; the specialisation below
// turns it true for a std::vector.
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
// Tested by Writer and Reader, so an optional is handled only as a direct field. An optional
// inside a list would reach the static_assert in FromValue.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Matches a type by its two member functions, not by a base class. Every type passed to
// QV_RECORD_IMPL below fits, which lets records nest: ToValue and FromValue call back into the
// inner record's own field list.
template <class T>
concept Record = requires(T& t, const Json& j) {
  { t.ToJson() } -> std::same_as<Json>;
  { t.FromJson(j) } -> std::same_as<bool>;
};

// float32 values are written in their shortest form (0.99, not 0.9900000095367432).
double ShortFloat(float f) {
  // fmt prints the fewest digits that identify the float, and stod turns them into the nearest
  // double, which the JSON writer then prints just as briefly. Widening the float directly would
  // bring its rounding error into the text.
  std::string s = fmt::format("{}", f);
  return std::stod(s);
}

// ---- writing --------------------------------------------------------------------------------

template <class T>
Json ToValue(const T& v) {
  // Must come before the general branch at the end, which would accept a float too and write it in
  // its long form.
  if constexpr (std::is_same_v<T, float>) {
    return ShortFloat(v);
  } else if constexpr (Record<T>) {
    return v.ToJson();
  } else if constexpr (IsVector<T>::value) {
    Json arr = Json::array();
    // Entries go through ToValue again, so floats and records inside a list follow the same rules
    // as direct fields.
    for (const auto& e : v) arr.push_back(ToValue(e));
    return arr;
  } else {
    return Json(v);
  }
}

// Called once per field by Describe. ordered_json keeps insertion order, so the order of a field
// list is the order of keys in the written text. Fields at their default value are written too;
// only an empty optional is left out.
struct Writer {
  Json& out;
  template <class T>
  void operator()(const char* key, T& v) {
    if constexpr (IsOptional<T>::value) {
      if (v) out[key] = ToValue(*v);  // an absent optional record stays absent
    } else {
      out[key] = ToValue(v);
    }
  }
};

// ---- reading --------------------------------------------------------------------------------

void WrongType(std::string_view record, const char* key, const Json& j) {
  log::Warnf("AppDefault:FromJson => {}.{} has a value of the wrong type ({}), kept default", record, key,
             j.type_name());
}

// Reads one value; false when the JSON value does not fit the field (the field is left as it was).
template <class T>
bool FromValue(const Json& j, T& v, std::string_view record, const char* key) {
  // Has to stand before the integer branch, because bool is an integral type in C++ and would be
  // read as a number there. A JSON 1 is refused for a bool field.
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return false;
    v = j.get<bool>();
    return true;
  } else if constexpr (std::is_same_v<T, float>) {
    // Accepts whole numbers as well: 3 is read as 3.0f.
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    // Converting a double outside the range of float is undefined behaviour, so a value such as
    // 1e39 is refused before the cast.
    if (std::abs(d) > std::numeric_limits<float>::max()) return false;  // beyond float32
    v = static_cast<float>(d);
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) return false;
    v = j.get<std::string>();
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    // The parser stores non-negative integers as unsigned and negative ones as signed, so both
    // kinds need a branch. Reading through uint64_t keeps values above the int64_t maximum intact
    // for uint64_t fields.
    if (j.is_number_unsigned()) {
      const uint64_t u = j.get<uint64_t>();
      // Out-of-range values are refused, not clamped: an int32_t field takes 2147483647 and keeps
      // its old value on 2147483648.
      if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
      v = static_cast<T>(u);
      return true;
    }
    // Also true for unsigned values, but those have returned above. What arrives here is a
    // negative number, or a signed value that was put into the JSON by code.
    if (j.is_number_integer()) {
      const int64_t s = j.get<int64_t>();
      if constexpr (std::is_unsigned_v<T>) {
        // Checked before the cast below, which would turn -1 into 18446744073709551615 and let it
        // pass as a valid uint64_t.
        if (s < 0) return false;
        if (static_cast<uint64_t>(s) > std::numeric_limits<T>::max()) return false;
      } else {
        if (s < std::numeric_limits<T>::min() || s > std::numeric_limits<T>::max()) return false;
      }
      v = static_cast<T>(s);
      return true;
    }
    // Numbers written with a fraction or an exponent end here too: 5.0 is a floating-point value
    // to the parser and is refused for an integer field, not rounded.
    return false;
  } else if constexpr (Record<T>) {
    if (!j.is_object()) return false;
    // A nested record is read into a new object, so keys missing from the JSON take the record's
    // defaults and not the values the field held before. A wrong type inside it affects only that
    // inner field; the nested record as a whole is still accepted.
    T fresh;
    fresh.FromJson(j);
    v = std::move(fresh);
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (!j.is_array()) return false;
    // The list replaces the old one as a whole, so an empty array clears the field. It is built
    // aside and moved in at the end.
    T list;
    for (const Json& e : j) {
      typename T::value_type item{};
      // A bad entry is dropped and the rest move up: for integers, [1, "x", 3] becomes a list of 1
      // and 3. Positions in the result therefore need not match those in the JSON.
      if (FromValue(e, item, record, key))
        list.push_back(std::move(item));
      else
        log::Warnf("AppDefault:FromJson => {}.{} skipped a list entry of the wrong type ({})", record, key,
                   e.type_name());
    }
    v = std::move(list);
    return true;
  } else {
    // The condition depends on T, so it is checked only when a field type really reaches this
    // branch. A new kind of field then stops the build until it gets a rule above.
    static_assert(sizeof(T) == 0, "field type without a JSON rule");
  }
}

// The reading counterpart of Writer. It holds a reference and a view, so the JSON and the record
// name must outlive it; FromJson keeps it only for one pass over the field list. Keys in the JSON
// that no field list asks for are ignored.
struct Reader {
  const Json& in;
  std::string_view record;
  template <class T>
  void operator()(const char* key, T& v) {
    // Looks up by key, so the order of keys in the input does not matter.
    auto it = in.find(key);
    if (it == in.end() || it->is_null()) return;  // absent (or null): keep the default
    if constexpr (IsOptional<T>::value) {
      // Read into a separate value first, so a wrong type leaves the optional as it was instead of
      // filling it with defaults.
      typename T::value_type value{};
      if (FromValue(*it, value, record, key))
        v = std::move(value);
      else
        WrongType(record, key, *it);
    } else if constexpr (std::is_same_v<T, Levels>) {
      // The server may echo the per-level records as the JSON text it was sent.
      if (it->is_string()) {
        // Parsed aside because FromJsonText resets its target before it reads: a text that is not
        // a JSON object leaves the present levels untouched. FromJsonText logs that failure
        // itself, so WrongType is not called.
        Levels parsed;
        if (parsed.FromJsonText(it->get<std::string>())) v = std::move(parsed);
        return;
      }
      if (!FromValue(*it, v, record, key)) WrongType(record, key, *it);
    } else {
      if (!FromValue(*it, v, record, key)) WrongType(record, key, *it);
    }
  }
};

// ---- field lists ----------------------------------------------------------------------------

template <class V> void Describe(UserData& r, V& f) {
  // The quoted names are the stored format, the members are only where values live. Changing a key
  // makes data saved under the old one unreadable, and the field then silently keeps its default.
  f("player_id", r.player_id); f("player_name", r.player_name); f("fb_player_id", r.fb_player_id);
  f("country_code", r.country_code); f("level", r.level); f("undo_count", r.undo_count);
  f("hint_count", r.hint_count); f("shuffle_count", r.shuffle_count); f("session_count", r.session_count);
  f("interstitial_ad_view_count", r.interstitial_ad_view_count);
  f("reward_ad_view_count", r.reward_ad_view_count); f("open_ad_view_count", r.open_ad_view_count);
  f("coins", r.coins); f("piggy_coins", r.piggy_coins); f("is_test_player", r.is_test_player);
  f("is_remove_ads_purchased", r.is_remove_ads_purchased);
  f("is_privacy_policy_accepted", r.is_privacy_policy_accepted); f("is_level_1_loaded", r.is_level_1_loaded);
}

// The record is passed without const because Reader assigns through the same list; Writer only
// reads from it.
template <class V> void Describe(RewardsData& r, V& f) {
  f("coins", r.coins); f("undo_count", r.undo_count); f("hint_count", r.hint_count);
  f("shuffle_count", r.shuffle_count);
}

// Without fields it is written as {} and accepts any JSON object, ignoring its keys.
template <class V> void Describe(PlayerCustomData&, V&) {}

template <class V> void Describe(LevelInfo& r, V& f) {
  f("level", r.level); f("stars", r.stars); f("played_count", r.played_count); f("failed_count", r.failed_count);
  f("help_used_count", r.help_used_count); f("difficulty_count", r.difficulty_count);
  f("is_tile_moved", r.is_tile_moved);
}

// The list sits under a key of its own, so the text form is {"all_levels":[...]}. A bare array is
// refused, as FromJson takes only an object.
template <class V> void Describe(Levels& r, V& f) { f("all_levels", r.all_levels); }

// Repeats many UserData keys, such as "player_id" and "coins", but the two lists are independent:
// a field that both records should carry has to be added to each.
template <class V> void Describe(PlayerData& r, V& f) {
  f("player_id", r.player_id); f("media_source", r.media_source);
  f("media_source_attribution", r.media_source_attribution); f("join_date_time", r.join_date_time);
  f("country_code", r.country_code); f("session_count", r.session_count); f("level", r.level);
  f("stars", r.stars); f("undo_count", r.undo_count); f("hint_count", r.hint_count);
  f("shuffle_count", r.shuffle_count); f("platform", r.platform); f("type", r.type);
  f("days_since_user_created", r.days_since_user_created);
  f("interstitial_ad_view_count", r.interstitial_ad_view_count);
  f("reward_ad_view_count", r.reward_ad_view_count); f("open_ad_view_count", r.open_ad_view_count);
  f("coins", r.coins); f("piggy_coins", r.piggy_coins); f("arrear_coins", r.arrear_coins);
  f("is_test_player", r.is_test_player); f("is_fresh_app_install", r.is_fresh_app_install);
  f("is_remove_ads_purchased", r.is_remove_ads_purchased);
  f("is_privacy_policy_accepted", r.is_privacy_policy_accepted); f("is_level_1_loaded", r.is_level_1_loaded);
  f("custom_data", r.custom_data); f("levels_data", r.levels_data); f("arrear", r.arrear);
}

template <class V> void Describe(BuyPackData& r, V& f) {
  f("_id", r._id); f("tag", r.tag); f("name", r.name); f("type", r.type); f("price", r.price);
  f("gold_price", r.gold_price); f("undo", r.undo); f("hint", r.hint); f("shuffle", r.shuffle);
  f("coins", r.coins);
}

template <class V> void Describe(InAppData& r, V& f) {
  f("buy_page_packs", r.buy_page_packs); f("deal_packs", r.deal_packs); f("more_packs", r.more_packs);
}

template <class V> void Describe(BannerAdsConfig& r, V& f) {
  f("unlock_level", r.unlock_level); f("allow_ads", r.allow_ads);
}

template <class V> void Describe(RewardedAdsConfig& r, V& f) { f("allow_ads", r.allow_ads); }

template <class V> void Describe(InterstitialAdsConfig& r, V& f) {
  f("unlock_level", r.unlock_level); f("frequency", r.frequency); f("gap_seconds", r.gap_seconds);
  f("tiles_moved_freq_per_level", r.tiles_moved_freq_per_level); f("allow_ads", r.allow_ads);
  f("allow_ads_daily_bonus", r.allow_ads_daily_bonus); f("allow_ads_themes", r.allow_ads_themes);
  f("allow_ads_store", r.allow_ads_store); f("allow_ads_lucky_wheel", r.allow_ads_lucky_wheel);
  f("allow_ads_level_page_change", r.allow_ads_level_page_change); f("allow_ads_app_bg", r.allow_ads_app_bg);
  f("allow_ads_cover", r.allow_ads_cover);
}

template <class V> void Describe(OpenAdsConfig& r, V& f) {
  f("unlock_level", r.unlock_level); f("gap_seconds", r.gap_seconds);
  f("cover_ads_start_session", r.cover_ads_start_session); f("cover_ads_gap_session", r.cover_ads_gap_session);
  f("allow_ads", r.allow_ads); f("allow_ads_app_bg", r.allow_ads_app_bg); f("allow_ads_cover", r.allow_ads_cover);
}

// Each ad kind is read from its own nested value, so keys they share, such as "allow_ads", do not
// clash. "unlock_level" under "banner" says nothing about the one under "open".
template <class V> void Describe(AdsConfig& r, V& f) {
  f("mediation", r.mediation); f("service_url", r.service_url); f("banner", r.banner);
  f("rewarded", r.rewarded); f("interstitial", r.interstitial); f("open", r.open);
}

template <class V> void Describe(AttributionData& r, V& f) {
  f("af_message", r.af_message); f("af_status", r.af_status); f("af_adset", r.af_adset);
  f("af_channel", r.af_channel); f("af_ad", r.af_ad); f("media_source", r.media_source);
  f("af_ios_store_cpp", r.af_ios_store_cpp); f("af_sub1", r.af_sub1); f("af_sub2", r.af_sub2);
  f("af_sub3", r.af_sub3); f("af_sub4", r.af_sub4); f("af_sub5", r.af_sub5); f("pid", r.pid);
  f("offer_id", r.offer_id); f("shortlink", r.shortlink); f("is_first_launch", r.is_first_launch);
}

template <class V> void Describe(MediaSourceAttributionData& r, V& f) {
  f("conversion_data", r.conversion_data); f("attribution_data", r.attribution_data);
}

// Keys match by exact case: this record reads "AppName", while AuthRequest uses "app_name" for its
// own field. Writing them all in one style would break the reading of existing documents.
template <class V> void Describe(AwsConfig& r, V& f) {
  f("AppId", r.AppId); f("AppName", r.AppName); f("ServerBaseUrl", r.ServerBaseUrl); f("FbPageId", r.FbPageId);
  f("FbAppId", r.FbAppId); f("AppleAppId", r.AppleAppId); f("AndroidAppId", r.AndroidAppId);
  f("buy_packs", r.buy_packs);
}

template <class V> void Describe(UserNotifConfig& r, V& f) {
  f("frequency", r.frequency); f("sound_frequency", r.sound_frequency); f("badge_frequency", r.badge_frequency);
  f("color_frequency", r.color_frequency); f("gap", r.gap);
}

template <class V> void Describe(AppConfig& r, V& f) {
  f("current_version", r.current_version); f("direct_play_till_level", r.direct_play_till_level);
  f("current_version_check", r.current_version_check); f("mandatory_update", r.mandatory_update);
  f("local_hourly_notification", r.local_hourly_notification);
  f("local_special_notification", r.local_special_notification);
  f("local_timed_notification", r.local_timed_notification);
  f("local_daily_notification", r.local_daily_notification);
}

template <class V> void Describe(UserNotifData& r, V& f) {
  f("title", r.title); f("message", r.message); f("custom_message", r.custom_message); f("coins", r.coins);
  f("is_sound", r.is_sound); f("imageTag", r.imageTag);
}

template <class V> void Describe(UserNotifContent& r, V& f) {
  f("hourly_notif", r.hourly_notif); f("daily_notif", r.daily_notif); f("time_notif_10", r.time_notif_10);
  f("time_notif_19", r.time_notif_19);
}

template <class V> void Describe(UserNotifReceiveData& r, V& f) {
  f("identifier", r.identifier); f("type", r.type); f("coins", r.coins);
}

template <class V> void Describe(Reward& r, V& f) {
  f("reward_type", r.reward_type); f("reward_value", r.reward_value);
}

template <class V> void Describe(DayTask& r, V& f) { f("status", r.status); f("rewards", r.rewards); }

template <class V> void Describe(BonusData& r, V& f) {
  f("_id", r._id); f("user_id", r.user_id); f("collected_days_count", r.collected_days_count);
  f("unlock_level", r.unlock_level);
  f("next_task_active_remaining_seconds", r.next_task_active_remaining_seconds); f("tasks", r.tasks);
}

// Its list shares keys with PlayerData, but goes on to fields about the app and the device, such
// as "app_version" and "device_id", that PlayerData does not have.
template <class V> void Describe(AuthRequest& r, V& f) {
  f("level", r.level); f("stars", r.stars); f("undo_count", r.undo_count); f("hint_count", r.hint_count);
  f("shuffle_count", r.shuffle_count); f("platform", r.platform); f("device_ram", r.device_ram);
  f("is_notification_allowed", r.is_notification_allowed); f("is_production", r.is_production);
  f("session_count", r.session_count); f("is_fresh_app_install", r.is_fresh_app_install);
  f("is_remove_ads_purchased", r.is_remove_ads_purchased);
  f("is_privacy_policy_accepted", r.is_privacy_policy_accepted); f("is_level_1_loaded", r.is_level_1_loaded);
  f("player_id", r.player_id); f("coins", r.coins); f("logged_as", r.logged_as); f("media_source", r.media_source);
  f("levels_data", r.levels_data); f("app_id", r.app_id); f("app_name", r.app_name);
  f("app_version", r.app_version); f("device_id", r.device_id); f("device_name", r.device_name);
  f("device_model", r.device_model); f("device_version", r.device_version); f("device_token", r.device_token);
}

template <class V> void Describe(AuthResponse& r, V& f) {
  f("player_data", r.player_data); f("config_data", r.config_data); f("ads_config_data", r.ads_config_data);
  f("can_sync_player_data", r.can_sync_player_data); f("service_url", r.service_url);
}

template <class V> void Describe(UpdatePlayerRequest& r, V& f) {
  f("player_id", r.player_id); f("column_name", r.column_name); f("column_value", r.column_value);
  f("json_data", r.json_data); f("action", r.action);
}

// All of these keys also occur in AuthRequest under the same spelling, so a renamed key has to be
// changed in both lists.
template <class V> void Describe(RevokeAccountRequest& r, V& f) {
  f("level", r.level); f("stars", r.stars); f("undo_count", r.undo_count); f("hint_count", r.hint_count);
  f("shuffle_count", r.shuffle_count); f("player_id", r.player_id); f("coins", r.coins);
  f("levels_data", r.levels_data);
}

template <class V> void Describe(MiscResponseData& r, V& f) {
  f("status", r.status); f("status_code", r.status_code); f("result", r.result); f("error_code", r.error_code);
  f("is_production_build", r.is_production_build); f("encrypted_data", r.encrypted_data);
  f("error_message", r.error_message); f("action", r.action); f("service_url", r.service_url);
}

}  // namespace

// Defines the four conversions of one record on top of its Describe list. FromJson merges: fields
// without a usable value keep what they hold, and it returns true even when some had the wrong
// type. FromJsonText first resets the record, so its result never mixes with earlier values, and a
// text that fails to parse leaves plain defaults. The const_cast lets the const ToJson use the
// shared list, which Writer does not modify.
#define QV_RECORD_IMPL(Type)                                                                  \
  nlohmann::ordered_json Type::ToJson() const {                                               \
    Json out = Json::object();                                                                \
    Writer w{out};                                                                            \
    Describe(const_cast<Type&>(*this), w);                                                    \
    return out;                                                                               \
  }                                                                                           \
  /* Bytes that are not UTF-8 (a name from outside) are replaced rather than failing the write. */ \
  std::string Type::ToJsonText() const {                                                      \
    return SafeJson::Dump(ToJson());                     \
  }                                                                                           \
  bool Type::FromJson(const nlohmann::ordered_json& j) {                                      \
    if (!j.is_object()) return false;                                                         \
    Reader r{j, kRecordName};                                                                 \
    Describe(*this, r);                                                                       \
    return true;                                                                              \
  }                                                                                           \
  bool Type::FromJsonText(std::string_view text) {                                            \
    *this = Type{};                                                                           \
    Json j = SafeJson::Parse<Json>(text, kRecordName);                           \
    if (j.is_discarded() || !j.is_object()) {                                                 \
      log::Warnf("AppDefault:FromJsonText => {} is not a JSON object ({} characters), defaults kept", \
                 kRecordName, text.size());                                                   \
      return false;                                                                           \
    }                                                                                         \
    return FromJson(j);                                                                       \
  }

// A new record needs a Describe overload above this point, since the generated functions look it
// up from here, and a line in this list. Without the overload the build fails at that line.
QV_RECORD_IMPL(UserData)
QV_RECORD_IMPL(RewardsData)
QV_RECORD_IMPL(PlayerCustomData)
QV_RECORD_IMPL(LevelInfo)
QV_RECORD_IMPL(Levels)
QV_RECORD_IMPL(PlayerData)
QV_RECORD_IMPL(BuyPackData)
QV_RECORD_IMPL(InAppData)
QV_RECORD_IMPL(BannerAdsConfig)
QV_RECORD_IMPL(RewardedAdsConfig)
QV_RECORD_IMPL(InterstitialAdsConfig)
QV_RECORD_IMPL(OpenAdsConfig)
QV_RECORD_IMPL(AdsConfig)
QV_RECORD_IMPL(AttributionData)
QV_RECORD_IMPL(MediaSourceAttributionData)
QV_RECORD_IMPL(AwsConfig)
QV_RECORD_IMPL(UserNotifConfig)
QV_RECORD_IMPL(AppConfig)
QV_RECORD_IMPL(UserNotifData)
QV_RECORD_IMPL(UserNotifContent)
QV_RECORD_IMPL(UserNotifReceiveData)
QV_RECORD_IMPL(Reward)
QV_RECORD_IMPL(DayTask)
QV_RECORD_IMPL(BonusData)
QV_RECORD_IMPL(AuthRequest)
QV_RECORD_IMPL(AuthResponse)
QV_RECORD_IMPL(UpdatePlayerRequest)
QV_RECORD_IMPL(RevokeAccountRequest)
QV_RECORD_IMPL(MiscResponseData)

}  // namespace qv::AppDefault
