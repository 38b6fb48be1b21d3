// Launch to landing, headless: the build file, the stored records, the configuration, the
// authentication round trip and the merge, up to the moment the landing scene is chosen (the
// progress bar's random tween lengths are left out). Offline, and against a local game server.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/core/app_paths.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/reachability.h"
#include "platform/core/scene_manager.h"
#include "platform/prefs/memory_pref_store.h"
#include "services/launch_manager.h"
#include "services/services_manager.h"
#include "state/deployment_settings.h"
#include "state/game_helper.h"
#include "state/string_cipher.h"

namespace {

using namespace qv;
using Json = nlohmann::ordered_json;

// Wraps a record the way the handlers below answer: the JSON text is enciphered and becomes the
// single field encrypted_data of an outer object.
std::string Envelope(const Json& record) {
  return Json{{"encrypted_data", StringCipher::EncryptString(record.dump()).value()}}.dump();
}

// Answers like a healthy game server: the player's own record back, updates confirmed.
struct LocalServer {
  httplib::Server svr;
  std::thread thread;
  int port = 0;
  LocalServer() {
    // Undoes the envelope of a request. A parameter that can't be deciphered gives a null value,
    // and text that isn't JSON gives a discarded value instead of an exception.
    auto open = [](const httplib::Request& req) {
      const CipherResult p = StringCipher::DecryptString(req.get_param_value("encrypted_data"));
      return p ? Json::parse(p.value(), nullptr, false) : Json();
    };
    svr.Post("/player/auth", [open](const httplib::Request& req, httplib::Response& res) {
      const Json q = open(req);
      // The id and level are echoed from the request, with an empty id and level 1 standing in for
      // fields it lacks.
      Json pd = {{"player_id", q.value("player_id", "")}, {"level", q.value("level", 1)}};
      res.set_content(Envelope({{"player_data", pd}, {"can_sync_player_data", false}, {"service_url", "player/auth"}}),
                      "application/json");
    });
    svr.Post("/player/update", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Envelope({{"status_code", 200}, {"service_url", "player/update"}, {"action", "SingleReplace"}}),
                      "application/json");
    });
    // Sends small replies at once. Otherwise the socket could hold them back to join them with
    // later data, and that wait would show up in the launch time.
    svr.set_tcp_nodelay(true);
    // Binding comes before the thread starts, so the port picked by the system is known as soon as
    // the constructor returns.
    port = svr.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until the server is stopped, so it needs its own thread. The thread
    // keeps this pointer, so the object must stay at one address; RunLaunch holds it in a
    // unique_ptr.
    thread = std::thread([this] { svr.listen_after_bind(); });
    while (!svr.is_running()) std::this_thread::yield();
  }
  ~LocalServer() {
    // stop makes listen_after_bind return, which lets the join finish. Joining first would wait
    // forever.
    svr.stop();
    thread.join();
  }
};

// Each iteration is one whole launch with a new engine, so building and tearing down the engine
// count in the time. Settings, data folder and server are prepared once, outside the loop.
void RunLaunch(benchmark::State& state, bool online) {
  log::SetConsoleLevel(log::Level::Error);
  std::unique_ptr<LocalServer> server;
  DeploymentSettings s = DeploymentSettings::BuiltIn();
  if (online) {
    // QV_BENCH_SERVER=http://127.0.0.1:8080/ measures against a running qvserver instead.
    const char* external = std::getenv("QV_BENCH_SERVER");
    // An empty variable counts as unset. With an external address server stays null, and that is
    // what selects the address below.
    if (!external || !*external) server = std::make_unique<LocalServer>();
    // Both addresses get the same value, so the choice between production and QA makes no
    // difference to the run.
    s.ServerBaseUrlProd = s.ServerBaseUrlQA =
        server ? "http://127.0.0.1:" + std::to_string(server->port) + "/" : std::string(external);
  }
  DeploymentSettings::Set(s);
  const auto dir = std::filesystem::temp_directory_path() / "qv-launch-bench";
  AppPaths::SetDataDir(dir);
  // Lives outside the loop, so what one launch stores is still there for the next; only the first
  // iteration starts from an empty store.
  auto store = std::make_shared<MemoryPrefStore>();
  double frames = 0;
  for (auto _ : state) {
    EngineConfig config;
    config.seed = 1;
    Engine engine(config);
    Reachability::SetForcedOffline(!online);
    GameHelper::UseStore(store);
    GameHelper::LoadRecordsAtLaunch();
    GameHelper::SetPrivacyPolicyAccepted(1);
    // The landing scenes are registered with nothing in them, so the cost of building a real home
    // or board scene stays out of the result.
    engine.scenes().Register("HomeScene", [] {});
    engine.scenes().Register("GameBoardScene", [] {});
    engine.scenes().Register("LaunchScene", [] { GameObject::Create("LaunchManager")->AddComponent<LaunchManager>(); });
    engine.scenes().LoadSceneNow("LaunchScene");
    int n = 0;
    // The limit of 1800 steps is 30 seconds of game time at 60 frames a second, so a launch that
    // never picks a scene still ends.
    while (LaunchManager::Report().landingScene.empty() && n < 60 * 30) {
      engine.Step(1.0 / 60);
      ++n;
    }
    frames += n;
    // A launch that took the other path would give a meaningless time, so an unexpected
    // authentication result marks the run as failed and shows that result as the message.
    if (LaunchManager::Report().auth != (online ? "ok" : "offline")) state.SkipWithError(LaunchManager::Report().auth.c_str());
  }
  // frames is the sum over all launches and the flag divides it by the iterations: 3 launches of
  // 40 frames report 40.
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  // The offline switch and the deployment settings are process-wide, so both are put back for the
  // benchmarks that run afterwards.
  Reachability::SetForcedOffline(false);
  DeploymentSettings::Reload();
  std::filesystem::remove_all(dir);
}

void BM_LaunchToLandingOffline(benchmark::State& state) { RunLaunch(state, false); }
void BM_LaunchToLandingLocalServer(benchmark::State& state) { RunLaunch(state, true); }

BENCHMARK(BM_LaunchToLandingOffline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaunchToLandingLocalServer)->Unit(benchmark::kMillisecond);

}  // namespace
