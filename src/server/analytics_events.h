// The game's analytics and attribution events on qvserver: the POST route "analytics/events" that
// stores them (each event once, by player and sequence number) and `qvserver admin stats`, which
// counts level milestones and ad watches per day.
//
// Events live in their own SQLite file beside the player database, so the players' group commit
// never waits on analytics writes.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
class Server;
}
namespace CLI {
class App;
}
struct sqlite3;

namespace qv::server {

struct AnalyticsEvent {
  uint64_t seq = 0;        // the game's own number for the event, rising
  std::string service;     // "analytics" or "attribution"
  std::string name;        // "level_achieved_5", "af_watch_rewarded_ads", ...
  std::string param;       // parameter name
  std::string value;       // parameter value as text
  int64_t time = 0;        // seconds since 1970 when the game made it
};

struct AnalyticsDayCount {
  std::string day;  // YYYY-MM-DD (UTC)
  std::string name;
  int64_t analytics = 0;
  int64_t attribution = 0;
};

class AnalyticsEventStore {
 public:
  static constexpr std::string_view Route = "analytics/events";
  static constexpr size_t kMaxEventsPerRequest = 500;
  static constexpr size_t kMaxTextBytes = 1024;

  // Opens (and creates) the file; throws std::runtime_error when it cannot.
  explicit AnalyticsEventStore(const std::string& file);
  ~AnalyticsEventStore();

  // Stores the events not stored before; returns how many were new.
  size_t Add(const std::string& playerId, const std::vector<AnalyticsEvent>& events, int64_t nowUnix);
  // Milestones and ad watches, per UTC day and event name, oldest day first.
  std::vector<AnalyticsDayCount> Stats();
  int64_t Count();

  // The events file that belongs to a player database: "sqlite:FILE" gives FILE + ".events";
  // QV_SERVER_EVENTS_DB overrides; any other database gives "qvserver-events.db".
  static std::string FileFor(const std::string& db);

  // ---- The server's one instance ------------------------------------------------------------------
  // Opens the instance the route uses; false (with a log line) when the file cannot be used, and
  // the route then answers 503.
  static bool OpenFor(const std::string& db);
  // Registers the POST route (before the catch-all of the game services).
  static void InstallRoute(httplib::Server& server, size_t maxBodyBytes);
  // The answer for one request body (the URL-encoded form); status and JSON text.
  static std::pair<int, std::string> Handle(std::string_view body);

  // `admin stats`: adds the sub-command; RunStats prints the table (exit code).
  static CLI::App* AddStatsCommand(CLI::App& admin);
  static int RunStats(const std::string& db);

 private:
  sqlite3* db_ = nullptr;
  std::mutex mu_;
};

}  // namespace qv::server
