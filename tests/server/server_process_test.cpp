// qvserver as processes: two servers updating one player at once, kill -9 in the middle of a
// stream of updates, PostgreSQL restarted under a running server, and the admin commands.
#include <gtest/gtest.h>

#include <mutex>

#include "server_test_support.h"

namespace qv::server::test {
namespace {

class Processes : public DatabaseTest {
 protected:
  std::unique_ptr<httplib::Client> ClientOf(const ServerProcess& s) {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", s.port());
    c->set_read_timeout(15, 0);
    return c;
  }
  int Admin(const std::string& args, std::string* out = nullptr) {
    int status = 0;
    const std::string o = ShellOutput(std::string(QV_QVSERVER_BIN) + " --db '" + url_ + "' admin " + args + " 2>&1", &status);
    if (out) *out = o;
    return status;
  }
};

std::string LevelsUpTo(int n) {
  AppDefault::Levels l;
  for (int i = 1; i <= n; ++i) l.all_levels.push_back({i, i % 4, i, 0, 0, 0, true});
  return l.ToJsonText();
}

TEST_P(Processes, TwoServersUpdatingOnePlayerAtOnceLoseNothing) {
  ServerProcess a(url_, dir_.path()), b(url_, dir_.path());
  ASSERT_TRUE(a.ok() && b.ok()) << a.Log() << b.Log();
  auto setup = ClientOf(a);
  ASSERT_EQ(Post(*setup, "player/auth", AuthJson("both")).status, 200);

  // Each column has one writer stream; the streams run at once through both servers.
  constexpr int kSteps = 60;
  std::atomic<int> failures{0};
  const auto stream = [&](const std::string& column, std::function<std::string(int)> value, bool alternate) {
    auto ca = ClientOf(a), cb = ClientOf(b);
    for (int i = 1; i <= kSteps; ++i) {
      httplib::Client& c = alternate && i % 2 ? *cb : *ca;
      if (Post(c, "player/update", UpdateJson("both", column, value(i))).status != 200) ++failures;
    }
  };
  std::thread t1(stream, "coins", [](int i) { return std::to_string(i * 10); }, false);
  std::thread t2(stream, "levels_data", [](int i) { return LevelsUpTo(i); }, true);
  std::thread t3(stream, "hint_count", [](int i) { return std::to_string(i); }, true);
  std::thread t4([&] {
    auto cb = ClientOf(b);
    for (int i = 1; i <= kSteps; ++i)
      if (Post(*cb, "player/update", UpdateJson("both", "undo_count", std::to_string(i))).status != 200) ++failures;
  });
  t1.join();
  t2.join();
  t3.join();
  t4.join();
  EXPECT_EQ(failures, 0);

  auto store = PlayerStore::Open(url_);
  const auto p = Stored(*store, "both");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Int(Col::coins), kSteps * 10);
  EXPECT_EQ(p->Int(Col::hint_count), kSteps);
  EXPECT_EQ(p->Int(Col::undo_count), kSteps);
  AppDefault::Levels levels;
  ASSERT_TRUE(levels.FromJsonText(p->Text(Col::levels_data)));
  EXPECT_EQ(levels.all_levels.size(), static_cast<size_t>(kSteps));  // the last version, whole
}

TEST_P(Processes, AfterKillMinus9EveryAnsweredUpdateIsStored) {
  constexpr int kPlayers = 4;
  auto server = std::make_unique<ServerProcess>(url_, dir_.path());
  ASSERT_TRUE(server->ok()) << server->Log();
  {
    auto c = ClientOf(*server);
    for (int k = 0; k < kPlayers; ++k) ASSERT_EQ(Post(*c, "player/auth", AuthJson("k" + std::to_string(k))).status, 200);
  }
  // Each stream counts its player's coins up and remembers the last value answered 200.
  std::vector<int> answered(kPlayers, 0);
  std::atomic<int> total{0};
  std::vector<std::thread> streams;
  for (int k = 0; k < kPlayers; ++k) {
    streams.emplace_back([&, k] {
      auto c = ClientOf(*server);
      c->set_read_timeout(3, 0);
      for (int i = 1; i < 100000; ++i) {
        const std::string column = i % 5 == 0 ? "levels_data" : "coins";
        const std::string value = column == "coins" ? std::to_string(i) : LevelsUpTo(1 + i % 50);
        const Reply r = Post(*c, "player/update", UpdateJson("k" + std::to_string(k), column, value));
        if (r.status != 200) return;  // the server is gone
        if (column == "coins") answered[k] = i;
        ++total;
      }
    });
  }
  while (total < 300) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  server->Kill(SIGKILL);
  for (auto& t : streams) t.join();

  // A new server on the same database has every answered update (one more may have committed
  // with its answer lost).
  ServerProcess again(url_, dir_.path());
  ASSERT_TRUE(again.ok()) << again.Log();
  auto store = PlayerStore::Open(url_);
  for (int k = 0; k < kPlayers; ++k) {
    const auto p = Stored(*store, "k" + std::to_string(k));
    ASSERT_TRUE(p);
    EXPECT_GE(p->Int(Col::coins), answered[k]) << "player " << k;
    EXPECT_LE(p->Int(Col::coins), answered[k] + 4) << "player " << k;
    AppDefault::Levels levels;
    EXPECT_TRUE(levels.FromJsonText(p->Text(Col::levels_data)));
  }
  auto c = ClientOf(again);
  EXPECT_EQ(Post(*c, "player/update", UpdateJson("k0", "coins", "1")).status, 200);
}

TEST_P(Processes, AdminGrantsShowsAndLists) {
  {
    auto store = PlayerStore::Open(url_);
    store->Migrate();
    GameCall game(*store);
    Json req = AuthJson("admin-p", 7);
    req["coins"] = "350";
    ASSERT_EQ(game.Call("player/auth", req).status, 200);
  }
  std::string out;
  EXPECT_EQ(Admin("grant admin-p --coins 100 --undo 2", &out), 0) << out;
  EXPECT_NE(Admin("grant nobody --coins 100", &out), 0);
  EXPECT_NE(out.find("no such player"), std::string::npos);
  EXPECT_NE(Admin("grant admin-p", &out), 0);  // --coins is required

  ASSERT_EQ(Admin("show admin-p", &out), 0) << out;
  const Json shown = Json::parse(out, nullptr, false);
  ASSERT_TRUE(shown.is_object()) << out;
  EXPECT_EQ(shown["level"], 7);
  EXPECT_EQ(shown["coins"], 350);
  EXPECT_EQ(shown["pending_arrear"]["coins"], 100);
  EXPECT_EQ(shown["pending_arrear"]["undo_count"], 2);
  EXPECT_NE(Admin("show nobody", &out), 0);

  ASSERT_EQ(Admin("list", &out), 0);
  EXPECT_NE(out.find("admin-p"), std::string::npos);

  // Delivered by the next authentication, then no longer pending.
  auto store = PlayerStore::Open(url_);
  GameCall game(*store);
  Json req = AuthJson("admin-p", 7);
  req["coins"] = "350";
  EXPECT_EQ(game.Call("player/auth", req).json["player_data"]["arrear"]["coins"], 100);
  ASSERT_EQ(Admin("show admin-p", &out), 0);
  EXPECT_TRUE(Json::parse(out)["pending_arrear"].is_null());
}

INSTANTIATE_TEST_SUITE_P(Server, Processes, testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

// The database goes away under a running server: requests fail with 503 at once, and the server
// serves again by itself once the database is back.
TEST(ServerPostgresOutage, ARestartedDatabaseFailsCleanlyThenReconnects) {
  TempDir dir;
  const std::string url = NewDatabaseUrl(Backend::PostgreSQL, dir.path());
  QV_SKIP_WITHOUT_POSTGRES(url);
  PgCluster& pg = *PgCluster::Shared();
  ServerProcess server(url, dir.path());
  ASSERT_TRUE(server.ok()) << server.Log();
  httplib::Client c("127.0.0.1", server.port());
  c.set_read_timeout(15, 0);
  // Several connections in the pool have been used before the outage.
  std::vector<std::thread> warm;
  for (int t = 0; t < 4; ++t)
    warm.emplace_back([&, t] {
      httplib::Client wc("127.0.0.1", server.port());
      for (int i = 0; i < 5; ++i) Post(wc, "player/auth", AuthJson("warm" + std::to_string(t)));
    });
  for (auto& t : warm) t.join();
  ASSERT_EQ(Post(c, "player/auth", AuthJson("o1")).status, 200);

  pg.Stop();
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const Reply r = Post(c, "player/update", UpdateJson("o1", "coins", "5"));
    EXPECT_EQ(r.status, 503) << r.json.dump();
    EXPECT_EQ(r.json["status_code"], 503);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  ASSERT_TRUE(pg.Start());
  // Every pooled connection is stale now; each is replaced on its first use.
  for (int i = 0; i < 10; ++i) {
    const Reply r = Post(c, "player/update", UpdateJson("o1", "coins", std::to_string(100 + i)));
    EXPECT_EQ(r.status, 200) << "request " << i << " after the restart: " << r.json.dump();
  }
  auto store = PlayerStore::Open(url);
  EXPECT_EQ(Stored(*store, "o1")->Int(Col::coins), 109);
  EXPECT_NE(server.Log().find("the database is unavailable"), std::string::npos);
}

}  // namespace
}  // namespace qv::server::test
