// qvserver: the reference game server (serve), its schema (migrate) and the studio's admin
// commands (grant, show, list). Results go to standard output, log lines to standard error.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "platform/core/log.h"
#include "server/analytics_events.h"
#include "server/game_service.h"
#include "server/http_front.h"
#include "server/player_store.h"
#include "server/server_config_files.h"
#include "state/deployment_settings.h"

namespace {

using namespace qv::server;

// Reads the command line and runs one subcommand: the server, a schema migration or an admin
// command. main binds the options to structs like this one, parses, copies the shared database
// address into it and passes it on. Serve, Migrate and AdminCommand return the process exit code
// and turn database exceptions into a message and a 1. In Serve the order matters: the schema is
// migrated before the service exists, and signals are blocked before the port is bound.
struct ServeOptions {
  std::string db = "sqlite:qvserver.db";
  HttpOptions http;
  std::string staticDir;
  std::string configDir;
  std::string portFile;
  std::string certFile;
  std::string keyFile;
  int connections = 32;
};

std::unique_ptr<PlayerStore> OpenStore(const std::string& url, int connections) {
  StoreOptions o;
  o.connections = connections;
  return PlayerStore::Open(url, o);
}

int Serve(ServeOptions o) {
  const auto settings = qv::DeploymentSettings::Current();
  // Checked first, so a server with malformed settings ends before it opens or migrates the
  // database.
  if (!qv::DeploymentSettings::IsValidCipherKey(settings->CipherKey) ||
      !qv::DeploymentSettings::IsValidCipherIV(settings->CipherIV)) {
    spdlog::error("qvserver:Serve => the cipher key or IV of the deployment settings has the wrong form");
    return 1;
  }
  std::unique_ptr<PlayerStore> store;
  try {
    store = OpenStore(o.db, o.connections);
    store->Migrate();
  } catch (const std::exception& e) {
    spdlog::error("qvserver:Serve => cannot use the database: {}", e.what());
    return 1;
  }
  if (o.configDir.empty()) spdlog::warn("qvserver:Serve => no --config-dir; answers carry no server settings");
  // Without a folder, a path that should not exist makes both files count as missing. An empty
  // path would instead look for them in the working directory.
  ServerConfigFiles configs(o.configDir.empty() ? std::filesystem::path("/nonexistent") : std::filesystem::path(o.configDir));
  GameService service(*store, configs, settings->CipherKey, settings->CipherIV);
  o.http.staticDir = o.staticDir;
  o.http.certFile = o.certFile;
  o.http.keyFile = o.keyFile;
  HttpFront front(service, o.http);

  // SIGINT and SIGTERM end the server in order; every thread started below inherits the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // A blocked signal stays pending until sigwait takes it. Unblocked, its default action would end
  // the process at once, without front.Stop().
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  AnalyticsEventStore::OpenFor(o.db);
  if (!front.Bind()) return 1;
  const bool tls = !o.certFile.empty();
  spdlog::info("qvserver:Serve => listening on {}://{}:{} with {}", tls ? "https" : "http", o.http.host, front.port(),
               store->Describe());
  if (!o.portFile.empty()) {
    // The port is written under a temporary name and then renamed, so a program waiting for the
    // file never reads half of it. The stream is a temporary object, closed at the end of its
    // statement and thus before the rename. front.port() gives the real port when --port is 0.
    const std::string tmp = o.portFile + ".tmp";
    std::ofstream(tmp) << front.port() << "\n";
    std::filesystem::rename(tmp, o.portFile);
  }
  // Stop runs on an ordinary thread rather than in a signal handler, so it is not limited to
  // async-signal-safe calls and logging is allowed.
  std::thread waiter([&] {
    int sig = 0;
    sigwait(&signals, &sig);
    spdlog::info("qvserver:Serve => stopping (signal {})", sig);
    front.Stop();
  });
  front.Run();
  // Run ended without a signal (it could not serve): wake the waiter.
  pthread_kill(waiter.native_handle(), SIGTERM);
  // The waiter refers to the local signals and front, so it must end before they do. Destroying a
  // thread that is still joinable would also terminate the process.
  waiter.join();
  return 0;
}

int Migrate(const std::string& db, int target) {
  try {
    auto store = OpenStore(db, 1);
    const int before = store->SchemaVersion();
    // 0 is the default of --to and selects the latest version. An empty database then prints "0 ->
    // 2", and a second run prints "2 -> 2".
    store->Migrate(target > 0 ? target : PlayerStore::kLatestSchemaVersion);
    std::cout << "schema version " << before << " -> " << store->SchemaVersion() << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "qvserver migrate: " << e.what() << "\n";
    return 1;
  }
}

// The whole stored record as JSON, the per-level records as an object.
nlohmann::ordered_json RecordJson(const StoredPlayer& p, const std::optional<qv::AppDefault::RewardsData>& pending) {
  nlohmann::ordered_json j;
  for (size_t i = 0; i < kColumnCount; ++i) {
    const ColumnInfo& c = Columns()[i];
    if (c.isText)
      j[std::string(c.name)] = std::get<std::string>(p.values[i]);
    else
      j[std::string(c.name)] = std::get<int64_t>(p.values[i]);
  }
  // Replaces the raw text set in the loop with the parsed levels. Empty or damaged text does not
  // parse and stays in the output as a string.
  auto levels = nlohmann::ordered_json::parse(p.Text(Col::levels_data), nullptr, false);
  if (!levels.is_discarded()) j["levels_data"] = std::move(levels);
  // The key is present in either case, with null when nothing is owed.
  j["pending_arrear"] = pending ? pending->ToJson() : nlohmann::ordered_json();
  return j;
}

struct GrantOptions {
  std::string player;
  int64_t coins = 0;
  int undo = 0, hint = 0, shuffle = 0;
};

// One connection is enough, since a command runs its transactions one after another. The body's
// return value becomes the exit code, and an exception from opening, migrating or the body itself
// gives 1.
int AdminCommand(const std::string& db, const std::function<int(PlayerStore&)>& body) {
  try {
    auto store = OpenStore(db, 1);
    if (store->SchemaVersion() < PlayerStore::kLatestSchemaVersion) store->Migrate();
    return body(*store);
  } catch (const std::exception& e) {
    std::cerr << "qvserver admin: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  spdlog::set_default_logger(spdlog::stderr_color_mt("qvserver"));
  spdlog::set_pattern("%Y-%m-%dT%H:%M:%S.%e %^%l%$ %v");
  qv::log::SetConsoleLevel(qv::log::Level::Info);

  CLI::App app{"Quorvel game server"};
  app.require_subcommand(1);
  std::string db = "sqlite:qvserver.db";
  // Defined on the app, so all subcommands share one address. The environment variable counts only
  // when the option is not given.
  app.add_option("--db", db, "sqlite:FILE or postgresql://…")->envname("QV_SERVER_DB");

  ServeOptions serve;
  auto* serveCmd = app.add_subcommand("serve", "serve the game's requests");
  serveCmd->add_option("--host", serve.http.host, "address to listen on")->capture_default_str();
  serveCmd->add_option("--port", serve.http.port, "port (0: any free port)")->capture_default_str();
  serveCmd->add_option("--port-file", serve.portFile, "write the port here once listening");
  serveCmd->add_option("--static", serve.staticDir, "folder served as /Quorvel/Assets/ (config.json, notification_message.json)");
  serveCmd->add_option("--config-dir", serve.configDir, "folder of app_config.json and ads_config.json");
  serveCmd->add_option("--threads", serve.http.threads, "request threads")->capture_default_str();
  serveCmd->add_option("--db-connections", serve.connections, "PostgreSQL connections")->capture_default_str();
  serveCmd->add_option("--max-body", serve.http.maxBodyBytes, "largest request body in bytes")->capture_default_str();
  auto* cert = serveCmd->add_option("--cert", serve.certFile, "TLS certificate (PEM)");
  auto* key = serveCmd->add_option("--key", serve.keyFile, "TLS private key (PEM)");
  // Neither TLS file is accepted without the other, so Serve can tell https from http by certFile
  // alone.
  cert->needs(key);
  key->needs(cert);

  int target = 0;
  auto* migrateCmd = app.add_subcommand("migrate", "bring the database schema up to date");
  migrateCmd->add_option("--to", target, "stop at this schema version");

  auto* admin = app.add_subcommand("admin", "inspect players and grant bonuses");
  admin->require_subcommand(1);
  GrantOptions grant;
  auto* grantCmd = admin->add_subcommand("grant", "owe a player a bonus, delivered once at the next launch");
  grantCmd->add_option("PLAYER", grant.player)->required();
  // Required, but 0 is allowed for a bonus of undo, hint or shuffle alone. Negative amounts are
  // refused, so a grant cannot take anything away.
  grantCmd->add_option("--coins", grant.coins)->required()->check(CLI::Range(int64_t{0}, int64_t{1'000'000'000}));
  grantCmd->add_option("--undo", grant.undo)->check(CLI::Range(0, 1000));
  grantCmd->add_option("--hint", grant.hint)->check(CLI::Range(0, 1000));
  grantCmd->add_option("--shuffle", grant.shuffle)->check(CLI::Range(0, 1000));
  std::string showPlayer;
  auto* showCmd = admin->add_subcommand("show", "print a player's record");
  showCmd->add_option("PLAYER", showPlayer)->required();
  size_t limit = 100;
  auto* listCmd = admin->add_subcommand("list", "list players, most recently seen first");
  listCmd->add_option("--limit", limit)->capture_default_str();
  auto* statsCmd = AnalyticsEventStore::AddStatsCommand(*admin);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A request for help also arrives here as a ParseError; app.exit prints the text and returns 0
    // for it, and a nonzero code for real errors.
    return app.exit(e);
  }

  if (*serveCmd) {
    serve.db = db;
    return Serve(serve);
  }
  if (*migrateCmd) return Migrate(db, target);
  if (*statsCmd) return AnalyticsEventStore::RunStats(db);
  if (*grantCmd) {
    return AdminCommand(db, [&](PlayerStore& store) {
      bool found = false;
      store.Run([&](StoreTransaction& tx) {
        // The lock keeps another transaction from deleting the player between this check and
        // AddArrear, which no foreign key would stop. found is assigned afresh each time, so a
        // repeated attempt replaces the earlier answer.
        found = tx.FindPlayer(grant.player, true).has_value();
        if (!found) return;
        qv::AppDefault::RewardsData bonus;
        bonus.coins = grant.coins;
        bonus.undo_count = grant.undo;
        bonus.hint_count = grant.hint;
        bonus.shuffle_count = grant.shuffle;
        tx.AddArrear(grant.player, bonus, static_cast<int64_t>(std::time(nullptr)));
      });
      if (!found) {
        std::cerr << "qvserver admin grant: no such player\n";
        return 1;
      }
      std::cout << "granted " << grant.coins << " coins, " << grant.undo << " undo, " << grant.hint << " hint, "
                << grant.shuffle << " shuffle to " << grant.player << "\n";
      return 0;
    });
  }
  if (*showCmd) {
    return AdminCommand(db, [&](PlayerStore& store) {
      std::optional<StoredPlayer> p;
      std::optional<qv::AppDefault::RewardsData> pending;
      store.Run([&](StoreTransaction& tx) {
        p = tx.FindPlayer(showPlayer, false);
        // PendingArrears only reads, so showing a player leaves the bonus owed; TakeArrears would
        // mark it delivered.
        if (p) pending = tx.PendingArrears(showPlayer);
      });
      if (!p) {
        std::cerr << "qvserver admin show: no such player\n";
        return 1;
      }
      // Invalid UTF-8 in a stored text is printed as a replacement character. The default handler
      // would throw, and the whole record would be lost.
      std::cout << RecordJson(*p, pending).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
      return 0;
    });
  }
  if (*listCmd) {
    return AdminCommand(db, [&](PlayerStore& store) {
      std::vector<PlayerSummary> players;
      // The work replaces the list and prints nothing, so a repeated attempt cannot show a row
      // twice.
      store.Run([&](StoreTransaction& tx) { players = tx.ListPlayers(limit); });
      std::printf("%-32s %6s %12s %9s  %s\n", "player_id", "level", "coins", "sessions", "joined");
      for (const auto& s : players)
        std::printf("%-32s %6lld %12lld %9lld  %s\n", s.player_id.c_str(), static_cast<long long>(s.level),
                    static_cast<long long>(s.coins), static_cast<long long>(s.session_count), s.join_date_time.c_str());
      return 0;
    });
  }
  return 0;
}
