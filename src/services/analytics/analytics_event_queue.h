// The desktop's analytics and attribution adapter: events go to our own game server's
// "analytics/events" route through a bounded queue kept in the data folder, so events made
// offline go out later, in order, each once (the server ignores a sequence number it has seen).
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace qv {

struct QueuedEvent {
  uint64_t seq = 0;
  std::string service;  // "analytics" or "attribution"
  std::string name;
  std::string param;
  std::string value;
  int64_t time = 0;  // seconds since 1970 on the game's wall clock
};

class AnalyticsEventQueue {
 public:
  static constexpr size_t kCapacity = 1000;
  static constexpr size_t kBatch = 100;
  static constexpr double kRetryFirstSeconds = 5;
  static constexpr double kRetryMaxSeconds = 300;
  static constexpr double kTimeoutSeconds = 15;
  static constexpr const char* kFileName = "analytics_queue.json";
  static constexpr const char* kRoute = "analytics/events";

  // The queue of the data folder in use (read from its file on first use and after a folder change).
  static AnalyticsEventQueue& Get();
  ~AnalyticsEventQueue();

  // Adds one event; a full queue drops its oldest first (counted and logged).
  void Enqueue(const std::string& service, const std::string& name, const std::string& param,
               const std::string& value);
  // Called every frame: starts one batch when none is on its way, the network is reachable, the
  // server address is known and the retry wait (game clock) is over. Never waits itself.
  void Pump(double gameTime);

  size_t size() const { return events_.size(); }
  uint64_t dropped() const { return dropped_; }
  uint64_t sentCount() const { return sentCount_; }
  bool inFlight() const { return inFlight_; }
  const std::deque<QueuedEvent>& events() const { return events_; }
  nlohmann::ordered_json Dump() const;
  // Forgets the loaded state (tests start over on a new data folder).
  static void ResetForTests();

 private:
  void Load(const std::filesystem::path& dir);
  void Save();
  void OnAnswer(uint64_t lastSeq, size_t count, bool ok, const std::string& why, double gameTime);

  std::filesystem::path dir_;
  std::deque<QueuedEvent> events_;
  std::deque<QueuedEvent> recentSent_;  // the last few, for the dump
  uint64_t nextSeq_ = 1;
  uint64_t dropped_ = 0;
  uint64_t sentCount_ = 0;
  bool inFlight_ = false;
  bool loaded_ = false;
  double retryAt_ = 0;
  double retryWait_ = kRetryFirstSeconds;
  double lastGameTime_ = 0;
  std::string lastError_;
  bool saveFailedLogged_ = false;
  bool dirty_ = false;
  size_t batchLimit_ = kBatch;
};

}  // namespace qv
