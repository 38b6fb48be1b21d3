// The store's transactions under concurrency: each request all or nothing, even when requests
// share one disk sync.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "server_test_support.h"

namespace qv::server::test {
namespace {

using Store = StoreTest;

// Drives the store from many threads, then reads back what was kept, and checks how a held or
// unopenable SQLite file surfaces as a status or an exception. An exception thrown inside Run is
// both how a transaction is abandoned and what the threads count. The concurrent test uses the
// fixture's migrated store on either database; the lock test makes its own SQLite file, because it
// needs a second connection to it.
TEST_P(Store, ConcurrentTransactionsAreEachAllOrNothing) {
  constexpr int kThreads = 16, kRounds = 20;
  std::vector<std::thread> threads;
  std::atomic<int> failedAsAsked{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        // Thread and round make the id unique, so the transactions compete for the store and not
        // for the same player.
        const std::string id = "t" + std::to_string(t) + "-" + std::to_string(r);
        try {
          store_->Run([&](StoreTransaction& tx) {
            StoredPlayer p = StoredPlayer::Blank();
            p.Set(Col::player_id, id);
            p.Set(Col::level, int64_t{r + 1});
            tx.InsertPlayer(p);
            tx.AddArrear(id, {5, 0, 0, 0}, 1);
            // Thrown after both writes, so there is something to undo. Thread 1 is refused in
            // round 2 (sum 3) and commits in round 3 (sum 4).
            if ((t + r) % 3 == 0) throw std::runtime_error("refused after writing");
          });
        } catch (const std::runtime_error&) {
          ++failedAsAsked;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  int expectedFailures = 0;
  for (int t = 0; t < kThreads; ++t)
    for (int r = 0; r < kRounds; ++r) {
      const std::string id = "t" + std::to_string(t) + "-" + std::to_string(r);
      const bool refused = (t + r) % 3 == 0;
      // Comes to 107 of the 320 transactions.
      expectedFailures += refused;
      std::optional<StoredPlayer> p;
      std::optional<AppDefault::RewardsData> owed;
      store_->Run([&](StoreTransaction& tx) {
        p = tx.FindPlayer(id, false);
        owed = tx.PendingArrears(id);
      });
      // Player and arrear are checked separately, so a half-kept transaction shows up.
      EXPECT_EQ(p.has_value(), !refused) << id;
      EXPECT_EQ(owed.has_value(), !refused) << id;
    }
  EXPECT_EQ(failedAsAsked, expectedFailures);
}

// Another process holds the write lock: the request fails as unavailable after the wait, stores
// nothing, and the next one succeeds once the lock is gone. A file that cannot be opened is
// reported at start.
TEST(ServerSqliteStore, ALockedOrUnopenableFileFailsCleanly) {
  TempDir dir;
  const fs::path file = dir.path() / "players.db";
  StoreOptions options;
  options.busyTimeoutMs = 100;
  auto store = PlayerStore::Open("sqlite:" + file.string(), options);
  store->Migrate();
  GameCall game(*store);
  ASSERT_EQ(game.Call("player/auth", AuthJson("p1")).status, 200);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // EXCLUSIVE takes the lock at once; a plain BEGIN would hold none until its first statement.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const Reply r = game.Call("player/update", UpdateJson("p1", "coins", "999"));
  EXPECT_EQ(r.status, 503) << r.json.dump();
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // 100 is the coin count AuthJson sent, so the refused 999 left no trace.
  EXPECT_EQ(Stored(*store, "p1")->Int(Col::coins), 100);
  EXPECT_EQ(game.Call("player/update", UpdateJson("p1", "coins", "999")).status, 200);

  EXPECT_THROW(PlayerStore::Open("sqlite:" + dir.path().string()), StoreUnavailable);  // a folder
  EXPECT_THROW(PlayerStore::Open("sqlite:/nonexistent-dir/x/players.db"), StoreUnavailable);
  EXPECT_THROW(PlayerStore::Open("mysql://somewhere"), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Server, Store, testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

}  // namespace
}  // namespace qv::server::test
