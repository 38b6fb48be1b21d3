// qvserver over TLS, and qvtool's load generator against a running server.
#include <gtest/gtest.h>

#include "server_test_support.h"

namespace qv::server::test {
namespace {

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
  ServerProcess broken(db, dir.path(), {"--cert", crt.string(), "--key", (dir.path() / "broken.key").string()});
  EXPECT_FALSE(broken.ok());
  EXPECT_NE(broken.Log().find("does not load"), std::string::npos) << broken.Log();
}

TEST(ServerLoadTest, PlayersStreamUpdatesAndTheFiguresArePrinted) {
  TempDir dir;
  const std::string db = "sqlite:" + (dir.path() / "players.db").string();
  ServerProcess server(db, dir.path());
  ASSERT_TRUE(server.ok()) << server.Log();
  int status = 0;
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
