// The one-column player updates the state store sends to the game server, fire-and-forget.
//
// The game-server client lives in a higher layer and fills the sender at start-up. Every update is
// also kept in a short in-memory log (tests and the automation dump read it), sender or not.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct ServerUpdate {
  std::string column_name;
  std::string column_value;
  std::string action;     // always "SingleReplace" in this game
  std::string json_data;  // always empty in this game
};

class ServerUpdates {
 public:
  static constexpr std::string_view ActionSingleReplace = "SingleReplace";
  static constexpr size_t kLogCapacity = 256;

  using Sender = std::function<void(const ServerUpdate& update)>;

  // Sends one column with action "SingleReplace" and empty extra JSON; nobody waits for the answer.
  static void Send(std::string column, std::string value);

  // The game-server client's entry; an empty function clears it.
  static void SetSender(Sender sender);
  static bool HasSender();

  // The most recent updates, oldest first (at most kLogCapacity).
  static std::vector<ServerUpdate> Recorded();
  static void ClearRecorded();
};

}  // namespace qv
