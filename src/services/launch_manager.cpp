/*
 * Runs the launch as a chain of callbacks: the build file picks the flavour and the local records
 * are loaded, a configuration is downloaded or read from the built-in file, the social login
 * settles, the player is authenticated, the server's record is merged and a landing scene is
 * loaded. A failed download, social login or authentication falls back to local data and the chain
 * goes on. Steps that wait on outside work mostly hold a weak reference, since the manager may be
 * gone when the answer comes. Two flags let the configuration step and the landing pass once per
 * manager, and the outcome of each stage is noted in the shared report.
 */
#include "services/launch_manager.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <map>
#include <set>

#include "frame/app_delegate.h"
#include "platform/assets/streaming_assets.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/reachability.h"
#include "platform/core/safe_json.h"
#include "platform/core/scene_manager.h"
#include "platform/input/input_system.h"
#include "platform/net/http_client.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_tweens.h"
#include "services/app_version.h"
#include "services/pending_server_updates.h"
#include "services/services_manager.h"
#include "state/app_const.h"
#include "state/arrear_bonus_store.h"
#include "state/deployment_settings.h"
#include "state/game_helper.h"
#include "state/server_updates.h"

namespace qv {

using AppDefault::AwsConfig;
using AppDefault::LevelInfo;
using AppDefault::Levels;
using AppDefault::MiscResponseData;
using AppDefault::PlayerData;
using AppDefault::UserData;
using Json = nlohmann::ordered_json;

namespace {

// Columns of the player record the server's copy replaces, as they travel in updates.
const std::vector<std::string>& MergedColumns() {
  // These names select a branch in ColumnValue and key the kept updates. A column added here
  // without a branch there would compare as empty text on both sides, and its kept update would be
  // dropped.
  static const std::vector<std::string> cols{"level", "session_count", "reward_ad_view_count", "is_remove_ads_purchased",
                                             "undo_count", "hint_count", "shuffle_count", "coins", "piggy_coins",
                                             "is_level_1_loaded", "is_privacy_policy_accepted"};
  return cols;
}

// The local value of a merged column, as an update carries it.
std::string ColumnValue(const UserData& d, const std::string& col) {
  if (col == "level") return std::to_string(d.level);
  if (col == "session_count") return std::to_string(d.session_count);
  if (col == "reward_ad_view_count") return std::to_string(d.reward_ad_view_count);
  if (col == "is_remove_ads_purchased") return d.is_remove_ads_purchased ? "1" : "0";
  if (col == "undo_count") return std::to_string(d.undo_count);
  if (col == "hint_count") return std::to_string(d.hint_count);
  if (col == "shuffle_count") return std::to_string(d.shuffle_count);
  if (col == "coins") return std::to_string(d.coins);
  if (col == "piggy_coins") return std::to_string(d.piggy_coins);
  if (col == "is_level_1_loaded") return d.is_level_1_loaded ? "1" : "0";
  if (col == "is_privacy_policy_accepted") return d.is_privacy_policy_accepted ? "1" : "0";
  return {};
}

// An empty text counts as blank too, since the search then finds nothing.
bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// The server's per-level records, when present and readable; entries outside the level range go.
std::optional<Levels> ReadServerLevels(const Json& playerData) {
  const auto it = playerData.find("levels_data");
  // Missing and null both mean that the server sent no records, and the caller then leaves the
  // local ones alone. A readable set whose entries were all dropped is different: it comes back as
  // an empty list, not as nothing.
  if (it == playerData.end() || it->is_null()) return std::nullopt;
  Levels levels;
  bool ok = false;
  // The records may come as an object or as JSON text inside a string; any other type leaves ok
  // false.
  if (it->is_object()) ok = levels.FromJson(*it);
  else if (it->is_string()) ok = levels.FromJsonText(it->get<std::string>());
  if (!ok) {
    log::Warnf("LaunchManager:SyncPlayerDataWithServerDataIfNeeded => levels_data unreadable ({}), local kept",
               it->type_name());
    return std::nullopt;
  }
  // The map removes duplicates and sorts by level in one go: records for levels 3, 1, 3 come out
  // as 1, 3.
  std::map<int32_t, LevelInfo> byLevel;
  for (const LevelInfo& l : levels.all_levels) {
    if (l.level < 1 || l.level > AppConst::LevelMax || l.stars < 0 || l.stars > 3) {
      log::Warnf("LaunchManager:SyncPlayerDataWithServerDataIfNeeded => level record {} dropped", l.level);
      continue;
    }
    byLevel.emplace(l.level, l);  // the first record of a level counts
  }
  Levels clean;
  for (auto& [n, l] : byLevel) clean.all_levels.push_back(l);
  return clean;
}

}  // namespace

// Built on first use and shared by all callers, so slots can be filled before a manager exists.
LaunchHooks& LaunchManager::Hooks() {
  static LaunchHooks hooks;
  return hooks;
}

LaunchReport& LaunchManager::Report() {
  static LaunchReport report;
  return report;
}

nlohmann::ordered_json LaunchReport::ToJson() const {
  Json j;
  j["buildFlavour"] = buildFlavour;
  j["configSource"] = configSource;
  j["configUrl"] = configUrl;
  j["configNote"] = configNote;
  j["auth"] = auth;
  j["sync"] = sync;
  j["canUpdateApp"] = canUpdateApp;
  j["privacyAsked"] = privacyAsked;
  j["landingScene"] = landingScene;
  // The kept updates and the arrear bonus are read when the dump is made, not when the launch ran;
  // without a bonus the entry is null.
  j["pendingUpdates"] = PendingServerUpdates::Dump();
  j["arrearBonus"] = GameHelper::ArrearBonus ? GameHelper::ArrearBonus->ToJson() : Json();
  return j;
}

// ---- Start ---------------------------------------------------------------------------------------

void LaunchManager::Awake() {
  // The report is static and outlives the scene, so a second launch in the same process would
  // otherwise start with the earlier results.
  Report() = LaunchReport{};
  // A sender that is already in place is kept rather than replaced.
  if (!ServerUpdates::HasSender()) ServicesManager::InstallServerUpdateSender();
  ServicesManager::Host();  // persistent; it also paces headless frames while a transfer is open
  if (imgProgress) imgProgress->SetFillAmount(0);
}

void LaunchManager::Start() { LoadDefaultUI(); }

void LaunchManager::OnDestroy() {
  // Zero means that no download was started, as on a launch that went straight to the built-in
  // file.
  if (_configRequest) HttpClient::Instance().Cancel(_configRequest);
  _configRequest = 0;
}

void LaunchManager::Progress(float to, float duration) {
  if (!imgProgress) return;
  // The running tween has to stop first, or two of them would write the same fill amount.
  _progressTween.Kill();
  _progressTween = DOFillAmount(imgProgress, to, duration);
  ++Report().progressTweens;
}

void LaunchManager::LoadDefaultUI() {
  Engine& engine = Engine::Get();
  // 60 frames a second is the frame loop's own target.
  engine.input().SetMultiTouchEnabled(false);
  // Fills the bar to between 50 and 80 percent in one to two seconds; the rest is left for
  // LoadLandingScene.
  Progress(engine.RandomRange(0.5f, 0.8f), engine.RandomRange(1.0f, 2.0f));
  GameHelper::CurrentSceneId = SceneId::SceneIdLaunch;
  // Numbers read and write with a point everywhere.
  std::locale::global(std::locale::classic());
  // strtof in OnAuthResponse reads by this locale. Under one with a decimal comma, "1.5" would
  // stop at the point and fail the whole-text check there.
  std::setlocale(LC_ALL, "C");
  GetAwsConfigURL();
}

void LaunchManager::GetAwsConfigURL() {
  WeakRef<LaunchManager> self(this);
  ReadStreamingAsset("build_info.json", [self](const std::string& text) {
    // If the scene was destroyed while the file was being read, this gives null and the callback
    // ends before it touches a member or a shared record.
    LaunchManager* m = self.get();
    if (!m) return;
    MiscResponseData info;
    if (text.empty() || !info.FromJsonText(text))
      log::Error("LaunchManager:GetAwsConfigURL => build_info.json missing or unreadable; a QA build is assumed");
    GameHelper::IsProductionBuild = info.is_production_build == 1;
    // LoadLocalAwsConfig builds its file name from this suffix, for example config_aws_qa.json, so
    // it has to be set before GetAwsConfigData runs.
    GameHelper::JsonFilesSuffix = GameHelper::IsProductionBuild ? "_prod.json" : "_qa.json";
    Report().buildFlavour = GameHelper::IsProductionBuild ? "production" : "qa";

    // The records come before the configuration step, because GetAwsConfigData decides by the
    // player's level whether to download.
    GameHelper::LoadRecordsAtLaunch();
    ArrearBonusStore::Load();

    m->GetAwsConfigData(GameHelper::IsProductionBuild ? AppConst::ConfigUrlProd() : AppConst::ConfigUrlQA());
    // This callback uses static hooks alone and needs no weak reference. The slot is tested when
    // the callback runs, so a hook filled in the meantime still counts.
    AppDelegate::Host().CallWhenInternetAvailable([] {
      if (Hooks().initialiseAllNetworkSdk) Hooks().initialiseAllNetworkSdk();
    });
  });
}

// ---- Remote configuration ------------------------------------------------------------------------

std::optional<std::string> LaunchManager::ValidateAwsConfig(const AwsConfig& c) {
  if (IsBlank(c.ServerBaseUrl)) return std::string("no ServerBaseUrl");
  if (!DeploymentSettings::IsSecureOrLoopbackUrl(c.ServerBaseUrl))
    return "ServerBaseUrl '" + c.ServerBaseUrl + "' is not https";
  const auto& p = c.buy_packs;
  // One non-empty list out of the three is enough.
  if (p.buy_page_packs.empty() && p.deal_packs.empty() && p.more_packs.empty()) return std::string("no shop packs");
  return std::nullopt;
}

std::optional<AwsConfig> LaunchManager::ParseAwsConfig(const std::string& text, std::string* why) {
  AwsConfig c;
  // The depth is checked on the raw text, before FromJsonText builds a document from it. The
  // reason goes to why, which may be null when the caller does not want it.
  if (!SafeJson::DepthWithin(text)) {
    if (why) *why = "nested too deeply";
    return std::nullopt;
  }
  if (text.empty() || !c.FromJsonText(text)) {
    if (why) *why = text.empty() ? "empty" : "not a JSON object";
    return std::nullopt;
  }
  if (std::optional<std::string> bad = ValidateAwsConfig(c)) {
    if (why) *why = *bad;
    return std::nullopt;
  }
  return c;
}

void LaunchManager::GetAwsConfigData(const std::string& url) {
  GameHelper::AwsConfigURL = url;
  Report().configUrl = url;
  // Three checks skip the download before a request is made, and the reason ends up in the
  // report's configNote. With the limit at 3, a player on level 1 or 2 starts on the built-in file
  // even when online.
  if (!Reachability::IsReachable()) return LoadLocalAwsConfig("offline");
  if (GameHelper::Level() < kConfigDownloadLevel) return LoadLocalAwsConfig("level below 3");
  if (!DeploymentSettings::IsSecureOrLoopbackUrl(url)) return LoadLocalAwsConfig("configuration address is not https");

  // LoadAwsConfigJSONData: one GET, 5 s on the game clock; any failure takes the built-in file.
  auto done = std::make_shared<bool>(false);
  WeakRef<LaunchManager> self(this);
  // The answer and the timer below share the done flag: whichever runs first sets it, and the
  // other returns without effect, so one configuration source is chosen. The flag lives in shared
  // memory because both callbacks can run after this method has returned. The 5 seconds are passed
  // as 5000 milliseconds.
  _configRequest = HttpClient::Instance().Get(
      url, static_cast<long>(kConfigTimeoutSeconds * 1000), [self, done](const HttpResponse& r) {
        LaunchManager* m = self.get();
        if (*done || !m) return;
        *done = true;
        // Any status but 200 counts as a failed download, even another success code such as 204.
        if (!r.ok || r.status != 200) return m->LoadLocalAwsConfig("download failed: " + r.Describe());
        m->OnConfigText(r.body);
      });
  // A copy for the timer, so that it cancels this very request whatever the member holds by then.
  const auto request = _configRequest;
  CallAfterWait(
      [this, done, request] {
        if (*done) return;
        *done = true;
        // The flag is already set at this point, so a cancel that ran the answer callback at once
        // could not load a configuration a second time.
        HttpClient::Instance().Cancel(request);
        LoadLocalAwsConfig("download timed out");
      },
      kConfigTimeoutSeconds);
}

// The downloaded text changes no shared configuration until it has passed the size, depth and
// content checks; a refusal takes the same way as a failed download. The size limit is 1 << 20 =
// 1,048,576 bytes, and a body of exactly that size still passes.
void LaunchManager::OnConfigText(const std::string& text) {
  // The catalogue is a few kilobytes; a body far beyond that is not ours.
  if (text.size() > kMaxConfigBytes) return LoadLocalAwsConfig("downloaded configuration refused: too large");
  std::string why;
  std::optional<AwsConfig> c = ParseAwsConfig(text, &why);
  if (!c) return LoadLocalAwsConfig("downloaded configuration refused: " + why);
  GameHelper::ActiveAwsConfig = AwsConfigType::Main;
  Report().configSource = "downloaded";
  SetConfigData(*c);
  OnAwsConfigDataReceived();
}

void LaunchManager::LoadLocalAwsConfig(const std::string& why) {
  // This matches the exact text that GetAwsConfigData passes. If one of the two strings changed
  // alone, the ordinary early-level case would be logged as well.
  if (why != "level below 3") log::Infof("LaunchManager:LoadLocalAwsConfig => {}", why);
  GameHelper::ActiveAwsConfig = AwsConfigType::Local;
  Report().configSource = "built-in";
  Report().configNote = why;
  const std::string name = "config_aws" + GameHelper::JsonFilesSuffix;
  WeakRef<LaunchManager> self(this);
  ReadStreamingAsset(name, [self, name](const std::string& text) {
    LaunchManager* m = self.get();
    if (!m) return;
    // No further source stands behind the built-in file, so problems with it are logged and the
    // launch goes on with what could be read. Returning early would end the chain here, as nothing
    // else would call OnAwsConfigDataReceived.
    AwsConfig c;
    if (text.empty() || !c.FromJsonText(text))
      log::Errorf("LaunchManager:LoadLocalAwsConfig => {} missing or unreadable", name);
    // The deployment names the server of its own built-in configuration.
    const auto settings = DeploymentSettings::Current();
    // base refers into the settings object, so settings has to stay in scope until the address is
    // copied.
    const std::string& base = GameHelper::IsProductionBuild ? settings->ServerBaseUrlProd : settings->ServerBaseUrlQA;
    // An empty deployment address leaves the file's own server in place. The replacement comes
    // before the check, so the address that will be used is the one validated.
    if (!base.empty()) c.ServerBaseUrl = base;
    if (std::optional<std::string> bad = ValidateAwsConfig(c))
      log::Errorf("LaunchManager:LoadLocalAwsConfig => {}: {}", name, *bad);
    SetConfigData(c);
    m->OnAwsConfigDataReceived();
  });
}

void LaunchManager::SetConfigData(const AwsConfig& cData) {
  // The packs are held a second time in BuyPacks; setting both here keeps them in step.
  GameHelper::AwsConfigData = cData;
  GameHelper::BuyPacks = cData.buy_packs;
}

void LaunchManager::UpdateConsoleLogging() {
  // A production build run in the editor also logs in full.
  const bool on = !GameHelper::IsProductionBuild || GameHelper::IsEditor;
  // Warnings and errors always reach the console; the rest only in test builds.
  log::SetConsoleLevel(on ? log::Level::Debug : log::Level::Warn);
}

void LaunchManager::OnAwsConfigDataReceived() {
  // A second configuration must not initialise the services or start the login again.
  if (_configDone) return;
  _configDone = true;
  UpdateConsoleLogging();
  // The services need the server address before AppLogin authenticates, and InitializeFacebook can
  // get that far within the same call when its hook is empty.
  ServicesManager::Host().Initialize(GameHelper::AwsConfigData ? GameHelper::AwsConfigData->ServerBaseUrl : "");
  InitializeFacebook();
}

// ---- Social SDK and login ------------------------------------------------------------------------

void LaunchManager::InitializeFacebook() {
  if (Hooks().initializeFb) {
    WeakRef<LaunchManager> self(this);
    Hooks().initializeFb([self] {
      if (LaunchManager* m = self.get()) m->OnFbInit();
    });
  } else {
    OnFbInit();
  }
}

void LaunchManager::OnFbInit() {
  if (Hooks().pushNotificationRegistration) Hooks().pushNotificationRegistration();
  if (Hooks().loadUserNotificationContent) Hooks().loadUserNotificationContent();
  const bool sdkLoggedIn = Hooks().fbIsLoggedIn && Hooks().fbIsLoggedIn();
  // Guests go straight to the game server, and so do social players whose SDK session is still
  // alive. A social player without a session first tries the silent login, which ends in AppLogin
  // whether it works or not.
  if (!GameHelper::LoggedAsFb() || sdkLoggedIn) return AppLogin();
  WeakRef<LaunchManager> self(this);
  if (!Hooks().loginFb) return OnFbError("social login not available");
  Hooks().loginFb(
      [self] {
        if (LaunchManager* m = self.get()) m->OnFbLogin();
      },
      [self](const std::string& msg) {
        if (LaunchManager* m = self.get()) m->OnFbError(msg);
      });
}

void LaunchManager::OnFbLogin() {
  GameHelper::SetSignedAs(std::string(AppConst::LoginTypeFacebook));
  AppLogin();
}

void LaunchManager::OnFbError(const std::string& message) {
  log::Warnf("LaunchManager:OnFbError => {}", message);
  // Signed out: back to a guest.
  GameHelper::SetSignedAs(std::string(AppConst::LoginTypeGuest));
  // Name and social id are reset together with the login type, and before AppLogin, so nothing of
  // the lost sign-in is left when authentication starts.
  GameHelper::SetPlayerName(std::string(AppConst::LoginTypeGuest));
  GameHelper::SetFbPlayerId("");
  AppLogin();
}

void LaunchManager::AppLogin() {
  // Offline there is no authentication and no merge; the landing scene is then chosen from the
  // local records.
  if (!Reachability::IsReachable()) {
    Report().auth = "offline";
    return LoadLandingScene();
  }
  WeakRef<LaunchManager> self(this);
  ServicesManager::AuthenticatePlayer(
      [self](const AuthAnswer& a) {
        if (LaunchManager* m = self.get()) m->OnAuthResponse(a);
      },
      [self](const std::string& msg) {
        if (LaunchManager* m = self.get()) m->OnPlayerAuthFailed(msg);
      });
}

void LaunchManager::OnPlayerAuthFailed(const std::string& message) {
  // Long messages are cut to 200 characters for the log and 120 for the report. Position 0 is
  // valid in any text, so a short or empty message passes whole.
  log::Warnf("LaunchManager:OnPlayerAuthFailed => {}", message.substr(0, 200));
  Report().auth = "error: " + message.substr(0, 120);
  LoadLandingScene();
}

// ---- Authentication answer -----------------------------------------------------------------------

std::string LaunchManager::InstalledVersionText() {
  const DeviceFacts facts = GameHelper::Hooks().deviceFacts ? GameHelper::Hooks().deviceFacts() : DesktopDeviceFacts();
  return facts.appVersion;
}

void LaunchManager::OnAuthResponse(const AuthAnswer& a) {
  Report().auth = "ok";
  const AppDefault::AuthResponse& r = a.response;
  const Json& pd = a.player_data;
  // On a value that is not an object, find gives end(), so an absent player record simply skips
  // this. A flag that is not a boolean leaves the stored one as it was.
  if (const auto it = pd.find("is_test_player"); it != pd.end() && it->is_boolean())
    GameHelper::SetIsTestPlayer(it->get<bool>());
  // Each configuration is replaced and saved when the answer carries it. Otherwise the one already
  // held stays in force, also for the version check below.
  if (r.config_data) {
    GameHelper::AppConfigData = *r.config_data;
    GameHelper::ActiveAppConfig = ActiveDataType::Server;
    GameHelper::SaveAppConfigData();
  }
  if (r.ads_config_data) {
    GameHelper::AdsConfigData = *r.ads_config_data;
    GameHelper::ActiveAdsConfig = ActiveDataType::Server;
    GameHelper::SaveAdsConfigData();
    log::Infof("LaunchManager:OnAuthResponse => mediation {}", r.ads_config_data->mediation);
  }
  if (r.player_data.arrear) ArrearBonusStore::Add(*r.player_data.arrear);
  if (!IsBlank(r.player_data.country_code)) GameHelper::SetCountryCode(r.player_data.country_code);

  const std::string serverVersion = GameHelper::AppConfigData ? GameHelper::AppConfigData->current_version : "";
  char* end = nullptr;
  // The number counts if the whole text was read and the result is finite. "1.2" gives 1.2, but
  // "1.2.3" stops at the second point and falls back to 1.0, as does an empty text.
  const float parsed = std::strtof(serverVersion.c_str(), &end);
  GameHelper::AppCurrentVersionInServer =
      (!serverVersion.empty() && end && *end == '\0' && std::isfinite(parsed)) ? parsed : 1.0f;
  // Versions compare part by part; when either cannot be read no update is offered.
  const bool check = GameHelper::AppConfigData && GameHelper::AppConfigData->current_version_check;
  // With "1.10" on the server and "1.9" installed an update is offered; compared as plain
  // decimals, 1.10 would be the lower one.
  GameHelper::CanUpdateApp = check && AppVersion::IsNewer(serverVersion, InstalledVersionText());
  Report().canUpdateApp = GameHelper::CanUpdateApp;

  // This has to come last: it also leads to the landing, where CanUpdateApp is read.
  SyncPlayerDataWithServerDataIfNeeded(r.can_sync_player_data, pd);
}

// There are three outcomes. Without a usable id or a local record nothing is merged; with the same
// id and canSync false the local record stays; otherwise the server's values are taken. A
// different id takes them even when canSync is false, since the local record then carries another
// player's id. All three end by resending the kept updates and landing.
void LaunchManager::SyncPlayerDataWithServerDataIfNeeded(bool canSync, const Json& playerData) {
  // Points into playerData instead of copying, and stays null unless the id is a text; a numeric
  // id therefore counts as no usable record.
  const std::string* idp = playerData.is_object() && playerData.contains("player_id") &&
                                   playerData["player_id"].is_string()
                               ? &playerData["player_id"].get_ref<const std::string&>()
                               : nullptr;
  const std::string localId = GameHelper::PlayerId();
  if (!idp || IsBlank(*idp) || !GameHelper::MyData) {
    // Without a usable record nothing is merged.
    log::Warn("LaunchManager:SyncPlayerDataWithServerDataIfNeeded => no usable player record, local kept");
    Report().sync = "kept local (no usable record)";
  } else if (!canSync && *idp == localId) {
    Report().sync = "kept local";
  } else {
    const bool sameId = *idp == localId;
    const UserData before = *GameHelper::MyData;
    // Fields of the wrong type keep their local value (the reader leaves them as they were).
    PlayerData s;
    s.player_id = *idp;
    s.level = before.level;
    // The local count is wider than the 32-bit field, so a value above 2,147,483,647 is capped
    // before the cast instead of turning into some other number.
    s.session_count = static_cast<int32_t>(std::min<int64_t>(before.session_count, std::numeric_limits<int32_t>::max()));
    s.reward_ad_view_count = before.reward_ad_view_count;
    s.is_remove_ads_purchased = before.is_remove_ads_purchased;
    s.undo_count = before.undo_count;
    s.hint_count = before.hint_count;
    s.shuffle_count = before.shuffle_count;
    s.coins = before.coins;
    s.piggy_coins = before.piggy_coins;
    s.is_level_1_loaded = before.is_level_1_loaded;
    s.is_privacy_policy_accepted = before.is_privacy_policy_accepted;
    // The levels are erased from a copy because ReadServerLevels still needs them in playerData.
    Json fields = playerData;
    fields.erase("levels_data");  // read on its own below
    s.FromJson(fields);
    // Handles numbers of the right type but outside their range, such as level 0 or -2 undos. It
    // has to run before s is copied into d, or the bad value would be saved.
    auto keepIf = [](bool bad, const char* name, auto& field, auto local) {
      if (!bad) return;
      log::Warnf("LaunchManager:SyncPlayerDataWithServerDataIfNeeded => {} out of range, local kept", name);
      field = local;
    };
    keepIf(s.level < 1 || s.level > AppConst::LevelMax, "level", s.level, before.level);
    keepIf(s.undo_count < 0, "undo_count", s.undo_count, before.undo_count);
    keepIf(s.hint_count < 0, "hint_count", s.hint_count, before.hint_count);
    keepIf(s.shuffle_count < 0, "shuffle_count", s.shuffle_count, before.shuffle_count);
    keepIf(s.session_count < 0, "session_count", s.session_count, static_cast<int32_t>(before.session_count));
    keepIf(s.reward_ad_view_count < 0, "reward_ad_view_count", s.reward_ad_view_count, before.reward_ad_view_count);

    // Starting from the local record keeps the fields that are not merged here.
    UserData d = before;
    d.player_id = s.player_id;
    d.level = s.level;
    d.session_count = s.session_count;
    d.reward_ad_view_count = s.reward_ad_view_count;
    d.is_remove_ads_purchased = s.is_remove_ads_purchased;
    d.undo_count = s.undo_count;
    d.hint_count = s.hint_count;
    d.shuffle_count = s.shuffle_count;
    d.coins = s.coins;
    d.piggy_coins = s.piggy_coins;
    d.is_level_1_loaded = s.is_level_1_loaded;
    d.is_privacy_policy_accepted = s.is_privacy_policy_accepted;
    // With the same id, a local level 12 against a server level 9 stays 12; with a different id, 9
    // stands. Coins and the undo, hint and shuffle counts are not in this block, so the server's
    // values apply to them in both cases.
    if (sameId) {
      // The server may not have everything yet: progress and purchases never go back.
      d.level = std::max(d.level, before.level);
      d.session_count = std::max(d.session_count, before.session_count);
      d.is_remove_ads_purchased = d.is_remove_ads_purchased || before.is_remove_ads_purchased;
      d.is_level_1_loaded = d.is_level_1_loaded || before.is_level_1_loaded;
      d.is_privacy_policy_accepted = d.is_privacy_policy_accepted || before.is_privacy_policy_accepted;
    }
    GameHelper::SetPlayerId(d.player_id);
    GameHelper::MyData = d;
    GameHelper::SaveMyData("SyncPlayerDataWithServerDataIfNeeded!");

    // When this is empty, both the local level records and their kept updates stay as they are.
    std::optional<Levels> serverLevels = ReadServerLevels(playerData);
    bool levelsAhead = false;
    if (serverLevels) {
      Levels merged = *serverLevels;
      if (sameId && GameHelper::LevelsData) {
        // Records the server has not received yet stay.
        std::set<int32_t> known;
        // A level recorded on both sides keeps the server's version, and levels found only locally
        // are added. Server levels 1, 2 and local levels 2, 3 give 1, 2, 3, with 2 from the server
        // and levelsAhead set.
        for (const LevelInfo& l : merged.all_levels) known.insert(l.level);
        for (const LevelInfo& l : GameHelper::LevelsData->all_levels)
          if (!known.count(l.level)) {
            merged.all_levels.push_back(l);
            levelsAhead = true;
          }
        // The local records were appended at the end, so the order by level has to be restored.
        std::stable_sort(merged.all_levels.begin(), merged.all_levels.end(),
                         [](const LevelInfo& x, const LevelInfo& y) { return x.level < y.level; });
      }
      // With no record on either side the list gets one starting entry instead of being saved
      // empty.
      if (merged.all_levels.empty()) merged.all_levels.push_back(LevelInfo{1});
      GameHelper::LevelsData = merged;
      GameHelper::SaveLevelsData(false);
    }

    // Kept updates: what the server's copy now holds is not sent again; what stays ahead is.
    for (const std::string& col : MergedColumns()) {
      // serverView is the merged record with the five columns that can stay ahead set back to what
      // was read from the server. A merged level 12 against the server's 9 keeps "12" waiting,
      // while equal values drop the update. The remaining columns are the same in both records, so
      // their kept updates are dropped.
      const std::string local = ColumnValue(d, col);
      UserData serverView = d;
      serverView.level = s.level;
      serverView.session_count = s.session_count;
      serverView.is_remove_ads_purchased = s.is_remove_ads_purchased;
      serverView.is_level_1_loaded = s.is_level_1_loaded;
      serverView.is_privacy_policy_accepted = s.is_privacy_policy_accepted;
      if (local == ColumnValue(serverView, col)) PendingServerUpdates::Drop(col);
      else PendingServerUpdates::Put(col, local);
    }
    if (serverLevels) {
      // The star total goes with the level records, so the two updates are kept or dropped
      // together. What is kept is the whole merged list, not just the added levels.
      if (levelsAhead) {
        PendingServerUpdates::Put("levels_data", GameHelper::LevelsData->ToJsonText());
        PendingServerUpdates::Put("stars", std::to_string(GameHelper::TotalStarsCollected()));
      } else {
        PendingServerUpdates::Drop("levels_data");
        PendingServerUpdates::Drop("stars");
      }
    }
    Report().sync = sameId ? "merged (same id)" : "replaced (different id)";
    log::Infof("LaunchManager:SyncPlayerDataWithServerDataIfNeeded => {}", Report().sync);
  }
  // All three outcomes reach this, so updates kept earlier are resent even when nothing was
  // merged. It follows the drops above, so that values the server already holds are not sent
  // again.
  ServicesManager::Host().ResendPendingUpdates();
  LoadLandingScene();
}

// ---- Landing -------------------------------------------------------------------------------------

std::string LaunchManager::LandingSceneFor(int level, int directPlayTillLevel) {
  // The limit itself still counts as direct play: with a limit of 5, level 5 opens the board and
  // level 6 opens home.
  return std::string(level > directPlayTillLevel ? AppConst::SceneHome : AppConst::SceneGameBoard);
}

void LaunchManager::LoadLandingScene() {
  // This method can be entered several times, as both popups call it again on closing and the
  // checks then run from the top. The flag is set once both popups are past, so the session is
  // counted and the scene loaded a single time.
  if (_landing) return;
  if (GameHelper::CanUpdateApp) {
    WeakRef<LaunchManager> self(this);
    auto resume = [self] {
      if (LaunchManager* m = self.get()) m->LoadLandingScene();
    };
    // Closing the popup enters this method again, so the popup comes back for as long as
    // CanUpdateApp is still set.
    if (Hooks().showAppUpdatePopup) return Hooks().showAppUpdatePopup(resume);
    const bool mandatory = GameHelper::AppConfigData && GameHelper::AppConfigData->mandatory_update;
    log::Warnf("LaunchManager:LoadLandingScene => an update is due and there is no update popup{}",
               mandatory ? "; the update is mandatory, the launch stops" : "");
    if (mandatory) return;
    // Clearing the flag lets an optional update pass and keeps the return from the privacy popup
    // from warning a second time.
    GameHelper::CanUpdateApp = false;
  }
  // The privacy policy is accepted once, before the first game; until then every launch asks.
  if (Hooks().showPrivacyPopup && GameHelper::PrivacyPolicyAccepted() != 1 && !GameHelper::IsPrivacyPolicyAccepted()) {
    Report().privacyAsked = true;
    WeakRef<LaunchManager> self(this);
    return Hooks().showPrivacyPopup([self] {
      if (LaunchManager* m = self.get()) m->LoadLandingScene();
    });
  }
  _landing = true;
  // A stored count at the top of its range (an edited store) stays there instead of wrapping.
  if (GameHelper::SessionCount() < std::numeric_limits<int64_t>::max())
    GameHelper::SetSessionCount(GameHelper::SessionCount() + 1);
  // The count goes out after the merge and the increment: with the same id, a local 7 against the
  // server's 9 merges to 9 and is sent as 10.
  ServerUpdates::Send("session_count", std::to_string(GameHelper::SessionCount()));
  AppDelegate::Host().CallWhenInternetAvailable([] {
    if (Hooks().initAttributionSdk) Hooks().initAttributionSdk();
  });

  // Without an app configuration the limit is 1, so a player above level 1 lands at home.
  const int directPlay = GameHelper::AppConfigData ? GameHelper::AppConfigData->direct_play_till_level : 1;
  std::string scene = LandingSceneFor(GameHelper::Level(), directPlay);
  SceneManager& scenes = Engine::Get().scenes();
  if (!scenes.Has(scene)) {
    const std::string other(scene == AppConst::SceneHome ? AppConst::SceneGameBoard : AppConst::SceneHome);
    log::Warnf("LaunchManager:LoadLandingScene => {} is not in this build{}", scene,
               scenes.Has(other) ? ", landing on " + other : ", staying here");
    // From here on an empty name means that neither scene exists: the report says "none" and land
    // does nothing.
    scene = scenes.Has(other) ? other : std::string();
  }
  Report().landingScene = scene.empty() ? "none" : scene;

  // The scene name is captured by value because land runs after this method has returned.
  auto land = [this, scene] {
    if (scene.empty()) return;
    LoadSceneHavingName(scene);
  };
  Engine& engine = Engine::Get();
  const float duration = engine.RandomRange(0.5f, 3.0f);
  // Without a bar, a plain wait of the same length takes the place of the fill.
  if (!imgProgress) {
    CallAfterWait(land, duration);
    return;
  }
  // The first fill may still be on its way to its target. It is stopped so that the new one runs
  // from wherever the bar stands to full, and the scene loads once that is reached.
  _progressTween.Kill();
  _progressTween = DOFillAmount(imgProgress, 1, duration).OnComplete(land);
  ++Report().progressTweens;
}

}  // namespace qv
