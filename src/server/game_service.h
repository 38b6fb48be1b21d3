// The three services of the game server: "player/auth", "player/update" and
// "player/account/revoke". Takes the deciphered-to-be form field, answers with the enciphered
// record (HTTP 200) or a plain JSON error with its status. Keeps nothing between requests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "server/player_store.h"
#include "server/server_config_files.h"

namespace qv::server {

struct ServiceAnswer {
  int status = 200;
  std::string body;     // the JSON envelope
  std::string problem;  // for the log line of an error: what was wrong, never the request's contents
};

class GameService {
 public:
  static constexpr std::string_view ServiceAuth = "player/auth";
  static constexpr std::string_view ServiceUpdatePlayerData = "player/update";
  static constexpr std::string_view ServiceRevokeAccount = "player/account/revoke";
  static constexpr std::string_view ActionSingleReplace = "SingleReplace";
  static constexpr std::string_view ActionMultipleReplace = "MultiReplace";

  // `key` 32 bytes and `iv` 16 bytes, as the game's.
  GameService(PlayerStore& store, ServerConfigFiles& configs, std::string key, std::string iv);

  // One request: `service` one of the three paths, `encryptedData` the form field's value.
  ServiceAnswer Handle(std::string_view service, std::string_view encryptedData);

  // A plain JSON error envelope (also for the transport's own errors).
  static ServiceAnswer Error(int status, std::string_view service, std::string message,
                             std::string_view action = {});

  // The clock (seconds since 1970); tests move it.
  void SetClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }

 private:
  ServiceAnswer Auth(const std::string& plain);
  ServiceAnswer Update(const std::string& plain);
  ServiceAnswer Revoke(const std::string& plain);
  ServiceAnswer Enciphered(std::string_view service, const std::string& json);
  int64_t Now() const { return clock_(); }

  PlayerStore& store_;
  ServerConfigFiles& configs_;
  std::string key_;
  std::string iv_;
  std::function<int64_t()> clock_;
};

// The server's player record in the answer form (PlayerData), with the bonus owed if any.
nlohmann::ordered_json PlayerDataJson(const StoredPlayer& p, const std::optional<AppDefault::RewardsData>& arrear,
                                      int64_t nowUnix);

}  // namespace qv::server
