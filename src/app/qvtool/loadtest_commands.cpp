// "qvtool loadtest": N concurrent players against a game server, each an authentication and then
// a stream of updates, enciphered as the game sends them. Prints a progress line while it runs
// and the rate and latency percentiles at the end.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <CLI/CLI.hpp>
#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <httplib.h>

#include "app/qvtool/commands.h"
#include "platform/core/safe_json.h"
#include "platform/net/http_client.h"
#include "state/app_default.h"
#include "state/deployment_settings.h"
#include "state/string_cipher.h"

namespace qv::qvtool {
namespace {

using Clock = std::chrono::steady_clock;

// Measures how a game server holds up under many players at once. LoadTest splits the base URL,
// starts one RunClient thread per player and prints progress while they run. Each thread
// authenticates once, then posts updates one after another until the common end time. The threads
// share one Totals, made of atomics, so they count without a lock. After joining them LoadTest
// prints the sums, and its exit code is 0 only when every player authenticated and no request
// failed.
struct LoadOptions {
  std::string url = "http://127.0.0.1:8080/";
  int clients = 16;
  double seconds = 10;
  int levelsEvery = 10;  // every n-th update sends the per-level records
  std::string caFile;
  bool quiet = false;
};

// Latencies in buckets 2 % wide, from 1 µs up; lock-free, shared by all clients.
class LatencyHistogram {
 public:
  // The last bucket ends at 1.02^1200 µs, about 5.8 hours, far beyond the request timeouts used
  // here.
  static constexpr int kBuckets = 1200;
  void Add(double micros) {
    // The bucket is the whole part of log base 1.02 of the latency: 1000 µs gives 348.8, so bucket
    // 348. Values up to 1 µs go to bucket 0, which keeps the logarithm from turning negative or
    // infinite, and the cap keeps the index inside the array.
    const int b = micros <= 1 ? 0 : std::min(kBuckets - 1, static_cast<int>(std::log(micros) / std::log(1.02)));
    buckets_[b].fetch_add(1, std::memory_order_relaxed);
    count_.fetch_add(1, std::memory_order_relaxed);
  }
  uint64_t count() const { return count_.load(); }
  // The latency below which `q` of the samples lie, in milliseconds.
  double QuantileMs(double q) const {
    const uint64_t total = count_.load();
    // Before the first update there is no quantile, and the progress line shows 0.
    if (total == 0) return 0;
    // The rank is rounded up: the median of 5 samples is reached at the 3rd.
    const uint64_t want = static_cast<uint64_t>(std::ceil(q * static_cast<double>(total)));
    uint64_t seen = 0;
    for (int b = 0; b < kBuckets; ++b) {
      seen += buckets_[b].load(std::memory_order_relaxed);
      // The answer is the upper edge of the bucket, so it can lie up to 2 % above the real
      // latency. A sample of 1000 µs in bucket 348 is reported as 1.02^349 µs, about 1.003 ms.
      if (seen >= want) return std::pow(1.02, b + 1) / 1000.0;
    }
    // Clients may be adding during the walk, and relaxed increments can become visible in a
    // different order. If the buckets seen add up to less than the rank, the top edge of the range
    // is returned.
    return std::pow(1.02, kBuckets) / 1000.0;
  }

 private:
  std::atomic<uint64_t> buckets_[kBuckets] = {};
  std::atomic<uint64_t> count_{0};
};

// Passed by reference to all client threads. A request without any HTTP answer counts in
// transportErrors, and one whose answer is not accepted counts in errors, so no request is in
// both.
struct Totals {
  LatencyHistogram updates;
  std::atomic<uint64_t> auths{0};
  std::atomic<uint64_t> errors{0};
  std::atomic<uint64_t> transportErrors{0};
};

// "scheme://host:port" and the base path ("/…/"), from a base URL ending in "/".
bool SplitUrl(const std::string& url, std::string& origin, std::string& base) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return false;
  const size_t path = url.find('/', scheme + 3);
  origin = url.substr(0, path);
  base = path == std::string::npos ? "/" : url.substr(path);
  if (base.back() != '/') base += '/';
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// Builds the body of a request: the JSON is enciphered and sent as the single form field
// encrypted_data. Base64 text can hold "+", which a form decoder reads as a blank, so it has to be
// escaped.
std::string Form(const std::string& json, const std::string& key, const std::string& iv) {
  const CipherResult c = StringCipher::EncryptString(json, StringCipher::BytesOf(key), StringCipher::BytesOf(iv));
  return HttpClient::EncodeForm({{"encrypted_data", c.value()}});
}

// True for an answer the game would take as success: HTTP 200, deciphered, status_code 200.
bool Accepted(const httplib::Result& res, const std::string& key, const std::string& iv) {
  // The result must be tested first, since it holds no response after a transport failure.
  if (!res || res->status != 200) return false;
  // Read here rather than through the record, whose log of a malformed text is not for threads.
  // The depth check is silent, so it is safe on these threads too.
  if (!SafeJson::DepthWithin(res->body)) return false;
  // With exceptions turned off, malformed text gives a discarded value, which fails the is_object
  // test. An exception leaving a client thread would end the whole process.
  const auto outer = nlohmann::json::parse(res->body, nullptr, false);
  if (!outer.is_object() || !outer.contains("encrypted_data") || !outer["encrypted_data"].is_string()) return false;
  const CipherResult inner = StringCipher::DecryptString(outer["encrypted_data"].get<std::string>(),
                                                         StringCipher::BytesOf(key), StringCipher::BytesOf(iv));
  if (!inner) return false;
  if (!SafeJson::DepthWithin(inner.value())) return false;
  const auto answer = nlohmann::json::parse(inner.value(), nullptr, false);
  // An answer without status_code reads as 0 and is not accepted.
  return answer.is_object() && answer.value("status_code", 0) == 200;
}

// The body of one client thread. The end time is looked at only between requests, so a request
// already begun is finished and counted even when it runs past the end.
void RunClient(int index, const LoadOptions& o, const std::string& origin, const std::string& base,
               const std::string& runId, Clock::time_point end, Totals& totals, const std::string& key,
               const std::string& iv) {
  httplib::Client client(origin);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  // With Nagle's algorithm on, a small write can wait for the peer to acknowledge the previous
  // one, and that wait would be measured as latency.
  client.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  });
  // These limits also bound how long LoadTest can wait in join for a client whose server has
  // stopped answering.
  client.set_connection_timeout(10, 0);
  client.set_read_timeout(30, 0);
  if (!o.caFile.empty()) client.set_ca_cert_path(o.caFile.c_str());

  // The index keeps the players of one run apart, and the random run id makes it unlikely that a
  // later run meets the same ones.
  const std::string playerId = "load-" + runId + "-" + std::to_string(index);
  AppDefault::AuthRequest auth;
  auth.player_id = playerId;
  auth.level = 1;
  auth.coins = "100";
  auth.undo_count = auth.hint_count = auth.shuffle_count = 4;
  auth.session_count = 1;
  auth.is_fresh_app_install = true;
  auth.platform = 3;
  auth.is_production = 2;
  auth.logged_as = "Guest";
  auth.levels_data = AppDefault::Levels{}.ToJsonText();
  auth.app_id = "com.quorvel.app";
  auth.app_version = "0.1";
  auth.device_id = "load-device-" + runId + "-" + std::to_string(index);
  const auto authRes = client.Post((base + "player/auth").c_str(), Form(auth.ToJsonText(), key, iv),
                                   "application/x-www-form-urlencoded");
  // A player that could not authenticate sends no updates. Its failure is counted once, and auths
  // then stays below the number of clients.
  if (!Accepted(authRes, key, iv)) {
    (authRes ? totals.errors : totals.transportErrors)++;
    return;
  }
  ++totals.auths;

  AppDefault::Levels levels;
  uint64_t coins = 100;
  // Counting from 1 makes the first levels update the n-th one: with levelsEvery 10 these are
  // updates 10, 20, 30 and so on.
  for (int n = 1; Clock::now() < end; ++n) {
    AppDefault::UpdatePlayerRequest u;
    u.player_id = playerId;
    u.action = "SingleReplace";
    // The first test switches the levels updates off for 0 and also prevents a division by zero.
    if (o.levelsEvery > 0 && n % o.levelsEvery == 0) {
      // A won level: one more per-level record, as the game sends after a win.
      const int level = static_cast<int>(levels.all_levels.size()) + 1;
      // The whole list is sent each time, so these bodies grow by one record per turn. From 2730
      // records on the list stays as it is and is sent again unchanged.
      if (level <= 2730) levels.all_levels.push_back({level, 1 + level % 3, 1 + level % 4, level % 2, level % 3, 0, true});
      u.column_name = "levels_data";
      u.column_value = levels.ToJsonText();
    } else {
      coins += 5;
      u.column_name = "coins";
      u.column_value = std::to_string(coins);
    }
    // The form is built inside the timed call, so enciphering and escaping are part of the
    // latency. Deciphering the answer in Accepted is not.
    const auto start = Clock::now();
    const auto res = client.Post((base + "player/update").c_str(), Form(u.ToJsonText(), key, iv),
                                 "application/x-www-form-urlencoded");
    const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    // Without an answer there is no latency to record. The pause keeps a client from spinning when
    // the server refuses connections at once.
    if (!res) {
      ++totals.transportErrors;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    // A rejected update still made a full round trip, so it counts both as an error and in the
    // latencies.
    if (!Accepted(res, key, iv)) ++totals.errors;
    totals.updates.Add(micros);
  }
}

int LoadTest(const LoadOptions& o) {
  std::string origin, base;
  if (!SplitUrl(o.url, origin, base)) {
    std::cerr << "qvtool loadtest: --url must be an http:// or https:// base address\n";
    return 2;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);  // before the threads: the form escaping uses curl
  const auto settings = DeploymentSettings::Current();
  const std::string key = settings->CipherKey, iv = settings->CipherIV;
  const std::string runId = std::to_string(std::random_device{}() % 1000000);
  Totals totals;
  const auto begin = Clock::now();
  // The seconds may be fractional while the clock counts whole ticks, so the conversion has to be
  // explicit.
  const auto end = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  std::vector<std::thread> clients;
  clients.reserve(static_cast<size_t>(o.clients));
  // std::thread copies its arguments unless they are wrapped, and Totals cannot be copied. The
  // threads therefore refer to locals of this function, which must live until the joins below.
  for (int i = 0; i < o.clients; ++i)
    clients.emplace_back(RunClient, i, std::cref(o), std::cref(origin), std::cref(base), std::cref(runId), end,
                         std::ref(totals), std::cref(key), std::cref(iv));

  // The progress line, once a second on standard error.
  uint64_t lastCount = 0;
  auto lastTime = begin;
  while (Clock::now() < end) {
    // The last wait is cut short at the end time: a run of 2.5 s wakes at about 1, 2 and 2.5 s.
    // The rate is divided by the time that really passed, so the short step does not distort it.
    std::this_thread::sleep_until(std::min(end, lastTime + std::chrono::seconds(1)));
    const auto now = Clock::now();
    const uint64_t count = totals.updates.count();
    const double rate = static_cast<double>(count - lastCount) / std::chrono::duration<double>(now - lastTime).count();
    if (!o.quiet)
      std::fprintf(stderr, "\r%5.1f/%.0f s  %d clients  %llu updates  %.0f/s  p50 %.2f ms  p99 %.2f ms  errors %llu   ",
                   std::chrono::duration<double>(now - begin).count(), o.seconds, o.clients,
                   static_cast<unsigned long long>(count), rate, totals.updates.QuantileMs(0.5),
                   totals.updates.QuantileMs(0.99),
                   static_cast<unsigned long long>(totals.errors + totals.transportErrors));
    lastCount = count;
    lastTime = now;
  }
  // The final figures are read after this, when no thread can change them any more.
  for (auto& t : clients) t.join();
  // Taken after the joins, so the time spent on the last requests is included, just as their
  // updates are.
  const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
  if (!o.quiet) std::fprintf(stderr, "\n");

  const uint64_t updates = totals.updates.count();
  std::printf("clients: %d\nseconds: %.1f\nauths: %llu\nupdates: %llu\nrequests/s: %.0f\np50 ms: %.2f\np99 ms: %.2f\n"
              "errors: %llu\ntransport errors: %llu\n",
              o.clients, elapsed, static_cast<unsigned long long>(totals.auths.load()),
              static_cast<unsigned long long>(updates), static_cast<double>(updates) / elapsed,
              totals.updates.QuantileMs(0.5), totals.updates.QuantileMs(0.99),
              static_cast<unsigned long long>(totals.errors.load()),
              static_cast<unsigned long long>(totals.transportErrors.load()));
  const bool ok = totals.errors == 0 && totals.transportErrors == 0 && totals.auths == static_cast<uint64_t>(o.clients);
  return ok ? 0 : 1;
}

}  // namespace

void RegisterLoadTestCommands(CLI::App& app) {
  // The callback holds a share of the options, which keeps them alive until the command line is
  // parsed and the test runs.
  auto opt = std::make_shared<LoadOptions>();
  auto* cmd = app.add_subcommand("loadtest", "players authenticating and streaming updates against a game server");
  cmd->add_option("--url", opt->url, "the server's base address (ends in /)")->capture_default_str();
  cmd->add_option("--clients", opt->clients, "concurrent players")->check(CLI::Range(1, 4096))->capture_default_str();
  cmd->add_option("--seconds", opt->seconds, "how long to run")->check(CLI::Range(0.1, 86400.0))->capture_default_str();
  cmd->add_option("--levels-every", opt->levelsEvery, "every n-th update sends the per-level records (0: never)")
      ->capture_default_str();
  cmd->add_option("--ca", opt->caFile, "CA certificate to trust for https");
  cmd->add_flag("--quiet", opt->quiet, "no progress line");
  cmd->callback([opt] {
    if (const int rc = LoadTest(*opt); rc != 0) throw CLI::RuntimeError(rc);
  });
}

}  // namespace qv::qvtool
