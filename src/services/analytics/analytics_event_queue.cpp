/*
 * Holds analytics events in a numbered queue that is mirrored to a JSON file, and sends them to
 * the game server in enciphered batches. Enqueue only changes memory; Pump, given the current game
 * time, writes pending changes and then posts a batch from the front when nothing is in flight and
 * the retry time has passed. The HTTP callback leads to OnAnswer, which either removes the batch
 * up to its last sequence number or keeps it and lengthens the wait. Get ties the single instance
 * to the current data folder, reloading when that folder changes.
 */
#include "services/analytics/analytics_event_queue.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/core/app_paths.h"
#include "platform/core/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/time/game_clock.h"
#include "platform/time/wall_clock.h"
#include "platform/core/file_write.h"
#include "platform/core/log.h"
#include "platform/core/safe_json.h"
#include "platform/core/move_aside.h"
#include "platform/core/reachability.h"
#include "platform/net/http_client.h"
#include "platform/time/wall_clock.h"
#include "services/services_manager.h"
#include "state/game_helper.h"
#include "state/string_cipher.h"

namespace qv {
namespace {

using Json = nlohmann::ordered_json;
constexpr size_t kRecentSent = 20;

std::unique_ptr<AnalyticsEventQueue>& Slot() {
  static std::unique_ptr<AnalyticsEventQueue> q;
  return q;
}

Json ToJson(const QueuedEvent& e) {
  return {{"seq", e.seq}, {"service", e.service}, {"name", e.name}, {"param", e.param}, {"value", e.value},
          {"time", e.time}};
}

// Uses the engine's wall clock when there is an engine, and the system clock otherwise, so events
// can be stamped without one.
int64_t NowUnix() {
  Engine* e = Engine::Current();
  return e ? e->wallClock().NowUnixSeconds() : static_cast<int64_t>(std::time(nullptr));
}

}  // namespace

// Loads on first use and again whenever the data folder differs from the loaded one, so a
// reference kept across a folder change may dangle or show other contents.
AnalyticsEventQueue& AnalyticsEventQueue::Get() {
  auto& q = Slot();
  if (!q) q = std::make_unique<AnalyticsEventQueue>();
  const std::filesystem::path dir = AppPaths::DataDir();
  if (!q->loaded_ || q->dir_ != dir) {
    // A new object makes the pointer check in the pending callback fail, so a late answer cannot
    // remove events loaded from the new folder.
    if (q->inFlight_) q = std::make_unique<AnalyticsEventQueue>();  // its answer belongs to the old folder
    q->Load(dir);
  }
  return *q;
}

void AnalyticsEventQueue::ResetForTests() { Slot().reset(); }

AnalyticsEventQueue::~AnalyticsEventQueue() {
  // Events queued since the last Pump would otherwise be lost; without a Load there is no folder
  // to write to.
  if (dirty_ && loaded_) Save();
}

// Replaces the events and counters in memory with the file's. A missing file gives an empty queue
// numbered from 1; one bad entry rejects the whole file.
void AnalyticsEventQueue::Load(const std::filesystem::path& dir) {
  dir_ = dir;
  loaded_ = true;
  events_.clear();
  recentSent_.clear();
  nextSeq_ = 1;
  dropped_ = 0;
  const std::filesystem::path file = dir_ / kFileName;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const Json j = SafeJson::Parse<Json>(text.str(), kFileName);
  bool good = j.is_object() && j.contains("events") && j["events"].is_array();
  if (good) {
    try {
      nextSeq_ = std::max<uint64_t>(1, j.value("next_seq", uint64_t{1}));
      dropped_ = j.value("dropped", uint64_t{0});
      for (const Json& e : j["events"]) {
        QueuedEvent q;
        q.seq = e.at("seq").get<uint64_t>();
        q.service = e.at("service").get<std::string>();
        q.name = e.at("name").get<std::string>();
        q.param = e.value("param", std::string());
        q.value = e.value("value", std::string());
        q.time = e.value("time", int64_t{0});
        if (q.seq == 0 || q.name.empty()) continue;
        // Keeps new numbers above every loaded one even if the stored counter lags: with next_seq
        // 5 and an event numbered 7, the next event gets 8.
        nextSeq_ = std::max(nextSeq_, q.seq + 1);
        events_.push_back(std::move(q));
        // An overlong file keeps its newest entries; those trimmed here are not added to dropped_.
        if (events_.size() > kCapacity) events_.pop_front();
      }
    } catch (const std::exception&) {
      good = false;
    }
  }
  if (!good) {
    events_.clear();
    std::error_code mv;
    // Moved away first, because the next Save writes to this same path and would replace the
    // contents.
    const auto aside = MoveFileAside(file, mv);
    log::Errorf("AnalyticsEventQueue:Load => {} is not a readable queue; kept aside as {}, starting empty",
                file.string(), aside ? aside->string() : "(could not move: " + mv.message() + ")");
    return;
  }
  if (!events_.empty()) log::Infof("AnalyticsEventQueue:Load => {} events still to send", events_.size());
}

void AnalyticsEventQueue::Save() {
  // Cleared before the write, so a failed write is not repeated each frame; the next Enqueue or
  // answer brings another attempt.
  dirty_ = false;
  Json list = Json::array();
  for (const auto& e : events_) list.push_back(ToJson(e));
  const Json j{{"next_seq", nextSeq_}, {"dropped", dropped_}, {"events", std::move(list)}};
  std::string why;
  if (!WriteFileWhole(dir_ / kFileName, j.dump(), &why)) {
    // The events stay in memory and go out this run; only a restart before then loses them.
    if (!saveFailedLogged_) log::Errorf("AnalyticsEventQueue:Save => {}; events kept in memory", why);
    // Limits the log to the first of a run of failures; a successful write arms it again.
    saveFailedLogged_ = true;
  } else {
    saveFailedLogged_ = false;
  }
}

void AnalyticsEventQueue::Enqueue(const std::string& service, const std::string& name, const std::string& param,
                                  const std::string& value) {
  if (events_.size() >= kCapacity) {
    events_.pop_front();
    ++dropped_;
    log::Warnf("AnalyticsEventQueue:Enqueue => the queue is full ({}); dropped the oldest event ({} dropped so far)",
               kCapacity, dropped_);
  }
  QueuedEvent e;
  e.seq = nextSeq_++;
  e.service = service;
  e.name = name;
  e.param = param;
  e.value = value;
  e.time = NowUnix();
  events_.push_back(std::move(e));
  // Written at the end of the frame: a burst of events costs one write.
  dirty_ = true;
  // A new event is worth a try soon, even after a long wait.
  retryAt_ = std::min(retryAt_, lastGameTime_ + 0.5);
}

// Saving comes before the network checks, so events reach the disk even while offline or waiting
// to retry.
void AnalyticsEventQueue::Pump(double gameTime) {
  lastGameTime_ = gameTime;
  if (dirty_) Save();
  if (inFlight_ || events_.empty() || gameTime < retryAt_ || !Reachability::IsReachable()) return;
  ServicesManager* sm = ServicesManager::Instance();
  if (!sm || !sm->isInitialized() || sm->serverBaseUrl().empty()) return;

  const size_t count = std::min(batchLimit_, events_.size());
  Json list = Json::array();
  for (size_t i = 0; i < count; ++i) list.push_back(ToJson(events_[i]));
  // The batch is identified by its last number, not its length, because Enqueue may evict events
  // from the front while the request is out.
  const uint64_t lastSeq = events_[count - 1].seq;
  const Json body{{"player_id", GameHelper::PlayerId()}, {"events", std::move(list)}};
  // The replace handler substitutes invalid UTF-8; the default one would throw here.
  const CipherResult enc = StringCipher::EncryptString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
  if (!enc) {
    OnAnswer(lastSeq, count, false, "the events could not be enciphered", gameTime);
    return;
  }
  inFlight_ = true;
  // The callback compares this pointer with the current instance before dereferencing it, since
  // the queue may be destroyed before the answer arrives.
  AnalyticsEventQueue* self = this;
  const std::filesystem::path dir = dir_;
  HttpClient::Instance().PostForm(
      sm->serverBaseUrl() + kRoute, {{"encrypted_data", enc.value()}}, static_cast<long>(kTimeoutSeconds * 1000),
      [self, dir, lastSeq, count](const HttpResponse& r) {
        // The queue may have been replaced meanwhile (another data folder).
        if (Slot().get() != self || self->dir_ != dir) return;
        const Json a = SafeJson::Parse<Json>(r.body, "AnalyticsEventQueue:answer");
        const bool ok = r.ok && a.is_object() && a.value("status_code", 0) == 200;
        // Too large for the server (or a proxy before it): smaller batches from now on.
        if (r.status == 413 && count > 1) {
          // Halves the batch but never below one: 5 becomes 2, then 1. The events stay queued and
          // retryAt_ is untouched, so the next Pump may resend at once.
          self->batchLimit_ = std::max<size_t>(1, count / 2);
          self->inFlight_ = false;
          log::Warnf("AnalyticsEventQueue:Send => {} events are too many at once; sending {} at a time", count,
                     self->batchLimit_);
          return;
        }
        // The server read the batch and will never take it (400, or one event too large): waiting
        // would hold every later event behind it, so it is dropped and counted.
        const bool refused = r.status == 400 || r.status == 413;
        // A refused batch passes ok as true with a non-empty reason, which is how OnAnswer tells
        // it from a delivered one.
        self->OnAnswer(lastSeq, count, ok || refused, ok ? "" : r.Describe(), self->lastGameTime_);
        if (refused && !ok) {
          self->dropped_ += count;
          log::Errorf("AnalyticsEventQueue:Send => the server refused {} events for good ({}); dropped", count,
                      r.Describe());
        }
      });
}

// Settles one batch. With ok false nothing leaves the queue; with ok true the batch goes, and an
// empty reason marks it as delivered.
void AnalyticsEventQueue::OnAnswer(uint64_t lastSeq, size_t count, bool ok, const std::string& why,
                                   double gameTime) {
  inFlight_ = false;
  if (!ok) {
    lastError_ = why;
    retryAt_ = gameTime + retryWait_;
    log::Warnf("AnalyticsEventQueue:Send => {} events not taken ({}); trying again in {} s", count, why, retryWait_);
    // Doubled after being used above, so the first failure waits the base time, the second twice
    // that, up to the maximum.
    retryWait_ = std::min(kRetryMaxSeconds, retryWait_ * 2);
    return;
  }
  // Taken (no reason) or refused for good (the reason): either way the batch leaves the queue.
  const bool taken = why.empty();
  lastError_ = why;
  retryWait_ = kRetryFirstSeconds;
  // Zero lets the next Pump send the remaining events without a pause.
  retryAt_ = 0;
  size_t removed = 0;
  // If 1 to 3 were sent and 1 was evicted meanwhile, this removes 2 and 3 and leaves 4 onwards.
  while (!events_.empty() && events_.front().seq <= lastSeq) {
    if (taken) recentSent_.push_back(events_.front());
    if (recentSent_.size() > kRecentSent) recentSent_.pop_front();
    events_.pop_front();
    ++removed;
  }
  if (taken) sentCount_ += removed;
  // Written immediately so that a restart does not load and send the same batch again.
  Save();
  log::Infof("AnalyticsEventQueue:Send => {} events delivered, {} still queued", removed, events_.size());
}

Json AnalyticsEventQueue::Dump() const {
  Json queued = Json::array(), sent = Json::array();
  for (const auto& e : events_) queued.push_back(ToJson(e));
  for (const auto& e : recentSent_) sent.push_back(ToJson(e));
  return {{"queued", std::move(queued)}, {"sent", std::move(sent)}, {"sentCount", sentCount_},
          {"dropped", dropped_}, {"inFlight", inFlight_}, {"lastError", lastError_}};
}

}  // namespace qv
