// The game state hub: records kept enciphered in the preference store, settings kept plain.
#include "state/game_helper.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "platform/automation/state_dump.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/assets/streaming_assets.h"
#include "platform/prefs/fallback_pref_store.h"
#include "platform/prefs/pref_store.h"
#include "platform/prefs/sqlite_pref_store.h"
#include "platform/time/wall_clock.h"
#include "state/app_const.h"
#include "state/app_helper.h"
#include "state/server_updates.h"
#include "state/short_id.h"
#include "state/string_cipher.h"

namespace qv {
namespace {

using AppDefault::AdsConfig;
using AppDefault::AppConfig;
using AppDefault::BonusData;
using AppDefault::LevelInfo;
using AppDefault::Levels;
using AppDefault::UserData;

// TimeStamp subtracts this, so the hub counts seconds from 2020: a Unix time of 1577836860 becomes
// 60. Backup key names carry such stamps, so changing the base would break their order against
// older ones.
constexpr int64_t kUnixAt2020 = 1577836800;  // 2020-01-01 00:00 UTC
// A level is won with one to three stars.
constexpr int32_t kMaxLevelStars = 3;

// Everything the hub shares that is not a static field of GameHelper. The store may be null until
// Prefs first needs it, and the hooks survive a change of store because UseStore replaces only the
// other members.
struct Hub {
  std::shared_ptr<PrefStore> store;
  GameHelperHooks hooks;
  bool initialized = false;
  uint64_t generation = 0;  // bumped by UseStore, so a late file read of an old run is dropped
};
// A function-local static is built at its first use, so code that runs during static
// initialisation still finds a constructed hub.
Hub& H() {
  static Hub h;
  return h;
}

std::string K(std::string_view key) { return std::string(key); }

// A whole decimal number of the invariant culture ("1.2", "3"); none for anything else ("1.2.3").
std::optional<float> ParseDecimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  float v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v, std::chars_format::fixed);
  // from_chars stops at the first character it cannot use, so the end check is what refuses
  // partial matches: "1.2.3" yields 1.2 with the pointer at the second dot and is turned down. The
  // fixed format refuses "1e3" in the same way.
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

// A decimal int64 text; 0 for anything else.
int64_t ParseInt64(const std::string& text) {
  int64_t v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  // Trailing text such as "42abc" and numbers outside the int64 range also give 0, so a caller
  // cannot tell a damaged text from a stored zero.
  if (ec != std::errc() || p != end) return 0;
  return v;
}

// Keeps a stored record that cannot be read, as it was stored (whatever its type), so nothing is lost
// when a fresh one is written.
void KeepCorrupt(std::string_view key, std::string_view why) {
  // The value is copied, not moved: the entry under the original key stays until someone writes a
  // fresh record over it. The copy is flushed here, before the caller can do that.
  PrefStore& p = GameHelper::Prefs();
  const std::string backup = GameHelper::FreeCorruptBackupKey(K(key));
  WritePrefValue(p, backup, ReadPrefValue(p, K(key)));
  p.Flush();
  log::Errorf("GameHelper:ReadRecord => {} could not be read ({}); its value is kept under {} and it counts as absent",
              key, why, backup);
}

// Reads an enciphered record; leaves `out` as it is when the key is missing or unreadable.
template <class T>
void ReadRecord(std::string_view key, std::optional<T>& out) {
  // A record passes three gates in turn: it must be a text, it must decipher, and it must parse as
  // JSON. A failure at any of them makes a backup and returns with `out` untouched, which callers
  // then treat as "no record" and fill with defaults.
  PrefStore& p = GameHelper::Prefs();
  if (!p.HasKey(K(key))) return;
  // The value is read in whatever type it has, so an entry of the wrong type is noticed and backed
  // up rather than taken for an empty text.
  const PrefValue stored = ReadPrefValue(p, K(key));
  const std::string* text = std::get_if<std::string>(&stored);
  if (!text) {
    KeepCorrupt(key, "not a text");
    return;
  }
  const CipherResult plain = StringCipher::DecryptString(*text);
  if (!plain) {
    KeepCorrupt(key, CipherErrorText(plain.error()));
    return;
  }
  // Parsing goes into a local record, so a text that fails halfway cannot leave a half-filled one
  // in `out`.
  T rec;
  if (!rec.FromJsonText(plain.value())) {
    KeepCorrupt(key, "not a JSON object");
    return;
  }
  out = std::move(rec);
}

// JSON, encipher, store, flush.
template <class T>
void WriteRecord(std::string_view key, const T& rec) {
  // Enciphering comes before the store is touched. If it fails, the record stored earlier stays in
  // place and only the new state goes unsaved.
  const CipherResult enc = StringCipher::EncryptString(rec.ToJsonText());
  if (!enc) {
    log::Errorf("GameHelper:WriteRecord => {} not stored: {}", key, CipherErrorText(enc.error()));
    return;
  }
  PrefStore& p = GameHelper::Prefs();
  p.SetString(K(key), enc.value());
  p.Flush();
}

// Plain settings are flushed one by one, so a changed switch does not wait for some later save to
// reach the store.
void SetIntFlush(std::string_view key, int64_t v) {
  PrefStore& p = GameHelper::Prefs();
  p.SetInt(K(key), v);
  p.Flush();
}
void SetStringFlush(std::string_view key, const std::string& v) {
  PrefStore& p = GameHelper::Prefs();
  p.SetString(K(key), v);
  p.Flush();
}

// The first record of a level, or none.
LevelInfo* FindLevel(int32_t level) {
  // The pointer leads into the all_levels vector, so it holds only until the next insertion, sort
  // or replacement of LevelsData. The search is linear and does not depend on the order of the
  // records.
  if (!GameHelper::LevelsData) return nullptr;
  for (LevelInfo& info : GameHelper::LevelsData->all_levels)
    if (info.level == level) return &info;
  return nullptr;
}

// Shared body of the level getters. A level without a record reads as 0, the same as a record
// whose counter is still zero.
template <class F>
int32_t GetLevelField(int32_t level, F field) {
  GameHelper::EnsureInitialized();
  const LevelInfo* info = FindLevel(level);
  return info ? static_cast<int32_t>(field(*info)) : 0;
}

// Shared body of the level setters: find the record or create it, let the caller change one field,
// then save the whole list. Each call enciphers and flushes all levels, and with updateOnServer
// also sends them all.
template <class F>
void SetLevelField(int32_t level, bool updateOnServer, F assign) {
  GameHelper::EnsureInitialized();
  if (!GameHelper::LevelsData) return;
  LevelInfo* info = FindLevel(level);
  if (!info) {
    LevelInfo fresh;
    fresh.level = level;
    GameHelper::LevelsData->all_levels.push_back(fresh);
    // push_back stores a copy of `fresh`, so the pointer must be taken from the vector afterwards;
    // assigning to the local would change nothing that gets saved.
    info = &GameHelper::LevelsData->all_levels.back();
  }
  assign(*info);
  GameHelper::SaveLevelsData(updateOnServer);
}

// Changes one field of the player record and saves it with the reason.
template <class F>
void ChangeMyData(std::string_view reason, F change) {
  // One field changes in memory, but the whole record is enciphered and written each time. The
  // callback runs before this returns, which is why callers may capture their arguments by
  // reference.
  GameHelper::EnsureInitialized();
  if (!GameHelper::MyData) {
    log::Warnf("GameHelper:{} => the player record is not loaded yet, change dropped", reason);
    return;
  }
  change(*GameHelper::MyData);
  GameHelper::SaveMyData(reason);
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

nlohmann::ordered_json DumpServerUpdates() {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // Every inner pair starts with a string, so the JSON library builds an object with three named
  // members here rather than an array of arrays.
  for (const ServerUpdate& u : ServerUpdates::Recorded())
    list.push_back({{"column_name", u.column_name}, {"column_value", u.column_value}, {"action", u.action}});
  return list;
}

}  // namespace

// ---- Set-up ------------------------------------------------------------------------------------

GameHelperHooks& GameHelper::Hooks() { return H().hooks; }

// The store has to exist before EnsureInitialized runs, because set-up calls Prefs again from
// within. Those inner calls find the initialized flag already set and return the store at once,
// which ends the recursion.
PrefStore& GameHelper::Prefs() {
  Hub& h = H();
  if (!h.store) {
    // The player's file store; should it stop accepting writes, the run goes on in memory.
    h.store = std::make_shared<FallbackPrefStore>(std::make_shared<SqlitePrefStore>(), [](const std::string& why) {
      log::Errorf("GameHelper:Prefs => progress cannot be saved on this device ({}); it is kept for this run", why);
      if (Hooks().storeWriteFailed) Hooks().storeWriteFailed(why);
    });
  }
  EnsureInitialized();  // any use of the hub starts it, the plain settings included
  return *h.store;
}

// Starts a new run on another store. The store is swapped first because set-up writes to it
// straight away: the version, the sign-in type and the level list. With a null store, the first
// Prefs call during that set-up builds the default file store.
void GameHelper::UseStore(std::shared_ptr<PrefStore> store) {
  Hub& h = H();
  h.store = std::move(store);
  h.initialized = false;
  ++h.generation;
  EnsureInitialized();
}

// Clears memory only and leaves the store alone. Dropping the records matters after UseStore,
// because ReadRecord does not touch its target when a key is missing, and the old player's data
// would otherwise pass into the new store.
void GameHelper::ResetFields(const DeviceFacts& facts) {
  SelectedLevel = 1;
  SystemTotalRamInMB = facts.totalRamMB;
  IsLevelSelectedManually = false;
  UserBeenWelcomed = false;
  ScheduleForegroundLocalNotifForThisSession = true;
  PushNotificationTokenUpdatedOnServerThisSession = false;
  IsAppInBackground = false;
  IsProductionBuild = false;
  CanUpdateApp = false;
  ConnectedToGamesService = false;
  CanShowAppBgFgSwitchAd = false;
  IsEditor = false;  // there is no development editor on this platform
  VolumeClassic = 1;
  AppCurrentVersionInServer = 0;
  LocalNotifIdentifier = "QV";
  JsonFilesSuffix.clear();
  MyDeviceName = facts.systemName;
  MyDeviceVersion = facts.systemVersion;
  MyDeviceModel = facts.model;
  BuildVersionCode = facts.buildNumber;
  AwsConfigURL.clear();
  AttributionId.clear();
  MediaSourceAttribution.clear();
  // The desktop counts as "elsewhere": the Android codes.
  MyDeviceType = 2;
  IsWebGL = false;
  // GeneratePlayerUniqueId searches for this text and writes "and" into the player id when it
  // finds it.
  MyDeviceOS = "Android";
  gameState = GameState::Start;
  CurrentSceneId = SceneId::SceneIdLaunch;
  MyData.reset();
  ArrearBonus.reset();
  AwsConfigData.reset();
  AppConfigData.reset();
  AdsConfigData.reset();
  ActiveAwsConfig = AwsConfigType::Main;
  // These two stand at Server until the matching Initilize call switches them to Local.
  ActiveAdsConfig = ActiveDataType::Server;
  ActiveAppConfig = ActiveDataType::Server;
  BuyPacks.reset();
  LevelsData.reset();
  NotificationContent.reset();
  ListStartMoveType.clear();
  DailyBonusData.reset();
}

void GameHelper::EnsureInitialized() {
  Hub& h = H();
  if (h.initialized) return;
  h.initialized = true;  // first, so the steps below may use every operation
  const DeviceFacts facts = Hooks().deviceFacts ? Hooks().deviceFacts() : DesktopDeviceFacts();
  // The reset has to come before the steps below, since it would wipe the level list that they
  // load.
  ResetFields(facts);
  log::Info("GameHelper:GameHelper!!");

  // A version with three parts, such as "1.2.3", is no decimal number and is recorded as 0, while
  // "1.2" is recorded as 1.2.
  SetAppCurrentInstallVersion(ParseDecimal(facts.appVersion).value_or(0.0f));
  // Only an empty value is replaced, so a sign-in kept from an earlier run is not turned back into
  // a guest.
  if (Prefs().GetString(K(KeySignedAs)).empty()) SetSignedAs(std::string(AppConst::LoginTypeGuest));
  // Levels are loaded as part of set-up, whereas the player, bonus and config records wait for
  // LoadRecordsAtLaunch. Until then MyData is empty and changes to it are dropped.
  InitializeLevelsData(false);

  // The callbacks capture nothing and read the static fields when they run, so they show the
  // current state even after a change of store.
  AddDumpSection("player", [] { return DumpPlayer(); });
  AddDumpSection("serverUpdates", [] { return DumpServerUpdates(); });
}

const std::vector<std::string_view>& GameHelper::EncipheredKeys() {
  // The list holds views, not copies, so each entry must refer to text that lives as long as the
  // program, such as a literal or a constant.
  static const std::vector<std::string_view> keys{KeyMyData, KeyLevelsData, KeyDailyBonusData, KeyAppConfigData,
                                                  KeyAdsConfigData,
                                                  // kept by the services layer: unconfirmed updates, the owed arrear
                                                  "QvPendingServerUpdates", "QvArrearBonus"};
  return keys;
}

// ---- Records -----------------------------------------------------------------------------------

void GameHelper::LoadRecordsAtLaunch() {
  // The player record comes first because a fresh daily bonus record copies the player id out of
  // it.
  InitializeMyData();
  InitializeDailyBonusData(false);
  InitilizeAppConfigData();
  InitilizeAdsConfigData();
}

void GameHelper::InitializeMyData() {
  EnsureInitialized();
  // A missing key and an unreadable record both leave MyData empty and lead to the defaults below.
  // In the unreadable case the old value has been backed up by then, so saving the defaults does
  // not lose it.
  ReadRecord(KeyMyData, MyData);
  if (!MyData) {
    UserData d;
    d.coins = AppConst::DefaultCoins;
    d.session_count = 0;
    d.level = 1;
    d.undo_count = AppConst::DefaultUndo;
    d.hint_count = AppConst::DefaultHint;
    d.shuffle_count = AppConst::DefaultShuffle;
    d.player_name = std::string(AppConst::LoginTypeGuest);
    MyData = d;
    SaveMyData("InitializeMyData!");
  }
}

void GameHelper::SaveMyData(std::string_view reason) {
  EnsureInitialized();
  log::Info(fmt::format("GameHelper:SaveMyData:savingSrc => {}", reason));
  // Without a player record nothing is written, though the log line above still appears.
  if (MyData) WriteRecord(KeyMyData, *MyData);
}

void GameHelper::InitializeLevelsData(bool force) {
  EnsureInitialized();
  // Both copies have to go: with only the key deleted, ReadRecord would leave the list in memory
  // as it was and the old levels would live on.
  if (force) {
    LevelsData.reset();
    Prefs().DeleteKey(K(KeyLevelsData));
    Prefs().Flush();
  }
  ReadRecord(KeyLevelsData, LevelsData);
  // An empty list counts as missing, so after this call there is at least one level record. A
  // loaded list is written back only when normalising changed its contents.
  if (LevelsData && !LevelsData->all_levels.empty()) {
    if (NormalizeLevelsData()) SaveLevelsData(false);
    return;
  }
  Levels fresh;
  LevelInfo first;
  first.level = 1;
  fresh.all_levels.push_back(first);
  LevelsData = fresh;
  SaveLevelsData(false);
}

bool GameHelper::NormalizeLevelsData() {
  if (!LevelsData) return false;
  std::vector<LevelInfo>& all = LevelsData->all_levels;
  // The sort puts duplicates next to each other for the merge below, and being stable it keeps
  // their stored order, on which "the first of equals" depends. Sorting alone does not count as a
  // change: the order is then put right in memory only, and again at the next load.
  std::stable_sort(all.begin(), all.end(), [](const LevelInfo& a, const LevelInfo& b) { return a.level < b.level; });
  bool changed = false;
  for (LevelInfo& info : all) {
    // Stars are clamped before duplicates are compared, so an impossible 7 competes as a 3 and
    // does not beat an earlier record with a genuine 3.
    const int32_t stars = std::clamp(info.stars, 0, kMaxLevelStars);
    if (stars == info.stars) continue;
    log::Warnf("GameHelper:InitializeLevelsData => level {} has {} stars; read as {}", info.level, info.stars, stars);
    info.stars = stars;
    changed = true;
  }
  // One record per level: of duplicates the one with the most stars (the first of equals) stays.
  std::vector<LevelInfo> merged;
  merged.reserve(all.size());
  // Each pass handles one run of equal levels. For levels 1, 1, 2 with 2, 3 and 1 stars, the first
  // pass moves end to 2 and best to 1, keeps the record with 3 stars and goes on at index 2. The
  // winner is kept whole: failed, played and help counts of the dropped records are not added to
  // it.
  for (size_t i = 0; i < all.size();) {
    size_t end = i, best = i;
    while (end < all.size() && all[end].level == all[i].level) {
      if (all[end].stars > all[best].stars) best = end;
      ++end;
    }
    if (end - i > 1) {
      log::Warnf("GameHelper:InitializeLevelsData => level {} had {} records; kept the one with {} stars",
                 all[i].level, end - i, all[best].stars);
      changed = true;
    }
    merged.push_back(all[best]);
    i = end;
  }
  all = std::move(merged);
  return changed;
}

void GameHelper::SaveLevelsData(bool updateOnServer) {
  EnsureInitialized();
  if (!LevelsData) return;
  const std::string json = LevelsData->ToJsonText();
  const CipherResult enc = StringCipher::EncryptString(json);
  // The server gets the plain JSON, and gets it before the enciphering result is checked, so a
  // failure to store locally does not hold back the update.
  if (updateOnServer) ServerUpdates::Send("levels_data", json);
  if (!enc) {
    log::Errorf("GameHelper:SaveLevelsData => not stored: {}", CipherErrorText(enc.error()));
    return;
  }
  Prefs().SetString(K(KeyLevelsData), enc.value());
  Prefs().Flush();
}

void GameHelper::InitializeDailyBonusData(bool force) {
  EnsureInitialized();
  // As with the levels, memory and store are cleared together, or the old bonus would survive the
  // read that follows.
  if (force) {
    DailyBonusData.reset();
    Prefs().DeleteKey(K(KeyDailyBonusData));
    Prefs().Flush();
  }
  ReadRecord(KeyDailyBonusData, DailyBonusData);
  // A record without tasks counts as absent and is rebuilt from scratch.
  if (DailyBonusData && !DailyBonusData->tasks.empty()) return;

  // The collection time lives in a setting of its own, outside the record, so a fresh bonus has to
  // reset it separately or it would start with the time of the old one.
  SetSecondsSinceDailyBonusRewardCollected(0);
  BonusData d;
  // If no id can be made, the record is still created, with an empty one.
  d._id = ShortId::MakeShortId(true, false, 8).value_or("");
  d.collected_days_count = 0;
  d.next_task_active_remaining_seconds = 0;
  // Empty when the player record is not loaded yet.
  d.user_id = MyData ? MyData->player_id : std::string();
  d.unlock_level = 1;
  // Nine days with coins rising by 50 each: day 0 gives 100, day 1 gives 150 and day 8 gives 500.
  for (int day = 0; day < 9; ++day) {
    AppDefault::DayTask task;
    task.status = 0;
    task.rewards.push_back({std::string(AppDefault::RewardCoins), 100 + 50 * day});
    d.tasks.push_back(task);
  }
  DailyBonusData = d;
  SaveDailyBonusData();
}

void GameHelper::SaveDailyBonusData() {
  EnsureInitialized();
  if (DailyBonusData) WriteRecord(KeyDailyBonusData, *DailyBonusData);
}

void GameHelper::InitilizeAppConfigData() {
  EnsureInitialized();
  ActiveAppConfig = ActiveDataType::Local;
  ReadRecord(KeyAppConfigData, AppConfigData);
  if (AppConfigData) return;
  // Captured by value, so the callback can compare the run that asked for the file with the run
  // that is current when the text arrives.
  const uint64_t generation = H().generation;
  // When nothing was stored, AppConfigData stays empty until this callback has run, so its users
  // must allow for that after launch.
  ReadStreamingAsset("config_app.json", [generation](const std::string& text) {
    if (generation != H().generation) return;  // a store change started a new run meanwhile
    if (AppConfigData) return;                 // the server's settings arrived first; keep them
    AppConfig cfg;
    if (!cfg.FromJsonText(text)) {
      // Defaults for this run only; the built-in file is tried again next launch.
      log::Error("GameHelper:InitilizeAppConfigData => config_app.json missing or malformed, using defaults");
      AppConfigData = AppConfig{};
      return;
    }
    AppConfigData = cfg;
    SaveAppConfigData();
  });
}

void GameHelper::SaveAppConfigData() {
  EnsureInitialized();
  if (AppConfigData) WriteRecord(KeyAppConfigData, *AppConfigData);
}

// Differs from the app settings in that no built-in file is involved: the defaults are set and
// stored at once, so AdsConfigData has a value when this returns.
void GameHelper::InitilizeAdsConfigData() {
  EnsureInitialized();
  ActiveAdsConfig = ActiveDataType::Local;
  ReadRecord(KeyAdsConfigData, AdsConfigData);
  if (AdsConfigData) return;
  AdsConfigData = AdsConfig{};  // banner, rewarded, interstitial and open at their defaults
  SaveAdsConfigData();
}

void GameHelper::SaveAdsConfigData() {
  EnsureInitialized();
  if (AdsConfigData) WriteRecord(KeyAdsConfigData, *AdsConfigData);
}

// ---- Player record -----------------------------------------------------------------------------

// Getter and setter of one player-record field; the setter saves with its reason text.
#define QV_MYDATA_PROPERTY(Name, Type, Param, field, reason)                     \
  Type GameHelper::Name() {                                                            \
    EnsureInitialized();                                                               \
    return MyData ? MyData->field : Type{};                                            \
  }                                                                                    \
  void GameHelper::Set##Name(Param v) {                                                \
    ChangeMyData(reason, [&](UserData& d) { d.field = v; });                           \
  }

// Each line makes a getter and a setter, here TotalCoins and SetTotalCoins on the field coins.
// Without a player record a getter returns the type's zero value (0, false or an empty text) and a
// setter drops the change with a warning. The last argument is only the reason shown in the log.
QV_MYDATA_PROPERTY(TotalCoins, uint64_t, uint64_t, coins, "TotalCoins!")
QV_MYDATA_PROPERTY(PlayerName, std::string, const std::string&, player_name, "PlayerName!")
QV_MYDATA_PROPERTY(FbPlayerId, std::string, const std::string&, fb_player_id, "FbPlayerId!")
QV_MYDATA_PROPERTY(CountryCode, std::string, const std::string&, country_code, "CountryCode!")
QV_MYDATA_PROPERTY(SessionCount, int64_t, int64_t, session_count, "SessionCount!")
QV_MYDATA_PROPERTY(PiggyBankCoins, uint64_t, uint64_t, piggy_coins, "PiggyBankCoins!")
QV_MYDATA_PROPERTY(IsTestPlayer, bool, bool, is_test_player, "IsTestPlayer!")
QV_MYDATA_PROPERTY(IsRemoveAdsPurchased, bool, bool, is_remove_ads_purchased, "IsRemoveAdsPurchased!")
QV_MYDATA_PROPERTY(IsPrivacyPolicyAccepted, bool, bool, is_privacy_policy_accepted, "IsPrivacyPolicyAccepted!")
QV_MYDATA_PROPERTY(IsLevel1Loaded, bool, bool, is_level_1_loaded, "IsLevel1Loaded!")
QV_MYDATA_PROPERTY(InterstitialAdsViewCount, int64_t, int64_t, interstitial_ad_view_count, "InterstitialVideoAdsViewCount!")
QV_MYDATA_PROPERTY(RewardVideoAdsViewCount, int64_t, int64_t, reward_ad_view_count, "RewardVideoAdsViewCount!")
QV_MYDATA_PROPERTY(OpenAdsViewCount, int64_t, int64_t, open_ad_view_count, "OpenAdsViewCount!")
#undef QV_MYDATA_PROPERTY

int32_t GameHelper::Level() {
  // Level is written by hand rather than through the macro because its setter has a rule to
  // enforce.
  EnsureInitialized();
  return MyData ? MyData->level : 0;
}

void GameHelper::SetLevel(int32_t v) {
  EnsureInitialized();
  // At level 12, SetLevel with 11 or 12 does nothing, not even a save, and 13 is stored as long as
  // LevelMax allows it. Refused values are dropped silently rather than clamped.
  if (!MyData || v <= 0 || v > AppConst::LevelMax || v <= MyData->level) return;  // only ever rises
  ChangeMyData("Level!", [&](UserData& d) { d.level = v; });
}

std::string GameHelper::PlayerId() {
  EnsureInitialized();
  GameHelperHooks& hooks = Hooks();
  // Without a hook the desktop version of the same operation is used, so the code below need not
  // know which one keeps the id.
  auto keep = [&](const std::string& id) {
    return hooks.getOrKeepNativeId ? hooks.getOrKeepNativeId(K(KeyPlayerId), id)
                                   : DesktopGetOrKeepNativeId(K(KeyPlayerId), id);
  };
  const std::string current = MyData ? MyData->player_id : std::string();
  if (!current.empty()) {
    keep(current);  // refreshes the native copy
    return current;
  }
  // The id that comes back is used, not the one just generated, because the native side may answer
  // with an id it already holds.
  std::string id = keep(GeneratePlayerUniqueId());
  if (MyData) MyData->player_id = id;  // not saved here; the next save carries it
  return id;
}

// Changes memory only. The id reaches the store with the next save of the player record.
void GameHelper::SetPlayerId(const std::string& v) {
  EnsureInitialized();
  if (MyData) MyData->player_id = v;
}

std::string GameHelper::PlayerDeviceId() {
  EnsureInitialized();
  GameHelperHooks& hooks = Hooks();
  auto keep = [&](const std::string& id) {
    return hooks.getOrKeepNativeId ? hooks.getOrKeepNativeId(K(KeyDeviceId), id)
                                   : DesktopGetOrKeepNativeId(K(KeyDeviceId), id);
  };
  // The device id is a plain setting and not part of the player record, so it can be read before
  // that record is loaded.
  const std::string stored = Prefs().GetString(K(KeyDeviceId));
  if (!stored.empty()) {
    keep(stored);
    return stored;
  }
  const DeviceFacts facts = hooks.deviceFacts ? hooks.deviceFacts() : DesktopDeviceFacts();
  // As with the player id, the answer of the native side decides, and that answer is what gets
  // stored for later calls.
  const std::string id = keep(facts.uniqueDeviceId);
  SetStringFlush(KeyDeviceId, id);
  return id;
}

// ---- Coins and helps ---------------------------------------------------------------------------

namespace {
// Until the player record exists there is no balance to change: nothing is stored, sent or raised.
bool PlayerRecordLoaded(std::string_view operation, int64_t delta) {
  // The coin and help updates ask this before anything else, because their setters would drop the
  // change while the server message and the hooks still went out.
  if (GameHelper::MyData) return true;
  log::Warnf("GameHelper:{} => the player record is not loaded yet; change of {} dropped", operation, delta);
  return false;
}
}  // namespace

void GameHelper::UpdateTotalCoinsBy(int64_t delta) {
  EnsureInitialized();
  if (!PlayerRecordLoaded("UpdateTotalCoinsBy", delta)) return;
  const uint64_t old = TotalCoins();
  // Coins are unsigned but the change is signed, so the balance is first capped at the largest
  // int64; a larger one would turn negative in the cast.
  const int64_t oldSigned = static_cast<int64_t>(std::min<uint64_t>(old, std::numeric_limits<int64_t>::max()));
  int64_t sum = 0;
  // The capped balance is not negative, so only a positive change can overflow, and it then stops
  // at the largest int64.
  if (__builtin_add_overflow(oldSigned, delta, &sum)) sum = delta > 0 ? std::numeric_limits<int64_t>::max() : 0;
  log::Info(fmt::format("GameHelper:UpdateTotalCoinsBy Old Coins => {} Updated Coins => {}", old, sum));
  // Spending more than there is ends at zero: 100 coins and a change of -150 give -50, which is
  // stored as 0.
  SetTotalCoins(sum < 0 ? 0 : static_cast<uint64_t>(sum));
  // The balance is read back, so the server and the hook get what the record really holds. The
  // hook runs for every change, the sound only for a gain.
  const uint64_t stored = TotalCoins();
  ServerUpdates::Send("coins", std::to_string(stored));
  if (delta > 0) PlaySound("coins_added");
  if (Hooks().totalCoinsUpdated) Hooks().totalCoinsUpdated(old, stored);
}

void GameHelper::UpdatePiggyBankCoinsBy(int64_t delta) {
  EnsureInitialized();
  if (!PlayerRecordLoaded("UpdatePiggyBankCoinsBy", delta)) return;
  // The cap applies to the sum, so a stock already above it (a server copy) drops from its own value.
  const int64_t current =
      static_cast<int64_t>(std::min<uint64_t>(PiggyBankCoins(), std::numeric_limits<int64_t>::max()));
  int64_t sum = 0;
  if (__builtin_add_overflow(current, delta, &sum)) sum = delta > 0 ? AppConst::PiggyCoinsMax : 0;
  // With the cap at M, a stock of M + 100 and a change of -30 gives M + 70 and is stored as M,
  // while -150 gives M - 50. Clamping the stock first would have taken the second case down to M -
  // 150.
  const int64_t next = std::clamp<int64_t>(sum, 0, AppConst::PiggyCoinsMax);
  SetPiggyBankCoins(static_cast<uint64_t>(next));
  ServerUpdates::Send("piggy_coins", std::to_string(PiggyBankCoins()));
}

int32_t GameHelper::GetHelpCount(HelpType type) {
  EnsureInitialized();
  if (!MyData) return 0;
  switch (type) {
    case HelpType::Undo: return MyData->undo_count;
    case HelpType::Hint: return MyData->hint_count;
    case HelpType::Shuffle: return MyData->shuffle_count;
    default: return 0;
  }
}

void GameHelper::SetHelpCount(HelpType type, int32_t count) {
  // Other help types leave here, before ChangeMyData, so they do not cause a save without a
  // change. The count is stored as given; keeping it at zero or above is up to UpdateHelpCountBy.
  if (type != HelpType::Undo && type != HelpType::Hint && type != HelpType::Shuffle) return;
  ChangeMyData(fmt::format("SetHelpCount:{}", NameOf(type)), [&](UserData& d) {
    if (type == HelpType::Undo) d.undo_count = count;
    if (type == HelpType::Hint) d.hint_count = count;
    if (type == HelpType::Shuffle) d.shuffle_count = count;
  });
}

void GameHelper::UpdateHelpCountBy(HelpType type, int32_t delta) {
  EnsureInitialized();
  if (type != HelpType::Undo && type != HelpType::Hint && type != HelpType::Shuffle) return;
  if (!PlayerRecordLoaded("UpdateHelpCountBy", delta)) return;
  // The sum is formed in 64 bits, so a large count plus a large change cannot overflow before the
  // clamp. With 2 left, a change of -5 gives -3 and is stored as 0.
  int64_t next = static_cast<int64_t>(GetHelpCount(type)) + delta;
  next = std::clamp<int64_t>(next, 0, std::numeric_limits<int32_t>::max());
  SetHelpCount(type, static_cast<int32_t>(next));
  // The column name is built from the name of the help type, so renaming a type in NameOf would
  // also change the column the server is sent.
  ServerUpdates::Send(Lower(NameOf(type)) + "_count", std::to_string(GetHelpCount(type)));
}

// ---- Level records -----------------------------------------------------------------------------

int32_t GameHelper::GetLevelStars(int32_t level) { return GetLevelField(level, [](const LevelInfo& i) { return i.stars; }); }
int32_t GameHelper::GetLevelFailedCount(int32_t level) {
  return GetLevelField(level, [](const LevelInfo& i) { return i.failed_count; });
}
int32_t GameHelper::GetLevelHelpUsedCount(int32_t level) {
  return GetLevelField(level, [](const LevelInfo& i) { return i.help_used_count; });
}
int32_t GameHelper::GetLevelPlayedCount(int32_t level) {
  return GetLevelField(level, [](const LevelInfo& i) { return i.played_count; });
}
int32_t GameHelper::GetLevelDifficultyCount(int32_t level) {
  return GetLevelField(level, [](const LevelInfo& i) { return i.difficulty_count; });
}
bool GameHelper::GetLevelTileMovedStatus(int32_t level) {
  // GetLevelField returns integers, so the flag travels as 1 or 0; a level without a record counts
  // as not moved.
  return GetLevelField(level, [](const LevelInfo& i) { return i.is_tile_moved ? 1 : 0; }) != 0;
}

void GameHelper::SetLevelStars(int32_t level, int32_t value, bool updateOnServer) {
  // The same range of 0 to 3 that loading enforces: 5 is stored as 3 and -1 as 0. The other level
  // setters store their value unchanged.
  const int32_t stars = std::clamp(value, 0, kMaxLevelStars);
  if (stars != value) log::Warnf("GameHelper:SetLevelStars => {} stars for level {} kept as {}", value, level, stars);
  SetLevelField(level, updateOnServer, [&](LevelInfo& i) { i.stars = stars; });
}
void GameHelper::SetLevelFailedCount(int32_t level, int32_t value, bool updateOnServer) {
  SetLevelField(level, updateOnServer, [&](LevelInfo& i) { i.failed_count = value; });
}
void GameHelper::SetLevelHelpUsedCount(int32_t level, int32_t value, bool updateOnServer) {
  SetLevelField(level, updateOnServer, [&](LevelInfo& i) { i.help_used_count = value; });
}
void GameHelper::SetLevelPlayedCount(int32_t level, int32_t value, bool updateOnServer) {
  SetLevelField(level, updateOnServer, [&](LevelInfo& i) { i.played_count = value; });
}
void GameHelper::SetLevelDifficultyCount(int32_t level, int32_t value, bool updateOnServer) {
  SetLevelField(level, updateOnServer, [&](LevelInfo& i) { i.difficulty_count = value; });
}
void GameHelper::SetLevelTileMovedStatus(int32_t level, bool value, bool updateOnServer) {
  SetLevelField(level, updateOnServer, [&](LevelInfo& i) { i.is_tile_moved = value; });
}

int32_t GameHelper::TotalStarsCollected() {
  EnsureInitialized();
  if (!LevelsData) return 0;
  // Without a player record this is 0, and the walk then stops at the first record above level 0.
  const int32_t level = Level();
  // Stars are 0..3 per level (clamped again for records copied in from elsewhere), so the sum is small.
  int64_t sum = 0;
  // The early break needs the records in ascending level order, which NormalizeLevelsData sets up
  // at load. With the player at level 3 and stars 3, 2, 0, 1 for levels 1 to 4, the sum is 5,
  // since level 4 is past the player.
  for (const LevelInfo& info : LevelsData->all_levels) {
    if (info.level > level) break;
    sum += std::clamp(info.stars, 0, kMaxLevelStars);
  }
  return static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

// ---- Settings ----------------------------------------------------------------------------------

std::string GameHelper::SignedAs() { return Prefs().GetString(K(KeySignedAs), std::string(AppConst::LoginTypeGuest)); }
void GameHelper::SetSignedAs(const std::string& v) { SetStringFlush(KeySignedAs, v); }
bool GameHelper::LoggedAsFb() { return SignedAs() == AppConst::LoginTypeFacebook; }

// Music, sound and voice are on when nothing is stored, and any stored number other than 1 reads
// as off. The tutorial popup switch works the same way but starts off.
bool GameHelper::MusicStatus() { return Prefs().GetInt(K(KeyMusicStatus), 1) == 1; }
void GameHelper::SetMusicStatus(bool v) { SetIntFlush(KeyMusicStatus, v ? 1 : 0); }
bool GameHelper::SoundStatus() { return Prefs().GetInt(K(KeySoundStatus), 1) == 1; }
void GameHelper::SetSoundStatus(bool v) { SetIntFlush(KeySoundStatus, v ? 1 : 0); }
bool GameHelper::VoiceStatus() { return Prefs().GetInt(K(KeyVoiceStatus), 1) == 1; }
void GameHelper::SetVoiceStatus(bool v) { SetIntFlush(KeyVoiceStatus, v ? 1 : 0); }
bool GameHelper::TutorialPopupAutoShowStatus() { return Prefs().GetInt(K(KeyTutorialPopupAutoShowStatus), 0) == 1; }
void GameHelper::SetTutorialPopupAutoShowStatus(bool v) { SetIntFlush(KeyTutorialPopupAutoShowStatus, v ? 1 : 0); }

ThemeType GameHelper::CurrentTheme() {
  const int64_t v = Prefs().GetInt(K(KeyTheme), 0);
  // The check comes before the cast because a stored number outside the range would become a theme
  // that does not exist.
  if (v < 0 || v >= kThemeCount) {
    log::Warnf("GameHelper:CurrentTheme => stored theme {} is not a theme, using Fruits", v);
    return ThemeType::Fruits;
  }
  return static_cast<ThemeType>(v);
}
void GameHelper::SetCurrentTheme(ThemeType v) { SetIntFlush(KeyTheme, static_cast<int64_t>(v)); }

int32_t GameHelper::CurrentChestStars() { return static_cast<int32_t>(Prefs().GetInt(K(KeyChestStars), 0)); }
// More stars than ChestStarsMax are stored as the maximum; the surplus is lost, not carried over.
void GameHelper::SetCurrentChestStars(int32_t v) { SetIntFlush(KeyChestStars, std::min(v, AppConst::ChestStarsMax)); }

float GameHelper::AppCurrentInstallVersion() {
  return static_cast<float>(Prefs().GetFloat(K(KeyCurrentInstallVersion), 0));
}
// Set-up calls this on each start, so the stored number follows the running build and not the one
// first installed.
void GameHelper::SetAppCurrentInstallVersion(float v) {
  PrefStore& p = Prefs();
  p.SetFloat(K(KeyCurrentInstallVersion), v);
  p.Flush();
}

std::string GameHelper::RemoteNotifDeviceToken() { return Prefs().GetString(K(KeyRemoteNotifDeviceToken)); }
void GameHelper::SetRemoteNotifDeviceToken(const std::string& v) { SetStringFlush(KeyRemoteNotifDeviceToken, v); }

int32_t GameHelper::AttributionIsFirstLaunch() {
  // Reads as 1, a first launch, until something else has been stored.
  return static_cast<int32_t>(Prefs().GetInt(K(KeyAttributionIsFirstLaunch), 1));
}
void GameHelper::SetAttributionIsFirstLaunch(int32_t v) { SetIntFlush(KeyAttributionIsFirstLaunch, v); }

// The stored number has the opposite sense of the name: 0 or no entry means freshly installed, and
// the setter writes 1 to end that state.
bool GameHelper::IsAppFreshInstalled() { return Prefs().GetInt(K(KeyAppFreshInstall), 0) == 0; }
void GameHelper::SetIsAppFreshInstalled(bool v) { SetIntFlush(KeyAppFreshInstall, v ? 0 : 1); }

std::string GameHelper::AttributionMediaSource() { return Prefs().GetString(K(KeyAttributionMediaSource)); }
void GameHelper::SetAttributionMediaSource(const std::string& v) { SetStringFlush(KeyAttributionMediaSource, v); }
std::string GameHelper::AttributionMediaSourceEngagement() {
  return Prefs().GetString(K(KeyAttributionMediaSourceEngagement));
}
void GameHelper::SetAttributionMediaSourceEngagement(const std::string& v) {
  SetStringFlush(KeyAttributionMediaSourceEngagement, v);
}

// Separate from the IsPrivacyPolicyAccepted field of the player record: setting one does not
// change the other.
int32_t GameHelper::PrivacyPolicyAccepted() {
  return static_cast<int32_t>(Prefs().GetInt(K(KeyPrivacyPolicyAccepted), 0));
}
void GameHelper::SetPrivacyPolicyAccepted(int32_t v) { SetIntFlush(KeyPrivacyPolicyAccepted, v); }

bool GameHelper::FacebookLoginRewardCollectedStatus() {
  return Prefs().GetInt(K(KeyFacebookLoginRewardCollectd), 0) == 1;
}
void GameHelper::SetFacebookLoginRewardCollectedStatus(bool v) {
  SetIntFlush(KeyFacebookLoginRewardCollectd, v ? 1 : 0);
}

// This time and the two below are kept as decimal text, so they must be read with GetString and
// ParseInt64. A missing or malformed text reads as 0.
int64_t GameHelper::SecondsSinceWheelSpinByAd() { return ParseInt64(Prefs().GetString(K(KeyLastTimeWheelSpinByAd), "0")); }
void GameHelper::SetSecondsSinceWheelSpinByAd(int64_t v) { SetStringFlush(KeyLastTimeWheelSpinByAd, std::to_string(v)); }
int64_t GameHelper::SecondsSinceFreeCoinsByAdCollected() {
  return ParseInt64(Prefs().GetString(K(KeyLastTimeFreeCoinsByAd), "0"));
}
void GameHelper::SetSecondsSinceFreeCoinsByAdCollected(int64_t v) {
  SetStringFlush(KeyLastTimeFreeCoinsByAd, std::to_string(v));
}
int64_t GameHelper::SecondsSinceDailyBonusRewardCollected() {
  return ParseInt64(Prefs().GetString(K(KeyLastTimeDailyBonuReward), "0"));
}
void GameHelper::SetSecondsSinceDailyBonusRewardCollected(int64_t v) {
  SetStringFlush(KeyLastTimeDailyBonuReward, std::to_string(v));
}

bool GameHelper::CanShowLevelTutorial(int32_t level) {
  // Each level has a key of its own, the prefix followed by the level number. A missing key means
  // the tutorial can still be shown.
  return Prefs().GetInt(fmt::format("{}{}", KeyTutorialPrefix, level), 0) == 0;
}
void GameHelper::FinishLevelTutorial(int32_t level) { SetIntFlush(fmt::format("{}{}", KeyTutorialPrefix, level), 1); }

// ---- Misc --------------------------------------------------------------------------------------

std::string GameHelper::FreeCorruptBackupKey(std::string_view key) {
  PrefStore& p = Prefs();
  // Stamps have a resolution of one second, so two backups of a key can ask for the same name.
  // With stamp 100 the first is key_corrupt_100 and the next key_corrupt_100_2. The name is not
  // reserved, so the caller has to write to it before asking again.
  const int64_t stamp = TimeStamp();
  std::string backup = fmt::format("{}_corrupt_{}", key, stamp);
  for (int n = 2; p.HasKey(backup); ++n) backup = fmt::format("{}_corrupt_{}_{}", key, stamp, n);
  return backup;
}

int64_t GameHelper::TimeStamp() {
  static WallClock fallback;
  // The engine's clock is used while an engine exists; before that, a plain clock kept for this
  // purpose takes over.
  const WallClock& clock = Engine::Current() ? Engine::Current()->wallClock() : fallback;
  return clock.NowUnixSeconds() - kUnixAt2020;
}

std::string GameHelper::GeneratePlayerUniqueId() {
  EnsureInitialized();
  std::string id = "QV";
  id += MyDeviceOS.find("Android") != std::string::npos ? std::string("and") : MyDeviceOS;
  // Version 1.2 becomes "12", and on Android the id starts with QVAND12, followed by the random
  // part. Should the short id fail, nothing is added after the version.
  std::string version = fmt::format("{}", AppCurrentInstallVersion());
  version.erase(std::remove(version.begin(), version.end(), '.'), version.end());
  id += version;
  id += ShortId::MakeShortId(true, false, 10).value_or("");
  // Upper case is applied to the finished id, so the short part loses any distinction between
  // small and capital letters.
  for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  log::Info("GeneratePlayerUniqueId => " + id);
  return id;
}

void GameHelper::PlayBgMusic() {
  if (Hooks().playBgMusic) Hooks().playBgMusic("bg_music", AppHelper::SoundsPath, "ogg", 1.0f);
}

void GameHelper::PlaySound(const std::string& name) {
  // Without a hook no sound is played and nothing is logged, so the hub also works where there is
  // no audio.
  if (Hooks().playSound) Hooks().playSound(name, AppHelper::SoundsPath, "ogg", 1.0f);
}

void GameHelper::SetLocalizationData(GameObject& obj, const std::string& entry, const std::string& table) {
  // A missing hook counts as a failed binding, so it is reported like an unknown entry.
  const bool bound = Hooks().setLocalizationData && Hooks().setLocalizationData(obj, entry, table);
  if (!bound)
    log::Errorf("GameHelper:SetLocalizationData => '{}' has no localised text for entry '{}' of table '{}'",
                obj.name(), entry, table);
}

nlohmann::ordered_json GameHelper::DumpPlayer() {
  EnsureInitialized();
  nlohmann::ordered_json j;
  // A missing record shows up as JSON null, which keeps "not loaded" apart from a record full of
  // zeros.
  j["myData"] = MyData ? MyData->ToJson() : nlohmann::ordered_json();
  j["helps"] = {{"undo", GetHelpCount(HelpType::Undo)},
                {"hint", GetHelpCount(HelpType::Hint)},
                {"shuffle", GetHelpCount(HelpType::Shuffle)}};
  j["chestStars"] = CurrentChestStars();
  j["theme"] = std::string(NameOf(CurrentTheme()));
  j["totalStars"] = TotalStarsCollected();
  // What the home and its popups change.
  j["music"] = MusicStatus();
  j["sound"] = SoundStatus();
  j["lastDailyBonus"] = SecondsSinceDailyBonusRewardCollected();
  j["lastWheelSpinByAd"] = SecondsSinceWheelSpinByAd();
  j["selectedLevel"] = SelectedLevel;
  j["isLevelSelectedManually"] = IsLevelSelectedManually;
  j["loginRewardCollected"] = FacebookLoginRewardCollectedStatus();
  j["dailyBonus"] = DailyBonusData ? DailyBonusData->ToJson() : nlohmann::ordered_json();
  // Only the inner list is shown. Unlike the player and bonus records, missing levels give an
  // empty array, so a reader can loop over the value in either case.
  j["levels"] = LevelsData ? LevelsData->ToJson()["all_levels"] : nlohmann::ordered_json::array();
  return j;
}

}  // namespace qv
