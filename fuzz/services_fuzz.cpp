// What the game gets back from outside at launch and after: the remote configuration and the game
// server's auth, update and revoke answers (envelopes, enciphered records, or anything else), served
// from a local server to the real launch scene, services client and state store. Nothing crashes,
// the launch lands in a scene, and the player's records still load afterwards.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "platform/core/app_paths.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/reachability.h"
#include "platform/core/scene_manager.h"
#include "platform/net/http_client.h"
#include "platform/prefs/memory_pref_store.h"
#include "platform/time/wall_clock.h"
#include "services/launch_manager.h"
#include "services/services_manager.h"
#include "state/app_const.h"
#include "state/deployment_settings.h"
#include "state/game_helper.h"
#include "state/string_cipher.h"

namespace {

using qv::GameHelper;

// The answers of the current input, read by the server thread.
struct Answers {
  std::mutex mu;
  std::string config, auth, update, revoke;
};
Answers& Current() {
  static Answers a;
  return a;
}

// A local server on 127.0.0.1 for the whole run.
class LocalServer {
 public:
  LocalServer() {
    auto serve = [](std::string Answers::*which) {
      return [which](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(Current().mu);
        res.set_content(Current().*which, "application/json");
      };
    };
    svr_.Get("/Quorvel/Assets/config.json", serve(&Answers::config));
    svr_.Post("/player/auth", serve(&Answers::auth));
    svr_.Post("/player/update", serve(&Answers::update));
    svr_.Post("/player/account/revoke", serve(&Answers::revoke));
    port_ = svr_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { svr_.listen_after_bind(); });
    while (!svr_.is_running()) std::this_thread::yield();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  httplib::Server svr_;
  int port_ = 0;
  std::thread thread_;  // runs for the life of the process
};

std::string& BaseUrl() {
  static std::string base;
  return base;
}
std::string Base() { return BaseUrl(); }

void SetUpOnce() {
  static LocalServer* server = [] {
    // Every request but the local server's goes to a closed port: a fuzzed address never leaves.
    ::setenv("http_proxy", "http://127.0.0.1:9", 1);
    ::setenv("https_proxy", "http://127.0.0.1:9", 1);
    ::setenv("HTTPS_PROXY", "http://127.0.0.1:9", 1);
    ::setenv("ALL_PROXY", "http://127.0.0.1:9", 1);
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    auto dir = std::filesystem::temp_directory_path() / ("qv-fuzz-services-" + std::to_string(::getpid()));
    qv::AppPaths::SetDataDir(dir);
    auto* s = new LocalServer();
    BaseUrl() = s->Base();
    qv::DeploymentSettings d = qv::DeploymentSettings::BuiltIn();
    d.ConfigUrlProd = d.ConfigUrlProdAlternate = d.ConfigUrlQA = s->Base() + "Quorvel/Assets/config.json";
    d.ServerBaseUrlProd = d.ServerBaseUrlQA = s->Base();
    qv::DeploymentSettings::Set(d);
    qv::GameHelperHooks& h = GameHelper::Hooks();
    h.getOrKeepNativeId = [](const std::string&, const std::string& candidate) { return candidate; };
    h.deviceFacts = [] { return qv::DeviceFacts{2048, "Linux", "6", "fuzz", "1", "1.0", "fuzz-device"}; };
    return s;
  }();
  (void)server;
}

// A plain record becomes the server's envelope; anything else is served as it is.
std::string Wrapped(std::string_view piece, bool envelope) {
  if (!envelope) return std::string(piece);
  return nlohmann::json{{"encrypted_data", qv::StringCipher::EncryptString(piece).value()}}.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::Quiet();
  SetUpOnce();
  qv::fuzz::Input in(data, size);
  // Bits 0-2: answer k is a record put in an envelope; bits 4-5: the level; bit 6: extreme counts.
  const uint8_t mode = in.Byte();
  const std::vector<std::string_view> p = in.Split(qv::fuzz::kSeparator);
  auto piece = [&p](size_t k) { return k < p.size() ? p[k] : std::string_view(); };
  {
    std::lock_guard<std::mutex> lock(Current().mu);
    // "@SERVER@" in the configuration names the local server; any other address goes nowhere.
    std::string cfg(piece(0));
    for (size_t at; (at = cfg.find("@SERVER@")) != std::string::npos;) cfg.replace(at, 8, Base());
    Current().config = cfg;
    Current().auth = Wrapped(piece(1), mode & 1);
    Current().update = Wrapped(piece(2), mode & 2);
    Current().revoke = Wrapped(piece(3), mode & 4);
  }

  qv::EngineConfig config;
  config.headless = true;
  config.seed = 7;
  qv::Engine engine(config);
  engine.wallClock().SetFixed(1767225600);
  auto store = std::make_shared<qv::MemoryPrefStore>();
  GameHelper::UseStore(store);
  GameHelper::LoadRecordsAtLaunch();
  const int levels[4] = {1, 3, 12, 400};
  GameHelper::MyData->level = levels[(mode >> 4) & 3];
  GameHelper::MyData->player_id = "p1";
  if (mode & 0x40) {  // a store edited to the ends of its ranges
    GameHelper::MyData->session_count = std::numeric_limits<int64_t>::max();
    GameHelper::MyData->coins = std::numeric_limits<uint64_t>::max();
    GameHelper::MyData->hint_count = std::numeric_limits<int32_t>::max();
  }
  GameHelper::SaveMyData("fuzz");
  qv::ServicesManager::InstallServerUpdateSender();
  engine.scenes().Register("HomeScene", [] { qv::GameObject::Create("HomeMarker"); });
  engine.scenes().Register("GameBoardScene", [] { qv::GameObject::Create("BoardMarker"); });
  engine.scenes().Register("LaunchScene", [] { qv::GameObject::Create("LaunchManager")->AddComponent<qv::LaunchManager>(); });

  auto frames = [&engine](int n, auto done) {
    for (int i = 0; i < n && !done(); ++i) engine.Step(1.0 / 60);
  };
  engine.scenes().LoadSceneNow("LaunchScene");
  frames(60 * 20, [&engine] {
    const std::string& n = engine.scenes().activeSceneName();
    return n == "HomeScene" || n == "GameBoardScene";
  });
  const std::string landed = engine.scenes().activeSceneName();
  if (std::getenv("QV_FUZZ_LOG")) std::fprintf(stderr, "launch: %s\n", qv::LaunchManager::Report().ToJson().dump().c_str());
  qv::fuzz::Check(landed == "HomeScene" || landed == "GameBoardScene", "the launch did not land");

  // A credit the server is told of, and the account removal.
  GameHelper::UpdateTotalCoinsBy(10);
  bool revokeDone = false;
  qv::ServicesManager::RevokeAccount([&](const qv::AppDefault::MiscResponseData&) { revokeDone = true; },
                                     [&](const std::string&) { revokeDone = true; });
  frames(60 * 12, [&] { return revokeDone && qv::HttpClient::Instance().pendingCount() == 0; });
  qv::fuzz::Check(revokeDone, "the revocation never ended");

  // What the answers left in the store still loads.
  GameHelper::UseStore(store);
  GameHelper::LoadRecordsAtLaunch();
  qv::fuzz::Check(GameHelper::MyData.has_value(), "the player record does not load after the answers");
  qv::fuzz::Check(GameHelper::Level() >= 1 && GameHelper::Level() <= qv::AppConst::LevelMax, "a level out of range");
  return 0;
}
