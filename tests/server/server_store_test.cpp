// The store's transactions under concurrency: each request all or nothing, even when requests
// share one disk sync.
#include <gtest/gtest.h>

#include "server_test_support.h"

namespace qv::server::test {
namespace {

class Store : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    const std::string url = NewDatabaseUrl(GetParam(), dir_.path());
    QV_SKIP_WITHOUT_POSTGRES(url);
    store_ = PlayerStore::Open(url);
    store_->Migrate();
  }
  TempDir dir_;
  std::unique_ptr<PlayerStore> store_;
};

TEST_P(Store, ConcurrentTransactionsAreEachAllOrNothing) {
  constexpr int kThreads = 16, kRounds = 20;
  std::vector<std::thread> threads;
  std::atomic<int> failedAsAsked{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        const std::string id = "t" + std::to_string(t) + "-" + std::to_string(r);
        try {
          store_->Run([&](StoreTransaction& tx) {
            StoredPlayer p = StoredPlayer::Blank();
            p.Set(Col::player_id, id);
            p.Set(Col::level, int64_t{r + 1});
            tx.InsertPlayer(p);
            tx.AddArrear(id, {5, 0, 0, 0}, 1);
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
      expectedFailures += refused;
      std::optional<StoredPlayer> p;
      std::optional<AppDefault::RewardsData> owed;
      store_->Run([&](StoreTransaction& tx) {
        p = tx.FindPlayer(id, false);
        owed = tx.PendingArrears(id);
      });
      EXPECT_EQ(p.has_value(), !refused) << id;
      EXPECT_EQ(owed.has_value(), !refused) << id;
    }
  EXPECT_EQ(failedAsAsked, expectedFailures);
}

INSTANTIATE_TEST_SUITE_P(Db, Store, testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

}  // namespace
}  // namespace qv::server::test
