// Server updates: kept in a bounded log and handed to the game-server client when one is set.
#include "state/server_updates.h"

#include <deque>
#include <utility>

#include "platform/core/log.h"

namespace qv {
namespace {
// The sender and the log live in one function-local static, built on the first S() call, so
// start-up order among other statics does not matter.
struct Slot {
  ServerUpdates::Sender sender;
  std::deque<ServerUpdate> log;
};
Slot& S() {
  static Slot s;
  return s;
}
}  // namespace

void ServerUpdates::Send(std::string column, std::string value) {
  ServerUpdate u{std::move(column), std::move(value), std::string(ActionSingleReplace), std::string()};
  Slot& s = S();
  // Logged before the sender runs, so a sender that reads Recorded() already finds this update.
  // The log takes a copy because u is still needed below.
  s.log.push_back(u);
  while (s.log.size() > kLogCapacity) s.log.pop_front();
  if (s.sender) {
    s.sender(u);
  } else {
    log::Debug(fmt::format("ServerUpdates:Send => no game-server client yet, kept {}={}", u.column_name,
                           u.column_name == "levels_data" ? std::string("<levels>") : u.column_value));
  }
}

void ServerUpdates::SetSender(Sender sender) { S().sender = std::move(sender); }
bool ServerUpdates::HasSender() { return static_cast<bool>(S().sender); }

// Returns a copy, so later sends do not alter the caller's list.
std::vector<ServerUpdate> ServerUpdates::Recorded() { return {S().log.begin(), S().log.end()}; }
void ServerUpdates::ClearRecorded() { S().log.clear(); }

}  // namespace qv
