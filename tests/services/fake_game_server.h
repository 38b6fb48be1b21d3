// A local game server for the client's tests: the three services and the remote configuration on
// 127.0.0.1, each answer replaceable, every request kept (deciphered) for the test to read.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "state/string_cipher.h"

namespace qv::servicestest {

using Json = nlohmann::ordered_json;

// One reply as a route sends it. An empty `body` sends the status alone, and `hang` overrides both
// other fields.
struct Answer {
  int status = 200;
  std::string body;
  bool hang = false;  // never answers (until the server stops)
};

// Each route records the request, asks the current handler (or `Default`) for an `Answer` and
// hands it to `Reply`. The routes run on the server's threads while the test calls the setters and
// readers, so handler, configuration answer, request list and stop flag are shared under `mu_`.
class FakeGameServer {
 public:
  // The answer for one deciphered request; the default answers like a healthy server.
  using Handler = std::function<Answer(const std::string& service, const Json& request)>;

  FakeGameServer() {
    for (const char* service : {"player/auth", "player/update", "player/account/revoke"}) {
      const std::string name = service;
      svr_.Post("/" + name, [this, name](const httplib::Request& req, httplib::Response& res) {
        Json request;
        if (req.has_param("encrypted_data")) {
          const CipherResult plain = StringCipher::DecryptString(req.get_param_value("encrypted_data"));
          // Parsing with exceptions off gives a discarded value for text that is not JSON, so a
          // bad request is still recorded instead of throwing here.
          if (plain) request = Json::parse(plain.value(), nullptr, false);
        }
        Handler h;
        {
          // The handler is copied under the lock and called after it. `Reply` locks `mu_` itself
          // for a hanging answer, so calling it inside this block would lock a non-recursive mutex
          // twice.
          std::lock_guard<std::mutex> lock(mu_);
          requests_.push_back({name, request, req.body});
          h = handler_;
        }
        Reply(res, h ? h(name, request) : Default(name, request));
      });
    }
    svr_.Get("/Quorvel/Assets/config.json", [this](const httplib::Request&, httplib::Response& res) {
      ++configHits;
      Answer a;
      {
        std::lock_guard<std::mutex> lock(mu_);
        a = config_;
      }
      Reply(res, a);
    });
    // One request per connection, so an idle kept-alive connection does not hold a server thread
    // when the server stops.
    svr_.set_keep_alive_max_count(1);
    // Binding happens before the thread starts, so `port` is already valid for `Base()` when the
    // constructor returns.
    port = svr_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { svr_.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!svr_.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  }
  ~FakeGameServer() {
    {
      // The flag is set and announced before the join. A hanging reply would otherwise sit out its
      // 30 s wait and hold up the destructor.
      std::lock_guard<std::mutex> lock(mu_);
      stopping_ = true;
    }
    cv_.notify_all();
    svr_.stop();
    thread_.join();
  }

  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
  std::string ConfigUrl() const { return Base() + "Quorvel/Assets/config.json"; }

  void SetHandler(Handler h) {
    std::lock_guard<std::mutex> lock(mu_);
    handler_ = std::move(h);
  }
  void SetConfig(Answer a) {
    std::lock_guard<std::mutex> lock(mu_);
    config_ = std::move(a);
  }

  struct Seen {
    std::string service;
    Json request;  // deciphered; null when it did not decipher
    std::string rawBody;
  };
  std::vector<Seen> Requests() {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
  }
  // "column=value" of every update received, in order.
  std::vector<std::string> Updates() {
    std::vector<std::string> out;
    // `Requests()` takes the lock and returns a copy, so this method must not be called with `mu_`
    // held.
    for (const Seen& s : Requests())
      if (s.service == "player/update" && s.request.is_object())
        out.push_back(s.request.value("column_name", "") + "=" + s.request.value("column_value", ""));
    return out;
  }
  void ClearRequests() {
    std::lock_guard<std::mutex> lock(mu_);
    requests_.clear();
  }

  // Answers
  static std::string Envelope(const Json& record) {
    // The record is enciphered as text and wrapped under the same field name the client uses for
    // its requests.
    return Json{{"encrypted_data", StringCipher::EncryptString(record.dump()).value()}}.dump();
  }
  // A healthy answer; auth returns the player's own record as the request carried it.
  static Answer Default(const std::string& service, const Json& request) {
    if (service == "player/auth") return {200, Envelope(AuthAnswerFor(request))};
    if (service == "player/update")
      return {200, Envelope({{"status_code", 200}, {"service_url", service}, {"action", request.value("action", "")}})};
    return {200, Envelope({{"status_code", 200}, {"service_url", service}})};
  }
  static Json AuthAnswerFor(const Json& request) {
    // The request carries coins as text, the other counters as numbers: "450" becomes 450 here.
    // The blank country code leaves the client's own code in place.
    Json pd = {{"player_id", request.value("player_id", "")},
               {"level", request.value("level", 1)},
               {"coins", std::stoull(request.value("coins", std::string("0")))},
               {"undo_count", request.value("undo_count", 0)},
               {"hint_count", request.value("hint_count", 0)},
               {"shuffle_count", request.value("shuffle_count", 0)},
               {"session_count", request.value("session_count", 0)},
               {"country_code", ""}};
    // With the player's own id and no permission to sync, the default answer merges nothing into
    // the local record.
    return {{"player_data", pd}, {"can_sync_player_data", false}, {"service_url", "player/auth"}};
  }

  int port = 0;
  std::atomic<int> configHits{0};

 private:
  void Reply(httplib::Response& res, const Answer& a) {
    if (a.hang) {
      std::unique_lock<std::mutex> lock(mu_);
      // Waiting releases `mu_`, so other requests and the test's setters go on while this reply
      // hangs.
      cv_.wait_for(lock, std::chrono::seconds(30), [this] { return stopping_; });
      return;
    }
    res.status = a.status;
    if (!a.body.empty()) res.set_content(a.body, "application/json");
  }

  httplib::Server svr_;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;
  Handler handler_;
  Answer config_{200, ""};
  std::vector<Seen> requests_;
};

}  // namespace qv::servicestest
