/*
 * Posts enciphered requests to the game server, routes the answers to their callbacks and keeps
 * player-record updates until they are confirmed. A service method fills a record, MakeForm
 * enciphers it, Start registers the callbacks, RequestToServer posts, and OnResponse checks,
 * deciphers and routes the answer. Updates are stored before they are sent, one value per column
 * at a time, and the kept ones are sent again when the network or the server returns. Initialize
 * must have accepted an address first; until then requests fail and updates stay stored.
 */
#include "services/services_manager.h"

#include <algorithm>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/reachability.h"
#include "platform/core/safe_json.h"
#include "services/pending_server_updates.h"
#include "state/deployment_settings.h"
#include "state/game_helper.h"
#include "state/server_updates.h"
#include "state/string_cipher.h"

namespace qv {

using AppDefault::AuthRequest;
using AppDefault::AuthResponse;
using AppDefault::MiscResponseData;
using Json = nlohmann::ordered_json;

// One call to the server, shared by the in-flight map, the HTTP callback and the timer routine.
// Whichever of them ends the call sets done, and the others then leave it alone. A timer of 0
// means there is no routine to stop.
struct ServicesManager::Request {
  uint64_t id = 0;
  std::string service;
  std::string action;
  ErrorCallback error;
  DeliveredHook delivered;
  double timeoutSeconds = 0;
  HttpClient::RequestId http = 0;
  RoutineId timer = 0;
  bool done = false;
};

namespace {

// Headless runs step frames faster than the wall clock; while a transfer is open each frame gives
// the network a moment, so a local answer arrives before the game-clock limits run out.
constexpr int kHeadlessNetWaitMs = 2;

// The pointer looks into j and is valid only while j lives unchanged. A missing key and a value of
// another type both give null.
const std::string* StringField(const Json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// A status that is missing or not an integer counts as 0, so the text "200" does not pass for a
// confirmation.
int32_t StatusCode(const Json& j) {
  const auto it = j.find("status_code");
  return it != j.end() && it->is_number_integer() ? it->get<int32_t>() : 0;
}

}  // namespace

// Creates the manager on first need. The last line relies on AddComponent having made the new
// component the singleton instance.
ServicesManager& ServicesManager::Host() {
  if (ServicesManager* s = Instance()) return *s;
  GameObject* go = GameObject::Create(kObjectName);
  go->AddComponent<ServicesManager>();
  return *Instance();
}

void ServicesManager::AwakeSingleton() {
  _successCallbacks.clear();
  // Starting from the present state keeps the first Update from taking an existing connection for
  // one that has just come back.
  _wasReachable = Reachability::IsReachable();
}

void ServicesManager::OnDestroy() {
  // Answers must not reach a manager that is gone.
  for (auto& [id, req] : _inFlight) {
    // Marked done before the cancel, so a callback that still arrives is ignored. The error
    // callbacks of these requests are not called.
    req->done = true;
    HttpClient::Instance().Cancel(req->http);
  }
  _inFlight.clear();
  _updatesInFlight.clear();
}

// ---- Set-up ----------------------------------------------------------------------------------

void ServicesManager::Initialize(const std::string& serverBaseUrl) {
  _serviceId.clear();
  // A refused address also undoes an earlier accepted one: the base URL is emptied and later
  // requests fail until a good address is given.
  if (!DeploymentSettings::IsSecureOrLoopbackUrl(serverBaseUrl)) {
    log::Errorf("ServicesManager:Initialize => refused server address '{}' (https only; http to a loopback host)",
                serverBaseUrl);
    _serverBaseUrl.clear();
    _initialized = false;
    return;
  }
  _serverBaseUrl = serverBaseUrl;
  // The service name is appended directly to the base, so it must end in a slash: a base ending in
  // "api" becomes one ending in "api/".
  if (!_serverBaseUrl.empty() && _serverBaseUrl.back() != '/') _serverBaseUrl += '/';
  _initialized = true;
  log::Infof("ServicesManager:Initialize => {}", _serverBaseUrl);
}

// An empty result means the cipher failed. The service methods then call their error callback at
// once, before they return, unlike request failures, which come on a later frame.
std::optional<FormFields> ServicesManager::MakeForm(const std::string& json) {
  const CipherResult enc = StringCipher::EncryptString(json);
  if (!enc) {
    log::Errorf("ServicesManager:MakeForm => cannot encipher: {}", CipherErrorText(enc.error()));
    return std::nullopt;
  }
  return FormFields{{std::string(FormField), enc.value()}};
}

// ---- Requests --------------------------------------------------------------------------------

void ServicesManager::CallService(std::string_view service, const FormFields& formData, SuccessAction successCB,
                                  ErrorCallback errorCB) {
  CallService(service, "", formData, std::move(successCB), std::move(errorCB));
}

void ServicesManager::CallService(std::string_view service, std::string_view action, const FormFields& formData,
                                  SuccessAction successCB, ErrorCallback errorCB) {
  Start(service, action, formData, std::move(successCB), std::move(errorCB), 0, nullptr);
}

void ServicesManager::Start(std::string_view service, std::string_view action, const FormFields& formData,
                            SuccessAction successCB, ErrorCallback errorCB, double timeoutSeconds,
                            DeliveredHook delivered) {
  _serviceId = std::string(service);
  // The key is service plus action, and an answer leaves its entry in place. A later call with the
  // same key replaces the callback, while a call without one leaves the earlier entry standing.
  if (successCB) _successCallbacks[std::string(service) + std::string(action)] = std::move(successCB);
  auto req = std::make_shared<Request>();
  req->id = _nextRequest++;
  req->service = std::string(service);
  req->action = std::string(action);
  req->error = std::move(errorCB);
  req->delivered = std::move(delivered);
  req->timeoutSeconds = timeoutSeconds;
  RequestToServer(req, formData);
}

void ServicesManager::RequestToServer(const std::shared_ptr<Request>& req, const FormFields& formData) {
  if (!_initialized) {
    // Reported on a later frame, like any other failure.
    _inFlight[req->id] = req;
    req->timer = CallAfterWait(
        [this, req] {
          // Cleared first because this routine is the one running; otherwise Finish would try to
          // stop it from inside itself.
          req->timer = 0;
          Fail(req, "the game server is not set up");
        },
        0);
    return;
  }
  const std::string url = _serverBaseUrl + req->service;
  // The limit applies twice: to the HTTP client in milliseconds, so 2.5 s becomes 2500, and to the
  // routine below. Without a limit, 0 is passed and no routine is started.
  const long timeoutMs = req->timeoutSeconds > 0 ? static_cast<long>(req->timeoutSeconds * 1000) : 0;
  _inFlight[req->id] = req;
  req->http = HttpClient::Instance().PostForm(url, formData, timeoutMs,
                                              [this, req](const HttpResponse& r) { OnResponse(req, r); });
  if (req->timeoutSeconds > 0) {
    req->timer = CallAfterWait(
        [this, req] {
          req->timer = 0;  // this routine is ending; nothing to stop
          if (req->done) return;
          HttpClient::Instance().Cancel(req->http);
          log::Warnf("ServicesManager:RequestToServer => {} timed out after {} s", req->service, req->timeoutSeconds);
          // Remembered so that the next good answer, from whatever service, sets off a resend of
          // the kept updates.
          _serverTrouble = true;
          Fail(req, "Request timeout");
        },
        req->timeoutSeconds);
  }
}

// Must run before any callback, so that a timer or late answer finds the request settled. Erasing
// the map entry does not free the request, since the calling routine or HTTP callback shares it.
void ServicesManager::Finish(const std::shared_ptr<Request>& req) {
  req->done = true;
  if (req->timer) StopRoutine(req->timer);
  req->timer = 0;
  _inFlight.erase(req->id);
}

void ServicesManager::Fail(const std::shared_ptr<Request>& req, const std::string& message) {
  if (req->done) return;
  Finish(req);
  if (req->error) req->error(message);
}

void ServicesManager::OnResponse(const std::shared_ptr<Request>& req, const HttpResponse& r) {
  if (req->done) return;
  Finish(req);
  if (!r.ok) {
    log::Warnf("ServicesManager:OnResponse:{} => failed {}: {}", req->service, r.Describe(), r.body.substr(0, 512));
    // An HTTP error status shows that the server was reached, so only the other kinds of failure
    // count as trouble.
    if (r.kind != HttpErrorKind::HttpStatus) _serverTrouble = true;
    if (req->error) req->error(r.error.empty() ? std::string("request failed") : r.error);
    return;
  }
  if (r.status != ResponseSuccessful) {
    log::Warnf("ServicesManager:OnResponse:{} => status {}: {}", req->service, r.status, r.body.substr(0, 512));
    if (req->error) req->error(r.body);
    return;
  }
  // Any good answer means the server is back: kept updates follow.
  if (_serverTrouble) {
    // Cleared before the resend is scheduled, so one recovery starts one resend. The wait lets
    // this answer be handled first, including its own confirmation of a column.
    _serverTrouble = false;
    CallAfterWait([this] { ResendPendingUpdates(); }, 0);
  }
  // The request is already finished here, so this reports straight to the error callback; Fail
  // would return without calling it.
  auto fail = [&](const std::string& why) {
    log::Errorf("ServicesManager:OnResponse:{} => {}", req->service, why);
    if (req->error) req->error(why);
  };
  // The largest answer (a player at the last level with every level record) is well under this.
  if (r.body.size() > kMaxAnswerBytes) return fail("the answer is too large");
  const Json envelope = SafeJson::Parse<Json>(r.body, "ServicesManager:OnResponse:envelope");
  const std::string* encrypted = envelope.is_object() ? StringField(envelope, "encrypted_data") : nullptr;
  if (!encrypted || encrypted->empty()) return fail("the answer is not an enciphered envelope");
  const CipherResult plain = StringCipher::DecryptString(*encrypted);
  if (!plain) return fail(std::string("the answer does not decipher: ") + std::string(CipherErrorText(plain.error())));
  const std::string& text = plain.value();
  // The authentication answer holds the player record, so only a placeholder is logged; other
  // answers are cut to 512 bytes.
  log::Debug(fmt::format("ServicesManager:OnResponse:{} => {}", req->service,
              req->service == ServiceAuth ? std::string("<player record>") : text.substr(0, 512)));
  const Json answer = SafeJson::Parse<Json>(text, "ServicesManager:OnResponse:answer");
  if (!answer.is_object()) return fail("the deciphered answer is not a record");
  const std::string* serviceUrl = StringField(answer, "service_url");
  const std::string* action = StringField(answer, "action");
  const std::string su = serviceUrl ? *serviceUrl : std::string();
  const std::string ac = action ? *action : std::string();
  // An answer that names another service is refused before the hook or a callback can act on it.
  if (su != req->service) return fail("the answer names service_url '" + su + "'");
  // The hook runs before routing because it belongs to this very request, whereas the callback
  // found by key may come from a later call or be absent.
  if (req->delivered) req->delivered(text);
  auto it = _successCallbacks.find(su + ac);
  // The exact key is tried first and the service alone second: for service "a" and action "b" that
  // is "ab", then "a". A callback registered without an action therefore still gets an answer that
  // names one.
  if (it == _successCallbacks.end()) it = _successCallbacks.find(su);
  if (it == _successCallbacks.end() || !it->second) {
    log::Infof("ServicesManager:OnResponse => no action for '{}{}', dropped", su, ac);
    if (req->error) req->error("no action for " + su + ac);
    return;
  }
  // A callback returns no value when it accepts the answer; a returned reason goes to the
  // request's error callback.
  if (std::optional<std::string> why = it->second(text)) fail(*why);
}

void ServicesManager::Update(float) {
  const bool reachable = Reachability::IsReachable();
  // Only the change from unreachable to reachable starts a resend, not every frame with a
  // connection.
  if (reachable && !_wasReachable) {
    log::Info("ServicesManager:Update => network back, sending kept updates");
    ResendPendingUpdates();
  }
  _wasReachable = reachable;
  // A transfer takes several steps (connect, send, answer); a second step per frame halves the
  // frames a request needs.
  HttpClient& http = HttpClient::Instance();
  if (http.pendingCount() == 0) return;
  if (Engine::Get().config().headless) http.WaitForActivity(kHeadlessNetWaitMs);
  http.Poll();
}

// ---- Services --------------------------------------------------------------------------------

void ServicesManager::AuthenticatePlayer(AuthCallback success, ErrorCallback error) {
  ServicesManager& s = Host();
  AuthRequest q;
  q.player_id = GameHelper::PlayerId();
  q.level = GameHelper::Level();
  q.coins = std::to_string(GameHelper::TotalCoins());
  q.stars = GameHelper::TotalStarsCollected();
  // Without level data an empty record is serialized, so the field still holds valid text.
  q.levels_data = GameHelper::LevelsData ? GameHelper::LevelsData->ToJsonText() : AppDefault::Levels{}.ToJsonText();
  q.logged_as = GameHelper::SignedAs();
  q.undo_count = GameHelper::GetHelpCount(HelpType::Undo);
  q.hint_count = GameHelper::GetHelpCount(HelpType::Hint);
  q.shuffle_count = GameHelper::GetHelpCount(HelpType::Shuffle);
  q.session_count = GameHelper::IsAppFreshInstalled() ? 1 : GameHelper::SessionCount();
  q.platform = GameHelper::MyDeviceType;
  q.device_ram = GameHelper::SystemTotalRamInMB;
  q.is_notification_allowed = 0;
  q.is_production = GameHelper::IsProductionBuild ? 1 : 2;
  q.media_source = GameHelper::AttributionMediaSource();
  q.is_fresh_app_install = GameHelper::IsAppFreshInstalled();
  q.is_remove_ads_purchased = GameHelper::IsRemoveAdsPurchased();
  q.is_privacy_policy_accepted = GameHelper::PrivacyPolicyAccepted() == 1;
  // The flag is inverted: once the level 1 tutorial may no longer be shown, the level counts as
  // loaded.
  q.is_level_1_loaded = !GameHelper::CanShowLevelTutorial(1);
  if (GameHelper::AwsConfigData) {
    q.app_id = GameHelper::AwsConfigData->AppId;
    q.app_name = GameHelper::AwsConfigData->AppName;
  }
  q.app_version = fmt::format("{}", GameHelper::AppCurrentInstallVersion());
  q.device_id = GameHelper::PlayerDeviceId();
  q.device_name = GameHelper::MyDeviceName;
  q.device_model = GameHelper::MyDeviceModel;
  q.device_version = GameHelper::MyDeviceVersion;
  q.device_token = GameHelper::RemoteNotifDeviceToken();

  std::optional<FormFields> form = MakeForm(q.ToJsonText());
  if (!form) {
    if (error) error("cannot encipher the request");
    return;
  }
  SuccessAction onText = [success](const std::string& text) -> std::optional<std::string> {
    const Json j = SafeJson::Parse<Json>(text, "ServicesManager:answer");
    const auto pd = j.find("player_data");
    if (pd == j.end() || !pd->is_object()) return std::string("the answer has no player record");
    const std::string* id = StringField(*pd, "player_id");
    // An id of nothing but spaces, tabs or line breaks is refused like a missing one, so the
    // success callback never gets a record that names no player.
    if (!id || id->find_first_not_of(" \t\r\n") == std::string::npos)
      return std::string("the player record has no player id");
    AuthAnswer a;
    a.response.FromJson(j);
    a.player_data = *pd;
    log::Infof("ServicesManager:AuthenticatePlayer => player_id {}", *id);
    if (success) success(a);
    return std::nullopt;
  };
  s.Start(ServiceAuth, "", *form, std::move(onText), std::move(error), kAuthTimeoutSeconds, nullptr);
}

void ServicesManager::UpdatePlayerData(const std::string& cName, const std::string& cVal, const std::string& action,
                                       const std::string& jsonStr, MiscCallback success, ErrorCallback error) {
  // This path does not store the value first, so a failed update is only reported to the caller
  // and is not sent again.
  Host().StartUpdate(cName, cVal, action, jsonStr, std::move(success), std::move(error), nullptr);
}

void ServicesManager::StartUpdate(const std::string& cName, const std::string& cVal, const std::string& action,
                                  const std::string& jsonStr, MiscCallback success, ErrorCallback error,
                                  DeliveredHook confirmed) {
  ServicesManager& s = *this;
  AppDefault::UpdatePlayerRequest q;
  q.player_id = GameHelper::PlayerId();
  q.column_name = cName;
  q.column_value = cVal;
  q.json_data = jsonStr;
  q.action = action;
  std::optional<FormFields> form = MakeForm(q.ToJsonText());
  if (!form) {
    if (error) error("cannot encipher the request");
    return;
  }
  SuccessAction onText;
  // Without a success callback onText stays empty, so Start registers nothing under this key.
  if (success)
    onText = [success](const std::string& text) -> std::optional<std::string> {
      MiscResponseData d;
      d.FromJsonText(text);
      success(d);
      return std::nullopt;
    };
  // The device-token flag belongs to this request, whoever holds the routing entry.
  DeliveredHook delivered = [cName, confirmed](const std::string& text) {
    // A good HTTP status is not enough: the status_code inside the deciphered answer must also be
    // 200 before the value counts as stored.
    if (StatusCode(SafeJson::Parse<Json>(text, "ServicesManager:answer")) != 200) return;
    if (cName.find("device_token") != std::string::npos) GameHelper::PushNotificationTokenUpdatedOnServerThisSession = true;
    if (confirmed) confirmed(text);
  };
  s.Start(ServiceUpdatePlayerData, action, *form, std::move(onText), std::move(error), 0, std::move(delivered));
}

void ServicesManager::RevokeAccount(MiscCallback success, ErrorCallback error) {
  ServicesManager& s = Host();
  AppDefault::RevokeAccountRequest q;
  q.player_id = GameHelper::PlayerId();
  q.level = GameHelper::Level();
  q.coins = std::to_string(GameHelper::TotalCoins());
  q.undo_count = GameHelper::GetHelpCount(HelpType::Undo);
  q.hint_count = GameHelper::GetHelpCount(HelpType::Hint);
  q.shuffle_count = GameHelper::GetHelpCount(HelpType::Shuffle);
  q.levels_data = GameHelper::LevelsData ? GameHelper::LevelsData->ToJsonText() : AppDefault::Levels{}.ToJsonText();
  q.stars = GameHelper::TotalStarsCollected();
  std::optional<FormFields> form = MakeForm(q.ToJsonText());
  if (!form) {
    if (error) error("cannot encipher the request");
    return;
  }
  SuccessAction onText = [success](const std::string& text) -> std::optional<std::string> {
    MiscResponseData d;
    d.FromJsonText(text);
    // Any other status is turned into an error text, so the caller cannot take an unconfirmed
    // removal for a completed one.
    if (d.status_code != 200)
      return "the server did not confirm the removal (status_code " + std::to_string(d.status_code) + ")";
    if (success) success(d);
    return std::nullopt;
  };
  s.Start(ServiceRevokeAccount, "", *form, std::move(onText), std::move(error), kRevokeTimeoutSeconds, nullptr);
}

// ---- Kept updates ----------------------------------------------------------------------------

void ServicesManager::InstallServerUpdateSender() {
  ServerUpdates::SetSender([](const ServerUpdate& u) { SendServerUpdate(u); });
}

void ServicesManager::SendServerUpdate(const ServerUpdate& u) {
  // Stored before any check, so the value is kept even when no manager exists or another value of
  // the column is travelling.
  const uint64_t seq = PendingServerUpdates::Put(u.column_name, u.column_value);
  ServicesManager* s = Instance();
  if (!s || !s->_initialized) return;  // kept; sent after authentication
  if (s->_updatesInFlight.count(u.column_name)) return;  // follows the value on its way
  s->SendKeptUpdate(u.column_name, u.column_value, seq, nullptr);
}

// Sends one stored value and settles it on the answer. Suppose value 7 of a column is travelling
// when value 8 is stored: the answer to 7 clears the mark, Confirm leaves the newer value pending,
// and the next routine finds 8 and sends it.
void ServicesManager::SendKeptUpdate(const std::string& column, const std::string& value, uint64_t sequence,
                                     std::function<void(bool confirmed)> done) {
  _updatesInFlight[column] = sequence;
  // One value of a column travels at a time, so an older one never lands after a newer one; a
  // value that came meanwhile follows when this one is answered.
  auto settle = [this, column, sequence] {
    // The sequence is compared so that settling an old value cannot clear the mark of a newer one
    // already on its way.
    if (auto it = _updatesInFlight.find(column); it != _updatesInFlight.end() && it->second == sequence)
      _updatesInFlight.erase(it);
    // The wait lets Confirm, which is called after settle, drop the column first. After a failure
    // the stored sequence is unchanged, so the same value is not retried here but waits for a
    // resend.
    CallAfterWait(
        [this, column, sequence] {
          const std::optional<PendingServerUpdates::Entry> e = PendingServerUpdates::Find(column);
          if (e && e->sequence != sequence && e->sequence != 0 && !_updatesInFlight.count(column))
            SendKeptUpdate(column, e->column_value, e->sequence, nullptr);
        },
        0);
  };
  // Shared by both callbacks below, because the hook can confirm the value and OnResponse can
  // still report an error afterwards for want of a success action.
  auto confirmed = std::make_shared<bool>(false);
  StartUpdate(
      column, value, std::string(ActionSingleReplace), "", nullptr,
      [column, settle, confirmed, done](const std::string& why) {
        if (*confirmed) return;  // only "no success action": the server has it
        settle();
        log::Warnf("ServicesManager:UpdatePlayerData => {} kept for later: {}", column, why.substr(0, 200));
        if (done) done(false);
      },
      [column, sequence, settle, confirmed, done](const std::string&) {
        *confirmed = true;
        settle();
        PendingServerUpdates::Confirm(column, sequence);
        if (done) done(true);
      });
}

void ServicesManager::ResendPendingUpdates() {
  if (!_initialized) return;
  // Only names are queued, so each column's latest value is read when its turn comes. A column
  // already waiting keeps its place.
  for (const PendingServerUpdates::Entry& e : PendingServerUpdates::All())
    if (std::find(_resendQueue.begin(), _resendQueue.end(), e.column_name) == _resendQueue.end())
      _resendQueue.push_back(e.column_name);
  if (!_draining) DrainResendQueue();
}

void ServicesManager::DrainResendQueue() {
  // One at a time, so the server receives them in their order.
  while (!_resendQueue.empty()) {
    const std::string column = _resendQueue.front();
    _resendQueue.pop_front();
    const std::optional<PendingServerUpdates::Entry> e = PendingServerUpdates::Find(column);
    if (!e) continue;  // confirmed meanwhile
    // A column on its way is followed by its latest value when answered.
    if (_updatesInFlight.count(column)) continue;
    // A value read from the store has sequence 0 in this run. Putting it again gives it a real
    // number, which Confirm and the in-flight mark need to tell it from a newer value.
    const uint64_t seq = e->sequence != 0 ? e->sequence : PendingServerUpdates::Put(column, e->column_value);
    // Set before sending, because a cipher failure calls the callback below before SendKeptUpdate
    // returns.
    _draining = true;
    SendKeptUpdate(column, e->column_value, seq, [this](bool confirmed) {
      _draining = false;
      if (confirmed) DrainResendQueue();
      else _resendQueue.clear();  // tried again when the server or the network is back
    });
    // The loop ends after one send; the callback carries on with the rest once the server has
    // confirmed it.
    return;
  }
  _draining = false;
}

// Also works without a manager: it then reports false, an empty address and 0 requests, while the
// pending list still comes from its own store.
nlohmann::ordered_json ServicesManager::Dump() {
  Json out;
  ServicesManager* s = Instance();
  out["initialized"] = s && s->_initialized;
  out["serverBaseUrl"] = s ? s->_serverBaseUrl : std::string();
  out["inFlight"] = s ? s->_inFlight.size() : 0;
  out["pendingUpdates"] = PendingServerUpdates::Dump();
  return out;
}

}  // namespace qv
