// qvserver over TLS, and qvtool's load generator against a running server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "server_test_support.h"

namespace qv::server::test {
namespace {

// Runs the built qvserver and qvtool, and the serve script, as child processes and judges them
// from outside: by HTTP answers, exit statuses, logs and files left on disk. A server must be
// listening before a client calls it, so ServerProcess waits for the port file while the script
// test polls a URL. The temporary folder is declared before the server that uses it, so it is
// destroyed after that process has ended.
TEST(ServerTls, ServesHttpsWithTheGivenCertificateAndRefusesABadOne) {
  TempDir dir;
  const fs::path crt = dir.path() / "server.crt", key = dir.path() / "server.key";
  ASSERT_EQ(Shell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                  "subjectAltName=IP:127.0.0.1 -keyout " + key.string() + " -out " + crt.string() + " 2>/dev/null"),
            0);
  const std::string db = "sqlite:" + (dir.path() / "players.db").string();
  ServerProcess server(db, dir.path(), {"--cert", crt.string(), "--key", key.string()});
  ASSERT_TRUE(server.ok()) << server.Log();

  httplib::SSLClient trusted("127.0.0.1", server.port());
  // The certificate is self-signed, so it serves as its own authority.
  trusted.set_ca_cert_path(crt.c_str());
  trusted.enable_server_certificate_verification(true);
  const auto res = trusted.Post("/player/auth", HttpClient::EncodeForm({{"encrypted_data", Encipher(AuthJson("tls").dump())}}),
                                "application/x-www-form-urlencoded");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  const Reply r = ReadReply(res->status, res->body);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.json["player_data"]["player_id"], "tls");

  // Without the certificate trusted the connection is refused by the client.
  httplib::SSLClient untrusted("127.0.0.1", server.port());
  untrusted.enable_server_certificate_verification(true);
  EXPECT_FALSE(untrusted.Get("/health"));

  // A key that does not load: the server does not start.
  std::ofstream(dir.path() / "broken.key") << "not a key";
  // Sharing the folder with the first server is fine, as the port and log files are numbered per
  // process. When this one exits without writing its port file, the constructor's wait ends early
  // and the port stays 0, which makes ok() false.
  ServerProcess broken(db, dir.path(), {"--cert", crt.string(), "--key", (dir.path() / "broken.key").string()});
  EXPECT_FALSE(broken.ok());
  EXPECT_NE(broken.Log().find("does not load"), std::string::npos) << broken.Log();
}

// scripts/serve.sh: qvserver on SQLite in a data folder, the served configuration pointing back at it.
TEST(ServerServeScript, ServesTheShippedFilesFromADataFolder) {
  TempDir dir;
  // A free port: bound and released (another process could take it in between; unlikely here).
  int port = 0;
  {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port in addr is still 0, so the kernel picks a free one; getsockname then reads back
    // which.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    close(sock);
  }
  ASSERT_GT(port, 0);
  // Two levels above the configuration folder, where scripts/serve.sh is looked up.
  const fs::path root = fs::path(QV_SERVER_CONFIG_DIR).parent_path().parent_path();
  const std::string buildDir = fs::path(QV_QVSERVER_BIN).parent_path().string();
  const std::string data = (dir.path() / "data").string();
  const pid_t pid = fork();
  if (pid == 0) {
    // Set after the fork, so the test process keeps its own environment.
    setenv("QV_PORT", std::to_string(port).c_str(), 1);
    setenv("QV_BUILD_DIR", buildDir.c_str(), 1);
    const int fd = open((dir.path() / "serve.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    const std::string script = (root / "scripts/serve.sh").string();
    execl("/bin/bash", "bash", script.c_str(), data.c_str(), static_cast<char*>(nullptr));
    // Reached when bash could not be run. _exit ends the child at once, without returning into a
    // second copy of the test run.
    _exit(127);
  }
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(5, 0);
  auto res = c.Get("/Quorvel/Assets/config.json");
  int st = 0;
  // Up to 500 tries with 10 ms between them, about five seconds when connections are refused
  // immediately. waitpid returns 0 while the script still runs, so an early exit ends the loop
  // too.
  for (int i = 0; i < 500 && !res && waitpid(pid, &st, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    res = c.Get("/Quorvel/Assets/config.json");
  }
  // Must come before the assertion, which returns from the test on failure and would leave the
  // process running.
  if (!res) kill(pid, SIGKILL);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  AppDefault::AwsConfig aws;
  EXPECT_TRUE(aws.FromJsonText(res->body));
  // The served configuration has to carry the port chosen above, not a fixed one.
  EXPECT_EQ(aws.ServerBaseUrl, "http://127.0.0.1:" + std::to_string(port) + "/");
  const Reply r = Post(c, "player/auth", AuthJson("served"));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.json["config_data"]["current_version"], "0.1");
  kill(pid, SIGTERM);
  waitpid(pid, &st, 0);
  // A process killed by SIGTERM's default action would fail WIFEXITED, so this asks for an orderly
  // exit with status 0.
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  EXPECT_TRUE(fs::exists(dir.path() / "data/players.db"));
  EXPECT_TRUE(fs::exists(dir.path() / "data/settings/app_config.json"));
}

TEST(ServerLoadTest, PlayersStreamUpdatesAndTheFiguresArePrinted) {
  TempDir dir;
  const std::string db = "sqlite:" + (dir.path() / "players.db").string();
  ServerProcess server(db, dir.path());
  ASSERT_TRUE(server.ok()) << server.Log();
  int status = 0;
  // Standard output, with the final figures, is captured in out; standard error goes to a file so
  // that the progress text can be checked on its own.
  const std::string out =
      ShellOutput(std::string(QV_QVTOOL_BIN) + " loadtest --url http://127.0.0.1:" + std::to_string(server.port()) +
                      "/ --clients 4 --seconds 1 --levels-every 3 2>" + (dir.path() / "progress").string(),
                  &status);
  EXPECT_EQ(status, 0) << out;
  for (const char* line : {"clients: 4", "auths: 4", "requests/s:", "p50 ms:", "p99 ms:", "errors: 0"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  std::ifstream progress(dir.path() / "progress");
  std::stringstream p;
  p << progress.rdbuf();
  EXPECT_NE(p.str().find("updates"), std::string::npos) << p.str();

  // Four players, each with per-level records that parse and coins counted up.
  auto store = PlayerStore::Open(db);
  std::vector<PlayerSummary> players;
  // The limit of 10 is above the four expected, so surplus players would be noticed.
  store->Run([&](StoreTransaction& tx) { players = tx.ListPlayers(10); });
  ASSERT_EQ(players.size(), 4u);
  for (const auto& s : players) {
    EXPECT_GT(s.coins, 100) << s.player_id;
    AppDefault::Levels levels;
    EXPECT_TRUE(levels.FromJsonText(Stored(*store, s.player_id)->Text(Col::levels_data)));
    EXPECT_FALSE(levels.all_levels.empty());
  }

  // SIGTERM ends the server in order; with no server there the load test fails.
  EXPECT_EQ(server.Kill(SIGTERM), 0);
  ShellOutput(std::string(QV_QVTOOL_BIN) + " loadtest --url http://127.0.0.1:" + std::to_string(server.port()) +
                  "/ --clients 1 --seconds 0.2 --quiet",
              &status);
  EXPECT_NE(status, 0);
}

}  // namespace
}  // namespace qv::server::test
