// The server's rules: who a request belongs to, what it may change, what the answer carries.
#include "server/game_service.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <span>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "state/app_const.h"
#include "state/string_cipher.h"

namespace qv::server {
namespace {

using Json = nlohmann::json;

// Deciphered requests longer than this are refused before they are parsed.
constexpr size_t kMaxPlainText = 4 << 20;
// The refusal text in ParseRequest spells this number out, so the two have to change together.
constexpr size_t kMaxIdLength = 128;

enum class Kind { Int32, Int64, Bool, String };
// One row per known key. Keys outside a table are ignored rather than refused, and maxLength
// counts bytes, not characters.
struct FieldRule {
  const char* key;
  Kind kind;
  size_t maxLength = 256;  // String
  bool jsonText = false;   // String holding JSON text: checked when it is parsed
};

// json_data is allowed twice this size, because it can carry the level text as a value inside
// another JSON text, where its quotes need escaping.
constexpr size_t kLevelsTextMax = 1 << 20;

// Coins travel as text; 20 characters hold the longest unsigned 64-bit number,
// 18446744073709551615. Auth then applies the narrower limit of the column.
const FieldRule kAuthFields[] = {
    {"level", Kind::Int32}, {"stars", Kind::Int32}, {"undo_count", Kind::Int32}, {"hint_count", Kind::Int32},
    {"shuffle_count", Kind::Int32}, {"platform", Kind::Int32}, {"device_ram", Kind::Int32},
    {"is_notification_allowed", Kind::Int32}, {"is_production", Kind::Int32}, {"session_count", Kind::Int64},
    {"is_fresh_app_install", Kind::Bool}, {"is_remove_ads_purchased", Kind::Bool},
    {"is_privacy_policy_accepted", Kind::Bool}, {"is_level_1_loaded", Kind::Bool},
    {"player_id", Kind::String, kMaxIdLength}, {"coins", Kind::String, 20}, {"logged_as", Kind::String, 64},
    {"media_source", Kind::String}, {"levels_data", Kind::String, kLevelsTextMax, true}, {"app_id", Kind::String},
    {"app_name", Kind::String}, {"app_version", Kind::String, 32}, {"device_id", Kind::String},
    {"device_name", Kind::String}, {"device_model", Kind::String}, {"device_version", Kind::String},
    {"device_token", Kind::String, 4096},
};

const FieldRule kUpdateFields[] = {
    {"player_id", Kind::String, kMaxIdLength}, {"column_name", Kind::String, 64},
    {"column_value", Kind::String, kLevelsTextMax, true}, {"json_data", Kind::String, 2 * kLevelsTextMax, true},
    {"action", Kind::String, 32},
};

// Revoke uses nothing but player_id. The other keys are still checked, so a wrong type in one of
// them refuses the request.
const FieldRule kRevokeFields[] = {
    {"level", Kind::Int32}, {"stars", Kind::Int32}, {"undo_count", Kind::Int32}, {"hint_count", Kind::Int32},
    {"shuffle_count", Kind::Int32}, {"player_id", Kind::String, kMaxIdLength}, {"coins", Kind::String, 20},
    {"levels_data", Kind::String, kLevelsTextMax, true},
};

// Every known key present must have its JSON type (null counts as absent, as for the records).
std::string CheckShape(const Json& j, std::span<const FieldRule> fields) {
  for (const FieldRule& f : fields) {
    const auto it = j.find(f.key);
    if (it == j.end() || it->is_null()) continue;
    const std::string key = f.key;
    switch (f.kind) {
      case Kind::Int32:
      case Kind::Int64: {
        if (!it->is_number_integer()) return key + " must be a whole number";
        const int64_t lo = f.kind == Kind::Int32 ? INT32_MIN : INT64_MIN;
        const int64_t hi = f.kind == Kind::Int32 ? INT32_MAX : INT64_MAX;
        // Unsigned values are compared as unsigned: 18446744073709551615 read as int64_t would
        // turn into -1 and pass. For an Int32 field, 3000000000 is above 2147483647 and is
        // refused.
        const bool fits = it->is_number_unsigned() ? it->get<uint64_t>() <= static_cast<uint64_t>(hi)
                                                   : (it->get<int64_t>() >= lo && it->get<int64_t>() <= hi);
        if (!fits) return key + " is out of range";
        break;
      }
      case Kind::Bool:
        if (!it->is_boolean()) return key + " must be true or false";
        break;
      case Kind::String:
        if (!it->is_string()) return key + " must be a text";
        if (it->get_ref<const std::string&>().size() > f.maxLength) return key + " is too long";
        // Control characters (a NUL above all) have no place in names and versions, and
        // PostgreSQL cannot store a NUL at all.
        if (!f.jsonText) {
          const std::string& text = it->get_ref<const std::string&>();
          if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
            return key + " contains control characters";
        }
        break;
    }
  }
  return {};
}

// This and the two readers below give a neutral value for a missing key or a wrong type. After
// CheckShape a known key can no longer have a wrong type, so the neutral value then means absent
// or null.
std::string TextOf(const Json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
int64_t IntOf(const Json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}
bool BoolOf(const Json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

std::string IsoTime(int64_t unix) {
  return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", fmt::gmtime(static_cast<std::time_t>(unix)));
}

// Values of an authentication, checked.
struct AuthInput {
  std::string playerId;
  int64_t level = 1, stars = 0, undo = 0, hint = 0, shuffle = 0, coins = 0, sessionCount = 0;
  std::string levelsText;
  // Borrowed from the caller, so the parsed request has to outlive this struct.
  const Json* json = nullptr;
};

// Facts of the device and the install, taken from every authentication.
void TakeDeviceFacts(StoredPlayer& p, const Json& j) {
  // With keepWhenEmpty, a request that leaves the key out does not wipe the stored value. The
  // other texts follow the request even when it is empty.
  const auto text = [&](Col c, const char* key, bool keepWhenEmpty) {
    std::string v = TextOf(j, key);
    if (!(keepWhenEmpty && v.empty())) p.Set(c, std::move(v));
  };
  // Kept when empty because a later reinstall finds its player by this id.
  text(Col::device_id, "device_id", true);
  text(Col::logged_as, "logged_as", false);
  text(Col::device_name, "device_name", false);
  text(Col::device_model, "device_model", false);
  text(Col::device_version, "device_version", false);
  text(Col::device_token, "device_token", true);
  text(Col::app_id, "app_id", false);
  text(Col::app_name, "app_name", false);
  text(Col::app_version, "app_version", false);
  text(Col::media_source, "media_source", true);
  // Numbers have no such protection: a request without the key stores 0.
  p.Set(Col::platform, IntOf(j, "platform"));
  p.Set(Col::device_ram, IntOf(j, "device_ram"));
  p.Set(Col::is_production, IntOf(j, "is_production"));
}

// The request's progress becomes the stored one (the client changes its state first; the
// server copy follows). Flags that only ever turn on stay on.
void TakeProgress(StoredPlayer& p, const AuthInput& in) {
  p.Set(Col::level, in.level);
  p.Set(Col::stars, in.stars);
  p.Set(Col::undo_count, in.undo);
  p.Set(Col::hint_count, in.hint);
  p.Set(Col::shuffle_count, in.shuffle);
  p.Set(Col::coins, in.coins);
  p.Set(Col::levels_data, in.levelsText);
  // The count never falls: 12 stored and 9 in the request leaves 12.
  p.Set(Col::session_count, std::max(p.Int(Col::session_count), in.sessionCount));
  for (const auto& [col, key] : {std::pair{Col::is_remove_ads_purchased, "is_remove_ads_purchased"},
                                 std::pair{Col::is_privacy_policy_accepted, "is_privacy_policy_accepted"},
                                 std::pair{Col::is_level_1_loaded, "is_level_1_loaded"}})
    p.Set(col, int64_t{p.Int(col) != 0 || BoolOf(*in.json, key)});
}

// The stored progress is ahead of the request's: a second device or a restored backup.
bool StoredIsAhead(const StoredPlayer& p, const AuthInput& in) {
  // Level decides and stars only break a tie: level 10 with 20 stars is ahead of level 9 with 30.
  // When both are equal the stored side is not ahead, so the request's coins and boosters are
  // taken.
  if (p.Int(Col::level) != in.level) return p.Int(Col::level) > in.level;
  return p.Int(Col::stars) > in.stars;
}

// Limits instead of wrapping: 3000000000 becomes 2147483647, where a plain cast would turn
// negative.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A failed request rolls its transaction back by throwing this from the work.
struct NoSuchPlayer {};

}  // namespace

// Fills the shared player record and lets its ToJson lay out the fields. The per-level data is put
// in afterwards, straight from the stored text.
nlohmann::ordered_json PlayerDataJson(const StoredPlayer& p, const std::optional<AppDefault::RewardsData>& arrear,
                                      int64_t now) {
  AppDefault::PlayerData d;
  d.player_id = p.Text(Col::player_id);
  d.media_source = p.Text(Col::media_source);
  d.media_source_attribution = p.Text(Col::media_source_attribution);
  d.join_date_time = p.Text(Col::join_date_time);
  d.country_code = p.Text(Col::country_code);
  d.session_count = Clamp32(p.Int(Col::session_count));
  d.level = Clamp32(p.Int(Col::level));
  d.stars = Clamp32(p.Int(Col::stars));
  d.undo_count = Clamp32(p.Int(Col::undo_count));
  d.hint_count = Clamp32(p.Int(Col::hint_count));
  d.shuffle_count = Clamp32(p.Int(Col::shuffle_count));
  d.platform = Clamp32(p.Int(Col::platform));
  d.type = Clamp32(p.Int(Col::type));
  // Whole days, rounded down: 200000 seconds give 2. A creation time later than now gives 0
  // instead of a negative age.
  d.days_since_user_created = Clamp32(std::max<int64_t>(0, (now - p.Int(Col::created_unix)) / 86400));
  d.interstitial_ad_view_count = p.Int(Col::interstitial_ad_view_count);
  d.reward_ad_view_count = p.Int(Col::reward_ad_view_count);
  d.open_ad_view_count = p.Int(Col::open_ad_view_count);
  // Negative amounts are raised to 0 before the cast, since -1 as an unsigned number would be a
  // huge balance.
  d.coins = static_cast<uint64_t>(std::max<int64_t>(0, p.Int(Col::coins)));
  d.piggy_coins = static_cast<uint64_t>(std::max<int64_t>(0, p.Int(Col::piggy_coins)));
  d.arrear_coins = arrear ? static_cast<uint64_t>(std::max<int64_t>(0, arrear->coins)) : 0;
  d.is_test_player = p.Int(Col::is_test_player) != 0;
  d.is_fresh_app_install = p.Int(Col::is_fresh_app_install) != 0;
  d.is_remove_ads_purchased = p.Int(Col::is_remove_ads_purchased) != 0;
  d.is_privacy_policy_accepted = p.Int(Col::is_privacy_policy_accepted) != 0;
  d.is_level_1_loaded = p.Int(Col::is_level_1_loaded) != 0;
  d.arrear = arrear;
  nlohmann::ordered_json j = d.ToJson();
  // The stored per-level text was checked and normalised when it was written.
  auto levels = nlohmann::ordered_json::parse(p.Text(Col::levels_data), nullptr, false);
  // Text that does not parse to an object is replaced by the default levels, so the answer carries
  // an object here in either case.
  if (levels.is_discarded() || !levels.is_object()) levels = AppDefault::Levels{}.ToJson();
  j["levels_data"] = std::move(levels);
  return j;
}

GameService::GameService(PlayerStore& store, ServerConfigFiles& configs, std::string key, std::string iv)
    : store_(store), configs_(configs), key_(std::move(key)), iv_(std::move(iv)),
      clock_([] { return static_cast<int64_t>(std::time(nullptr)); }) {}

// Errors go out as plain JSON, not enciphered, so a client whose key does not match can still read
// them. The message is copied into the record first and moved into the answer last; the braces
// evaluate left to right, which makes that order dependable.
ServiceAnswer GameService::Error(int status, std::string_view service, std::string message, std::string_view action) {
  AppDefault::MiscResponseData r;
  r.status = 0;
  r.status_code = status;
  r.error_code = status;
  r.error_message = message;
  r.service_url = std::string(service);
  r.action = std::string(action);
  return {status, r.ToJsonText(), std::move(message)};
}

// Wraps a finished JSON text in the common envelope: the text is enciphered with the same key and
// iv as the requests, while the status fields around it stay readable.
ServiceAnswer GameService::Enciphered(std::string_view service, const std::string& json) {
  const CipherResult c = StringCipher::EncryptString(json, StringCipher::BytesOf(key_), StringCipher::BytesOf(iv_));
  if (!c) return Error(500, service, "the answer could not be enciphered");
  AppDefault::MiscResponseData r;
  r.status = 1;
  r.status_code = 200;
  r.encrypted_data = c.value();
  r.service_url = std::string(service);
  return {200, r.ToJsonText(), {}};
}

// The one way in for all three services. The name is checked before the cipher work, and
// exceptions from the handlers are turned into answers here, so the handlers let store failures
// pass through.
ServiceAnswer GameService::Handle(std::string_view service, std::string_view encryptedData) {
  if (service != ServiceAuth && service != ServiceUpdatePlayerData && service != ServiceRevokeAccount)
    return Error(404, service, "no such service");
  if (encryptedData.empty()) return Error(400, service, "the form has no encrypted_data field");
  // A form decoder may have turned Base64's "+" into blanks.
  std::string b64(encryptedData);
  // Base64 has no blank of its own, so the swap cannot damage a proper text: "ab cd" becomes
  // "ab+cd".
  std::replace(b64.begin(), b64.end(), ' ', '+');
  const CipherResult plain = StringCipher::DecryptString(b64, StringCipher::BytesOf(key_), StringCipher::BytesOf(iv_));
  if (!plain) return Error(400, service, "encrypted_data does not decipher");
  if (plain.value().size() > kMaxPlainText) return Error(413, service, "the request is too long");
  try {
    if (service == ServiceAuth) return Auth(plain.value());
    if (service == ServiceUpdatePlayerData) return Update(plain.value());
    // Only the revoke service is left at this point because of the check at the top. A new service
    // has to be added in both places, or it would end up here.
    return Revoke(plain.value());
  } catch (const StoreUnavailable& e) {
    // This clause stands before the general one so that an outage is answered with 503, which
    // invites a retry, and not with 500.
    spdlog::error("GameService:Handle => {}: the database is unavailable ({})", service, e.what());
    return Error(503, service, "the database is unavailable; try again later");
  } catch (const std::exception& e) {
    spdlog::error("GameService:Handle => {}: {}", service, e.what());
    return Error(500, service, "the server failed; nothing was changed");
  }
}

namespace {

// Parses the deciphered text as a JSON object of the given shape; an error text when it is not.
std::string ParseRequest(const std::string& plain, std::span<const FieldRule> fields, Json& out) {
  // The depth is measured on the raw text, before a tree is built from it.
  if (!JsonDepthWithin(plain)) return "the request is nested too deeply";
  out = Json::parse(plain, nullptr, false);
  if (out.is_discarded()) return "the deciphered request is not JSON";
  if (!out.is_object()) return "the request is not a JSON object";
  if (std::string e = CheckShape(out, fields); !e.empty()) return e;
  // This runs after the shape check, so a wrong type has already had its own message. A missing
  // player_id arrives here as empty text.
  if (!IsPrintableToken(TextOf(out, "player_id"), kMaxIdLength))
    return "player_id must be 1 to 128 printable characters without blanks";
  return {};
}

}  // namespace

// Checks every value before the store is opened, then settles the player in one transaction. A
// known id either takes the request's progress or keeps its own when that is ahead; an unknown id
// from a known device gets the old player back; anyone else is inserted as new. The answer carries
// the resulting player, the configurations that are available and whether the client should adopt
// the stored progress.
ServiceAnswer GameService::Auth(const std::string& plain) {
  Json j;
  if (std::string e = ParseRequest(plain, kAuthFields, j); !e.empty()) return Error(400, ServiceAuth, e);

  AuthInput in;
  in.json = &j;
  in.playerId = TextOf(j, "player_id");
  in.level = IntOf(j, "level");
  in.stars = IntOf(j, "stars");
  in.undo = IntOf(j, "undo_count");
  in.hint = IntOf(j, "hint_count");
  in.shuffle = IntOf(j, "shuffle_count");
  in.sessionCount = IntOf(j, "session_count");
  const auto bad = [](int64_t v, int64_t lo, int64_t hi) { return v < lo || v > hi; };
  // The two arrays are read in step, so their order must match. The limits come from the column
  // descriptions, which keeps a value accepted here within its column's range.
  const Col bounded[] = {Col::stars, Col::undo_count, Col::hint_count, Col::shuffle_count, Col::session_count};
  const int64_t values[] = {in.stars, in.undo, in.hint, in.shuffle, in.sessionCount};
  for (size_t i = 0; i < std::size(bounded); ++i)
    if (bad(values[i], InfoOf(bounded[i]).min, InfoOf(bounded[i]).max))
      return Error(400, ServiceAuth, std::string(InfoOf(bounded[i]).name) + " is out of range");
  // 0 is let through and raised to 1 below, because a request without a level reads as 0; -1 is
  // refused.
  if (bad(in.level, 0, AppConst::LevelMax)) return Error(400, ServiceAuth, "level is out of range");
  in.level = std::max<int64_t>(1, in.level);
  const std::string coinsText = TextOf(j, "coins");
  // Absent or empty coins leave the amount at 0; text that is present has to be a number within
  // the column's limit.
  if (!coinsText.empty()) {
    const auto coins = ParseCount(coinsText, 0, InfoOf(Col::coins).max);
    if (!coins) return Error(400, ServiceAuth, "coins must be a whole number as text");
    in.coins = *coins;
  }
  const ParsedValue levels = ParseLevelsText(TextOf(j, "levels_data"));
  if (!levels.value) return Error(400, ServiceAuth, levels.error);
  in.levelsText = std::get<std::string>(*levels.value);
  const std::string deviceId = TextOf(j, "device_id");

  // Read once, so the timestamps written and the age in the answer rest on the same moment.
  const int64_t now = Now();
  StoredPlayer player;
  std::optional<AppDefault::RewardsData> arrear;
  bool canSync = false;
  store_.Run([&](StoreTransaction& tx) {
    // Set again inside the work, so that a repeated run would not start with the result of the one
    // before.
    canSync = false;
    if (auto known = tx.FindPlayer(in.playerId, true)) {
      player = std::move(*known);
      canSync = StoredIsAhead(player, in);
      if (!canSync) TakeProgress(player, in);
      else player.Set(Col::session_count, std::max(player.Int(Col::session_count), in.sessionCount));
      TakeDeviceFacts(player, j);
      player.Set(Col::updated_unix, now);
      tx.WritePlayer(player);
    } else if (auto restored = deviceId.empty() ? std::nullopt : tx.FindPlayerByDevice(deviceId)) {
      // A reinstall: a new id from a device that already has a player gets that player back.
      player = std::move(*restored);
      // The player keeps the old id, not the one in the request, and the client learns it from
      // player_data.
      canSync = true;
      TakeDeviceFacts(player, j);
      player.Set(Col::updated_unix, now);
      tx.WritePlayer(player);
    } else {
      player = StoredPlayer::Blank();
      player.Set(Col::player_id, in.playerId);
      player.Set(Col::join_date_time, IsoTime(now));
      player.Set(Col::created_unix, now);
      player.Set(Col::updated_unix, now);
      // Written for a new player only; the branches for existing players leave the stored flag
      // alone.
      player.Set(Col::is_fresh_app_install, int64_t{BoolOf(j, "is_fresh_app_install")});
      TakeProgress(player, in);
      TakeDeviceFacts(player, j);
      tx.InsertPlayer(player);
    }
    // Uses the player's own id, which after a reinstall differs from the request's. Being in the
    // same transaction, the rewards are not taken if the player's write fails.
    arrear = tx.TakeArrears(player.Text(Col::player_id), now);
  });

  nlohmann::ordered_json a;
  a["player_data"] = PlayerDataJson(player, arrear, now);
  // A configuration that is not available is left out, with no null in its place.
  if (auto app = configs_.AppConfig()) a["config_data"] = std::move(*app);
  if (auto ads = configs_.AdsConfig()) a["ads_config_data"] = std::move(*ads);
  a["can_sync_player_data"] = canSync;
  a["service_url"] = ServiceAuth;
  a["status_code"] = 200;
  // Bytes that are not valid UTF-8 are replaced instead of making dump throw. The transaction is
  // over by now, so an exception would report a failure for changes already stored.
  return Enciphered(ServiceAuth, a.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// Collects and checks all changes before the store is used, so a refused column leaves the player
// untouched.
ServiceAnswer GameService::Update(const std::string& plain) {
  Json j;
  if (std::string e = ParseRequest(plain, kUpdateFields, j); !e.empty()) return Error(400, ServiceUpdatePlayerData, e);
  const std::string action = TextOf(j, "action");
  const auto fail = [&](int status, std::string message) {
    return Error(status, ServiceUpdatePlayerData, std::move(message), action);
  };

  std::vector<ColumnChange> changes;
  // Returns nothing when the change was added and a ready answer when it was refused. An unknown
  // or protected column gives 422, a value that does not parse gives 400.
  const auto take = [&](const std::string& name, const std::string& text) -> std::optional<ServiceAnswer> {
    const auto col = FindUpdatableColumn(name);
    if (!col) return fail(422, "column_name is not a column the game may update");
    ParsedValue v = ParseColumnValue(*col, text);
    if (!v.value) return fail(400, v.error);
    changes.emplace_back(*col, std::move(*v.value));
    return std::nullopt;
  };
  if (action == ActionSingleReplace) {
    if (auto refused = take(TextOf(j, "column_name"), TextOf(j, "column_value"))) return *refused;
  } else if (action == ActionMultipleReplace) {
    // Several columns at once, all or none: json_data is an object of column name to value text.
    const std::string data = TextOf(j, "json_data");
    if (!JsonDepthWithin(data)) return fail(400, "json_data is nested too deeply");
    const Json columns = Json::parse(data, nullptr, false);
    // An empty object is refused, so there is at least one change by the time the store is called.
    if (columns.is_discarded() || !columns.is_object() || columns.empty())
      return fail(400, "json_data must be a JSON object of column names to value texts");
    for (const auto& [name, value] : columns.items()) {
      if (!value.is_string()) return fail(400, "every value in json_data must be a text");
      if (auto refused = take(name, value.get<std::string>())) return *refused;
    }
  } else {
    return fail(422, "action must be SingleReplace or MultiReplace");
  }

  const std::string playerId = TextOf(j, "player_id");
  const int64_t now = Now();
  try {
    const auto work = [&](StoreTransaction& tx) {
      // Throwing makes the store give up the transaction. The type does not derive from
      // std::exception, so it has to be caught in this method; the handlers in Handle would let it
      // through.
      if (!tx.UpdateColumns(playerId, changes, now)) throw NoSuchPlayer{};
    };
    // A single column can go the one-statement way; several go through Run so that they are kept
    // or dropped together.
    if (changes.size() == 1)
      store_.RunOneStatement(work);
    else
      store_.Run(work);
  } catch (const NoSuchPlayer&) {
    return fail(404, "no such player");
  }

  AppDefault::MiscResponseData r;
  r.status = 1;
  r.status_code = 200;
  // The number of columns written: a MultiReplace with three names answers 3.
  r.result = static_cast<int32_t>(changes.size());
  r.action = action;
  r.service_url = std::string(ServiceUpdatePlayerData);
  ServiceAnswer answer = Enciphered(ServiceUpdatePlayerData, r.ToJsonText());
  return answer;
}

ServiceAnswer GameService::Revoke(const std::string& plain) {
  Json j;
  if (std::string e = ParseRequest(plain, kRevokeFields, j); !e.empty()) return Error(400, ServiceRevokeAccount, e);
  const std::string playerId = TextOf(j, "player_id");
  bool deleted = false;
  // The result is assigned, not accumulated, so it reflects the last run of the work.
  store_.Run([&](StoreTransaction& tx) { deleted = tx.DeletePlayer(playerId); });
  // Deleting is idempotent: a repeated revoke (its first answer lost) succeeds too.
  AppDefault::MiscResponseData r;
  r.status = 1;
  r.status_code = 200;
  // Both outcomes answer 200; 1 means a player was removed and 0 that there was none.
  r.result = deleted ? 1 : 0;
  r.service_url = std::string(ServiceRevokeAccount);
  return Enciphered(ServiceRevokeAccount, r.ToJsonText());
}

}  // namespace qv::server
