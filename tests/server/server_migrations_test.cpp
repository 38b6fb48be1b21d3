// Schema migrations on an empty database, on a database of an older version with players in it,
// and the refusal of a database newer than the program.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "server_test_support.h"

namespace qv::server::test {
namespace {

using Migrations = DatabaseTest;

TEST_P(Migrations, AnEmptyDatabaseIsBroughtToTheLatestVersion) {
  auto store = PlayerStore::Open(url_);
  EXPECT_EQ(store->SchemaVersion(), 0);
  store->Migrate();
  EXPECT_EQ(store->SchemaVersion(), PlayerStore::kLatestSchemaVersion);
  store->Migrate();  // nothing left to do
  EXPECT_EQ(store->SchemaVersion(), PlayerStore::kLatestSchemaVersion);
  GameCall game(*store);
  EXPECT_EQ(game.Call("player/auth", AuthJson("p1")).status, 200);
}

TEST_P(Migrations, AnOlderDatabaseKeepsItsPlayers) {
  {
    auto store = PlayerStore::Open(url_);
    store->Migrate(1);
    ASSERT_EQ(store->SchemaVersion(), 1);
    GameCall game(*store);
    Json req = AuthJson("veteran", 42, "device-V");
    req["coins"] = "4242";
    ASSERT_EQ(game.Call("player/auth", req).status, 200);
    store->Run([](StoreTransaction& tx) { tx.AddArrear("veteran", {10, 0, 0, 0}, 1); });
  }
  auto store = PlayerStore::Open(url_);
  store->Migrate();
  EXPECT_EQ(store->SchemaVersion(), PlayerStore::kLatestSchemaVersion);
  const auto p = Stored(*store, "veteran");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Int(Col::level), 42);
  EXPECT_EQ(p->Int(Col::coins), 4242);
  // The device lookup (indexed by version 2) and the pending bonus still work.
  GameCall game(*store);
  const Reply r = game.Call("player/auth", AuthJson("reinstalled", 1, "device-V"));
  EXPECT_EQ(r.json["player_data"]["player_id"], "veteran");
  EXPECT_EQ(r.json["player_data"]["arrear"]["coins"], 10);
}

TEST_P(Migrations, ServersStartingAtOnceMigrateOnce) {
  // Four processes migrate the same empty database at the same moment; all succeed.
  const fs::path script = dir_.path() / "migrate4.sh";
  std::ofstream out(script);
  out << "fail=0\n";
  for (int i = 0; i < 4; ++i) out << "'" << QV_QVSERVER_BIN << "' --db '" << url_ << "' migrate >/dev/null 2>&1 &\n";
  out << "for job in $(jobs -p); do wait $job || fail=1; done\nexit $fail\n";
  out.close();
  EXPECT_EQ(Shell("bash " + script.string()), 0);
  auto store = PlayerStore::Open(url_);
  EXPECT_EQ(store->SchemaVersion(), PlayerStore::kLatestSchemaVersion);
}

TEST_P(Migrations, ADatabaseNewerThanTheServerIsRefused) {
  {
    auto store = PlayerStore::Open(url_);
    store->Migrate();
    // A later server added version 99; this one must not touch that schema.
    const std::string marker = "INSERT INTO schema_migrations (version, applied_unix) VALUES (99, 0)";
    if (GetParam() == Backend::SQLite) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open((dir_.path() / "players.db").c_str(), &db), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(db, marker.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    } else
      ASSERT_EQ(Shell(PgCluster::Shared()->asUser() + (PgCluster::Shared()->bin() / "psql").string() + " -q '" + url_ +
                      "' -c '" + marker + "' >/dev/null"),
                0);
  }
  auto store = PlayerStore::Open(url_);
  EXPECT_THROW(store->Migrate(), StoreError);
  ServerProcess server(url_, dir_.path());
  EXPECT_FALSE(server.ok());
  EXPECT_NE(server.Log().find("newer than this server"), std::string::npos) << server.Log();
}

INSTANTIATE_TEST_SUITE_P(Server, Migrations, testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

}  // namespace
}  // namespace qv::server::test
