// A headless game with the online services booted (analytics, social login, notifications) and a
// local server that answers the player updates, takes analytics events and serves the
// notification texts — each answer replaceable, every request kept for the test to read.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "frame/app_delegate.h"
#include "platform/core/app_paths.h"
#include "platform/core/engine.h"
#include "platform/core/reachability.h"
#include "platform/net/http_client.h"
#include "platform/prefs/memory_pref_store.h"
#include "services/analytics/analytics_event_queue.h"
#include "services/analytics/app_events_tracking.h"
#include "services/analytics/attribution_callbacks.h"
#include "services/notifications/desktop_notification_center.h"
#include "services/notifications/native_bridge.h"
#include "services/online_boot.h"
#include "services/services_manager.h"
#include "services/social/desktop_social_sdk.h"
#include "services/social/fb_manager.h"
#include "state/game_helper.h"
#include "state/server_updates.h"
#include "state/string_cipher.h"
#include "support/headless_harness.h"

namespace qv::onlinetest {

using Json = nlohmann::ordered_json;

// Provides a local HTTP server and a test base that boots the game against it. The server runs on
// its own threads and records decrypted player updates, analytics events and text requests under
// one mutex, while tests change its answers and read copies of the records. The base creates the
// server and the player store once per test, and Boot can then be called again to simulate a
// restart on the same player data. Requests progress only while frames run, so tests use RunUntil
// or Settle before checking what the server received.
struct Reply {
  int status = 200;
  std::string body;
};

// Handlers run on the server's worker threads while the test thread calls the accessors, so
// mutable records and settings are touched under mu_. Accessors return copies, which stay valid
// after the lock is released.
class OnlineServer {
 public:
  OnlineServer() {
    for (const char* s : {"player/update", "player/auth"}) {
      const std::string name = s;
      svr_.Post("/" + name, [this, name](const httplib::Request& req, httplib::Response& res) {
        // Decrypted before the lock is taken, so the mutex covers only the append to the record.
        const Json r = Decipher(req);
        {
          std::lock_guard<std::mutex> lock(mu_);
          if (name == "player/update" && r.is_object())
            updates_.push_back(r.value("column_name", "") + "=" + r.value("column_value", ""));
        }
        // The answer echoes the service name and the request's action, then travels encrypted
        // inside a single JSON field, the same envelope the requests use.
        const Json answer{{"status_code", 200}, {"service_url", name}, {"action", r.value("action", "")}};
        res.set_content(Json{{"encrypted_data", StringCipher::EncryptString(answer.dump()).value()}}.dump(),
                        "application/json");
      });
    }
    // Read as a stream: the library's own form parser stops at 8 KiB, as a strict proxy might.
    svr_.Post("/analytics/events", [this](const httplib::Request& req, httplib::Response& res,
                                          const httplib::ContentReader& reader) {
      std::string body;
      reader([&body](const char* d, size_t n) {
        body.append(d, n);
        return true;
      });
      Json r;
      {
        std::lock_guard<std::mutex> lock(mu_);
        // An oversized body is refused before it is counted, so EventPosts does not include posts
        // answered with 413.
        if (maxEventBody_ && body.size() > maxEventBody_) {
          res.status = 413;
          return;
        }
      }
      // The prefix is 15 characters long, hence the substr. The value is form-encoded, so it is
      // URL-decoded, with plus signs read as spaces, before decryption.
      if (body.rfind("encrypted_data=", 0) == 0) {
        const CipherResult plain = StringCipher::DecryptString(httplib::detail::decode_url(body.substr(15), true));
        if (plain) r = Json::parse(plain.value(), nullptr, false);
      }
      std::lock_guard<std::mutex> lock(mu_);
      // Counts posts whatever status is configured, while events are kept only on 200. With status
      // 500 a retrying client raises EventPosts and leaves Events unchanged.
      ++eventPosts_;
      if (eventsStatus_ == 200 && r.is_object())
        for (const auto& e : r["events"]) events_.push_back(e);
      res.status = eventsStatus_;
      res.set_content(Json{{"status_code", eventsStatus_}}.dump(), "application/json");
    });
    svr_.Get("/Quorvel/Assets/notification_message.json", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mu_);
      ++textHits_;
      res.status = texts_.status;
      if (!texts_.body.empty()) res.set_content(texts_.body, "application/json");
    });
    // One request per connection, so no idle keep-alive connection occupies a worker thread when
    // the server is stopped.
    svr_.set_keep_alive_max_count(1);
    // The system picks a free port, which lets test processes run side by side. Binding happens
    // before the thread starts, so the port is known as soon as construction ends.
    port_ = svr_.bind_to_any_port("127.0.0.1");
    // The constructor waits until the server is running, so neither a first request nor an early
    // stop can overtake the start.
    thread_ = std::thread([this] { svr_.listen_after_bind(); });
    while (!svr_.is_running()) std::this_thread::yield();
  }
  ~OnlineServer() {
    // Stopping makes the listen call return; the join must follow, because destroying a joinable
    // thread terminates the process.
    svr_.stop();
    thread_.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::string ConfigUrl() const { return Base() + "Quorvel/Assets/config.json"; }

  std::vector<std::string> Updates() {
    std::lock_guard<std::mutex> lock(mu_);
    return updates_;
  }
  std::vector<Json> Events() {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }
  int EventPosts() {
    std::lock_guard<std::mutex> lock(mu_);
    return eventPosts_;
  }
  int TextHits() {
    std::lock_guard<std::mutex> lock(mu_);
    return textHits_;
  }
  void SetEventsStatus(int s) {
    std::lock_guard<std::mutex> lock(mu_);
    eventsStatus_ = s;
  }
  // Bodies above this many bytes get 413 (0: no limit).
  void SetMaxEventBody(size_t n) {
    std::lock_guard<std::mutex> lock(mu_);
    maxEventBody_ = n;
  }
  void SetTexts(Reply r) {
    std::lock_guard<std::mutex> lock(mu_);
    texts_ = std::move(r);
  }

 private:
  // Yields a null value when the field is missing or cannot be decrypted, and a discarded value
  // when the text is not JSON. Neither passes is_object, so such requests leave no update on
  // record.
  static Json Decipher(const httplib::Request& req) {
    if (!req.has_param("encrypted_data")) return Json();
    const CipherResult plain = StringCipher::DecryptString(req.get_param_value("encrypted_data"));
    return plain ? Json::parse(plain.value(), nullptr, false) : Json();
  }
  httplib::Server svr_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mu_;
  std::vector<std::string> updates_;
  std::vector<Json> events_;
  int eventPosts_ = 0;
  int eventsStatus_ = 200;
  size_t maxEventBody_ = 0;
  int textHits_ = 0;
  // With no texts set, the client gets a 404.
  Reply texts_{404, ""};
};

// Owns the server, the harness and the player store. The store outlives each harness, which is
// what lets a second Boot see the same player.
class OnlineTest : public ::testing::Test {
 protected:
  std::unique_ptr<OnlineServer> server = std::make_unique<OnlineServer>();
  std::unique_ptr<HeadlessHarness> h;
  std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();

  void SetUp() override {
    // Scheduling depends on the hour of the day, so the zone is fixed for every machine; tzset
    // makes the C library pick up the change.
    setenv("TZ", "UTC", 1);
    tzset();
    Boot();
  }
  void TearDown() override {
    // The game goes first, while the server is still up, and the process-wide hooks and queues are
    // cleared after it so nothing reaches the next test.
    h.reset();
    DesktopSocialSdk::SetAnswer(std::nullopt);
    SocialSdk::Set(nullptr);
    NativeBridge::SetPlugin(nullptr);
    ServerUpdates::SetSender(nullptr);
    AnalyticsEventQueue::ResetForTests();
    DesktopNotificationCenter::ResetForTests();
    AppEventsTracking::DesktopDependencyStatus = 0;
  }

  // A new process on the same player store (and, with `keepDir`, the same data folder).
  void Boot(const std::filesystem::path& keepDir = {}) {
    h.reset();
    AnalyticsEventQueue::ResetForTests();
    DesktopNotificationCenter::ResetForTests();
    SocialSdk::Set(nullptr);
    // Keeps tests off the real desktop; a test that wants the session bus turns this on after
    // booting.
    DesktopNotificationCenter::useDesktopService = false;
    h = std::make_unique<HeadlessHarness>();
    // Must come after the harness is created and before the services start, so that they read
    // their files from the kept folder.
    if (!keepDir.empty()) AppPaths::SetDataDir(keepDir);
    // The store has to be in place before the records are loaded from it.
    GameHelper::UseStore(store);
    GameHelper::LoadRecordsAtLaunch();
    ServicesManager::InstallServerUpdateSender();
    ServicesManager::Host().Initialize(server->Base());
    BootOnlineServices();
    h->Build([] {});
    // Outside the launch scene a clicked notification is credited at once instead of being saved
    // for later.
    GameHelper::CurrentSceneId = SceneId::SceneIdHome;
  }

  // The limit is game time converted to frames, not real time. The condition is checked before
  // each frame and once more after the last, so success on the final frame still counts.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 20) {
    const int frames = static_cast<int>(maxSeconds / HeadlessHarness::kFrame);
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      h->Frames(1);
    }
    return done();
  }
  // The first frames let queued work start its requests, and the last ones let the answers be
  // handled. Running out of time is not reported, so a test must check the outcome itself.
  void Settle(double maxSeconds = 10) {
    h->Frames(2);
    RunUntil([] { return HttpClient::Instance().pendingCount() == 0; }, maxSeconds);
    h->Frames(2);
  }
  // Saves as well as setting the value, so the level is also there after another Boot.
  void SetLevel(int level) {
    GameHelper::MyData->level = level;
    GameHelper::SaveMyData("test");
  }
};

}  // namespace qv::onlinetest
