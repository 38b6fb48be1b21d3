// Test support for the game server: temporary folders, a throwaway PostgreSQL cluster, the store
// of either database, requests enciphered as the game sends them, and qvserver processes.
//
//   PgCluster& pg = PgCluster::Shared();        // skips the test when PostgreSQL is not installed
//   auto store = OpenTestStore(Backend::PostgreSQL);
//   GameCall game(*store);
//   auto r = game.Call("player/auth", AuthJson("p1"));   // r.status, r.json
#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/net/http_client.h"
#include "server/game_service.h"
#include "server/player_store.h"
#include "server/server_config_files.h"
#include "state/deployment_settings.h"
#include "state/string_cipher.h"

namespace qv::server::test {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// A fresh folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "qvserver-test-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Runs a command line through the shell; its exit status.
inline int Shell(const std::string& cmd) {
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

inline std::string ShellOutput(const std::string& cmd, int* status = nullptr) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// A PostgreSQL cluster of this test process: made from a template cluster (initdb once per
// machine and version), in its own folder, reached over a Unix socket there; run as the
// "postgres" user when the tests run as root. Stopped when the process ends.
class PgCluster {
 public:
  // The bin folder of the installed PostgreSQL; empty when there is none.
  static fs::path BinDir() {
    for (const char* c : {"/usr/lib/postgresql/17/bin", "/usr/lib/postgresql/16/bin", "/usr/lib/postgresql/15/bin"})
      if (fs::exists(fs::path(c) / "initdb")) return c;
    int status = 0;
    std::string out = ShellOutput("pg_config --bindir 2>/dev/null", &status);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    if (status == 0 && fs::exists(fs::path(out) / "initdb")) return out;
    return {};
  }

  // The cluster of this process, started on first use; none without PostgreSQL or when it did not
  // start (StartError says why).
  static PgCluster* Shared() {
    static std::unique_ptr<PgCluster> cluster = [] {
      const fs::path bin = BinDir();
      if (bin.empty()) return std::unique_ptr<PgCluster>();
      auto c = std::make_unique<PgCluster>(bin);
      if (!c->Start()) {
        std::ifstream log(c->dir() / "log");
        StartError() = "the test cluster did not start: " + std::string(std::istreambuf_iterator<char>(log), {});
        return std::unique_ptr<PgCluster>();
      }
      return c;
    }();
    return cluster.get();
  }
  static std::string& StartError() {
    static std::string error;
    return error;
  }

  explicit PgCluster(fs::path bin) : bin_(std::move(bin)) {
    std::string tmpl = (fs::temp_directory_path() / "qvpg-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    asUser_ = geteuid() == 0 ? "runuser -u postgres -- " : "";
  }
  ~PgCluster() {
    Stop();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  bool Start() {
    if (!fs::exists(dir_ / "data") && !CopyTemplate()) return false;
    // Unix socket only (no port to collide on); dynamic shared memory in files, since a
    // container's /dev/shm is often small and many test clusters run at once.
    const std::string opts = "-k " + dir_.string() + " -c listen_addresses='' -p 5432 -c max_connections=200"
                             " -c shared_buffers=32MB -c dynamic_shared_memory_type=mmap";
    const std::string cmd = asUser_ + (bin_ / "pg_ctl").string() + " -D " + (dir_ / "data").string() + " -l " +
                            (dir_ / "log").string() + " -w -t 30 -o \"" + opts + "\" start >/dev/null 2>&1";
    running_ = Shell(cmd) == 0;
    return running_;
  }
  void Stop() {
    if (!running_) return;
    Shell(asUser_ + (bin_ / "pg_ctl").string() + " -D " + (dir_ / "data").string() + " -m fast -w stop >/dev/null 2>&1");
    running_ = false;
  }
  void Restart() {
    Stop();
    Start();
  }

  // A new, empty database of this cluster; its address.
  std::string NewDatabase() {
    const std::string name = "t" + std::to_string(++databases_);
    Shell(asUser_ + (bin_ / "psql").string() + " -q -h " + dir_.string() + " -U postgres -d postgres -c 'CREATE DATABASE " +
          name + "' >/dev/null");
    return Url(name);
  }
  std::string Url(const std::string& db) const {
    return "postgresql:///" + db + "?host=" + dir_.string() + "&port=5432&user=postgres";
  }
  const fs::path& bin() const { return bin_; }
  const fs::path& dir() const { return dir_; }
  const std::string& asUser() const { return asUser_; }

 private:
  // initdb runs once per machine into a template that later clusters copy (a copy is far faster).
  bool CopyTemplate() {
    const fs::path tmpl = fs::temp_directory_path() / ("qvpg-template-" + bin_.parent_path().filename().string() + "-" +
                                                       std::to_string(geteuid()));
    const int lock = open((tmpl.string() + ".lock").c_str(), O_CREAT | O_RDWR, 0600);
    if (lock < 0) return false;
    flock(lock, LOCK_EX);
    if (!fs::exists(tmpl / "PG_VERSION")) {
      // Made beside and renamed when complete, so an interrupted initdb leaves no half template.
      const fs::path fresh = tmpl.string() + ".new";
      std::error_code ec;
      fs::remove_all(fresh, ec);
      fs::remove_all(tmpl, ec);
      fs::create_directories(fresh);
      if (!asUser_.empty()) Shell("chown postgres " + fresh.string());
      const int rc = Shell(asUser_ + (bin_ / "initdb").string() + " -D " + fresh.string() +
                           " -A trust -U postgres --no-sync -E UTF8 >/dev/null 2>&1");
      if (rc != 0 || (fs::rename(fresh, tmpl, ec), ec)) {
        fs::remove_all(fresh, ec);
        flock(lock, LOCK_UN);
        close(lock);
        return false;
      }
    }
    const int rc = Shell("cp -a " + tmpl.string() + " " + (dir_ / "data").string());
    flock(lock, LOCK_UN);
    close(lock);
    if (rc != 0) return false;
    if (!asUser_.empty()) Shell("chown -R postgres " + dir_.string());
    return true;
  }

  fs::path bin_;
  fs::path dir_;
  std::string asUser_;
  bool running_ = false;
  int databases_ = 0;
};

enum class Backend { SQLite, PostgreSQL };
inline std::string BackendName(const testing::TestParamInfo<Backend>& i) {
  return i.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// The address of a fresh database of the given kind (the SQLite file in `dir`); empty and the
// test skipped when PostgreSQL is not installed.
inline std::string NewDatabaseUrl(Backend b, const fs::path& dir) {
  if (b == Backend::SQLite) return "sqlite:" + (dir / "players.db").string();
  PgCluster* pg = PgCluster::Shared();
  if (!pg) return {};
  return pg->NewDatabase();
}

// Skips only when PostgreSQL is not installed; an installed one that does not start is a failure.
#define QV_SKIP_WITHOUT_POSTGRES(url)                                                               \
  if ((url).empty()) {                                                                              \
    if (PgCluster::BinDir().empty()) GTEST_SKIP() << "PostgreSQL is not installed (scripts/setup.sh installs it)"; \
    FAIL() << PgCluster::StartError();                                                              \
  }

// A test run on each database: a fresh one in url_ (a SQLite file in dir_, or a database of the
// process's cluster).
class DatabaseTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    url_ = NewDatabaseUrl(GetParam(), dir_.path());
    QV_SKIP_WITHOUT_POSTGRES(url_);
  }
  TempDir dir_;
  std::string url_;
};

// The same with the store open and migrated.
class StoreTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped()) return;
    store_ = PlayerStore::Open(url_);
    store_->Migrate();
  }
  std::unique_ptr<PlayerStore> store_;
};

inline const std::string& CipherKey() { return DeploymentSettings::Current()->CipherKey; }
inline const std::string& CipherIV() { return DeploymentSettings::Current()->CipherIV; }

inline std::string Encipher(const std::string& plain) {
  return StringCipher::EncryptString(plain, StringCipher::BytesOf(CipherKey()), StringCipher::BytesOf(CipherIV())).value();
}
inline std::string Decipher(const std::string& b64) {
  return StringCipher::DecryptString(b64, StringCipher::BytesOf(CipherKey()), StringCipher::BytesOf(CipherIV())).value();
}

struct Reply {
  int status = 0;
  Json json;  // the deciphered answer (200) or the plain error envelope
};

// Parses an HTTP answer body the way the game does.
inline Reply ReadReply(int status, const std::string& body) {
  Reply r;
  r.status = status;
  Json outer = Json::parse(body, nullptr, false);
  if (status == 200 && outer.is_object() && outer.contains("encrypted_data"))
    r.json = Json::parse(Decipher(outer["encrypted_data"].get<std::string>()), nullptr, false);
  else
    r.json = outer;
  return r;
}

// A request of the game: the record's JSON text.
inline Json AuthJson(const std::string& playerId, int level = 1, const std::string& deviceId = "") {
  Json j = {{"level", level},           {"stars", 0},
            {"undo_count", 4},          {"hint_count", 4},
            {"shuffle_count", 4},       {"platform", 2},
            {"device_ram", 4096},       {"is_notification_allowed", 0},
            {"is_production", 2},       {"session_count", 1},
            {"is_fresh_app_install", true}, {"is_remove_ads_purchased", false},
            {"is_privacy_policy_accepted", false}, {"is_level_1_loaded", false},
            {"player_id", playerId},    {"coins", "100"},
            {"logged_as", "Guest"},     {"media_source", "Organic"},
            {"levels_data", "{\"all_levels\":[]}"}, {"app_id", "com.quorvel.app"},
            {"app_name", "Quorvel"},    {"app_version", "0.1"},
            {"device_id", deviceId.empty() ? "device-of-" + playerId : deviceId},
            {"device_name", "Linux"},   {"device_model", "PC"},
            {"device_version", "6.1"},  {"device_token", ""}};
  return j;
}
inline Json UpdateJson(const std::string& playerId, const std::string& column, const std::string& value) {
  return {{"player_id", playerId}, {"column_name", column}, {"column_value", value}, {"json_data", ""},
          {"action", "SingleReplace"}};
}
inline Json RevokeJson(const std::string& playerId) {
  return {{"level", 1}, {"stars", 0}, {"undo_count", 4}, {"hint_count", 4}, {"shuffle_count", 4},
          {"player_id", playerId}, {"coins", "100"}, {"levels_data", "{\"all_levels\":[]}"}};
}

// The service in this process (no HTTP): requests enciphered, answers deciphered.
class GameCall {
 public:
  explicit GameCall(PlayerStore& store, const fs::path& configDir = QV_SERVER_CONFIG_DIR)
      : configs_(configDir), service_(store, configs_, CipherKey(), CipherIV()) {}
  Reply Call(std::string_view service, const Json& request) { return CallRaw(service, Encipher(request.dump())); }
  Reply CallRaw(std::string_view service, const std::string& encryptedData) {
    const ServiceAnswer a = service_.Handle(service, encryptedData);
    return ReadReply(a.status, a.body);
  }
  GameService& service() { return service_; }

 private:
  ServerConfigFiles configs_;
  GameService service_;
};

// The stored record of a player through the store; none when there is no such player.
inline std::optional<StoredPlayer> Stored(PlayerStore& store, const std::string& id) {
  std::optional<StoredPlayer> p;
  store.Run([&](StoreTransaction& tx) { p = tx.FindPlayer(id, false); });
  return p;
}

// A qvserver process on a free port of 127.0.0.1.
class ServerProcess {
 public:
  ServerProcess(const std::string& dbUrl, const fs::path& dir, std::vector<std::string> extra = {}) {
    portFile_ = dir / ("port-" + std::to_string(++Counter()));
    logFile_ = portFile_.string() + ".log";
    std::vector<std::string> args = {QV_QVSERVER_BIN, "--db", dbUrl, "serve", "--port", "0", "--port-file",
                                     portFile_.string(), "--config-dir", QV_SERVER_CONFIG_DIR, "--threads", "16",
                                     "--db-connections", "8"};
    if (std::find(extra.begin(), extra.end(), "--static") == extra.end())
      args.insert(args.end(), {"--static", std::string(QV_SERVER_CONFIG_DIR) + "/assets"});
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    for (int i = 0; i < 1000 && !fs::exists(portFile_); ++i) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fs::exists(portFile_)) std::ifstream(portFile_) >> port_;
  }
  ~ServerProcess() { Kill(SIGKILL); }

  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  std::string Log() const {
    std::ifstream in(logFile_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Sends the signal and waits for the process; its exit status (-1 when killed by a signal).
  int Kill(int sig) {
    if (pid_ <= 0) return -1;
    kill(pid_, sig);
    int st = 0;
    waitpid(pid_, &st, 0);
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

 private:
  static int& Counter() {
    static int n = 0;
    return n;
  }
  pid_t pid_ = -1;
  int port_ = 0;
  fs::path portFile_;
  std::string logFile_;
};

// Posts a request of the game to a running server.
inline Reply Post(httplib::Client& c, const std::string& service, const Json& request) {
  const auto res = c.Post(("/" + service).c_str(), HttpClient::EncodeForm({{"encrypted_data", Encipher(request.dump())}}),
                          "application/x-www-form-urlencoded");
  if (!res) return {};
  return ReadReply(res->status, res->body);
}

}  // namespace qv::server::test
