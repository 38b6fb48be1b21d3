// The game's client of its own game server: authentication, one-column updates and account
// revocation, each an enciphered record POSTed as the form field "encrypted_data".
//
// Updates the state store emits go through here; each is kept in the store until the server
// confirms it, and sent again when the network returns and after the next authentication.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "frame/app_manager.h"
#include "platform/core/persistent_singleton.h"
#include "platform/net/http_client.h"
#include "state/app_default.h"

namespace qv {

struct ServerUpdate;

// An authentication answer: the record and the server's player record exactly as it came, so a
// field of the wrong type or range can keep its local value when merged.
struct AuthAnswer {
  AppDefault::AuthResponse response;
  nlohmann::ordered_json player_data;
};

class ServicesManager : public PersistentSingleton<ServicesManager, AppManager> {
 public:
  static constexpr const char* kObjectName = "ServicesManager";

  // Protocol
  static constexpr long ResponseSuccessful = 200;
  static constexpr std::string_view ServiceAuth = "player/auth";
  static constexpr std::string_view ServiceUpdatePlayerData = "player/update";
  static constexpr std::string_view ServiceRevokeAccount = "player/account/revoke";
  static constexpr std::string_view ActionSingleReplace = "SingleReplace";
  static constexpr std::string_view ActionMultipleReplace = "MultiReplace";
  static constexpr std::string_view FormField = "encrypted_data";
  // Game-clock limits: authentication as the launch needs it; revocation so a hanging server never
  // leaves the loader up. Updates have none (the transport's stall limit still ends a dead one).
  static constexpr double kAuthTimeoutSeconds = 5;
  static constexpr double kRevokeTimeoutSeconds = 10;
  static constexpr size_t kMaxAnswerBytes = 8u << 20;

  using ErrorCallback = std::function<void(const std::string& message)>;
  using MiscCallback = std::function<void(const AppDefault::MiscResponseData&)>;
  using AuthCallback = std::function<void(const AuthAnswer&)>;
  // A registered success action gets the deciphered answer; it returns a reason when the answer
  // cannot be used, and the request's error action then receives that reason.
  using SuccessAction = std::function<std::optional<std::string>(const std::string& text)>;

  // The live instance, made on a persistent object of its own when there is none yet.
  static ServicesManager& Host();

  // ---- The three services (callbacks may be empty) ---------------------------------------------
  static void AuthenticatePlayer(AuthCallback success, ErrorCallback error);
  static void UpdatePlayerData(const std::string& cName, const std::string& cVal, const std::string& action,
                               const std::string& jsonStr, MiscCallback success, ErrorCallback error);
  // Succeeds only when the server confirms the removal (status_code 200); anything else, the
  // time-out included, reaches the error action.
  static void RevokeAccount(MiscCallback success, ErrorCallback error);

  // ---- Updates the state store emits ----------------------------------------------------------
  // Fills the state store's server-update slot; every update from then on is kept until confirmed.
  static void InstallServerUpdateSender();
  static void SendServerUpdate(const ServerUpdate& update);
  // Sends every kept update not already on its way, oldest column first.
  void ResendPendingUpdates();

  // ---- Set-up and requests --------------------------------------------------------------------
  // The base URL ends with "/"; an address that is not https (plain http only to a loopback host)
  // is refused, and requests then fail at once.
  void Initialize(const std::string& serverBaseUrl);
  bool isInitialized() const { return _initialized; }
  const std::string& serverBaseUrl() const { return _serverBaseUrl; }
  void CallService(std::string_view service, const FormFields& formData, SuccessAction successCB,
                   ErrorCallback errorCB);
  void CallService(std::string_view service, std::string_view action, const FormFields& formData,
                   SuccessAction successCB, ErrorCallback errorCB);

  // The record as JSON, enciphered, in the one-field form.
  static std::optional<FormFields> MakeForm(const std::string& json);
  static nlohmann::ordered_json Dump();

  void Update(float dt) override;
  void OnDestroy() override;

 protected:
  void AwakeSingleton() override;

 private:
  struct Request;
  // Per-request hook that sees a deciphered, well-routed answer before the success action.
  using DeliveredHook = std::function<void(const std::string& text)>;
  void Start(std::string_view service, std::string_view action, const FormFields& formData,
             SuccessAction successCB, ErrorCallback errorCB, double timeoutSeconds, DeliveredHook delivered);
  void RequestToServer(const std::shared_ptr<Request>& req, const FormFields& formData);
  void OnResponse(const std::shared_ptr<Request>& req, const HttpResponse& response);
  void Finish(const std::shared_ptr<Request>& req);
  void Fail(const std::shared_ptr<Request>& req, const std::string& message);
  void SendKeptUpdate(const std::string& column, const std::string& value, uint64_t sequence,
                      std::function<void(bool confirmed)> done);
  void DrainResendQueue();
  // An update whose `confirmed` hook runs when the server answers it with status_code 200.
  void StartUpdate(const std::string& cName, const std::string& cVal, const std::string& action,
                   const std::string& jsonStr, MiscCallback success, ErrorCallback error, DeliveredHook confirmed);

  std::string _serverBaseUrl;
  std::string _serviceId;
  bool _initialized = false;
  std::map<std::string, SuccessAction> _successCallbacks;
  std::map<uint64_t, std::shared_ptr<Request>> _inFlight;
  std::map<std::string, uint64_t> _updatesInFlight;  // column → sequence on its way
  std::deque<std::string> _resendQueue;               // kept columns still to send again, in order
  bool _draining = false;
  uint64_t _nextRequest = 1;
  bool _wasReachable = true;
  bool _serverTrouble = false;  // a request failed in transport since the last good answer
};

}  // namespace qv
