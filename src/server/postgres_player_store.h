// The player store at scale: PostgreSQL through libpqxx, a pool of connections, every request one
// transaction. Any number of server processes may share one database.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/player_store.h"

namespace pqxx {
class connection_base;
}

namespace qv::server {

class PostgresPlayerStore : public PlayerStore {
 public:
  // Connects once to check the address; throws StoreUnavailable when the database is down.
  PostgresPlayerStore(std::string url, const StoreOptions& options);
  ~PostgresPlayerStore() override;

  int SchemaVersion() override;
  void Migrate(int target = kLatestSchemaVersion) override;
  void Run(const std::function<void(StoreTransaction&)>& work) override;
  void RunOneStatement(const std::function<void(StoreTransaction&)>& work) override;
  std::string Describe() const override;

  struct Connection;

 private:
  // A connection from the pool, opened (again) when it is new or was broken.
  std::unique_ptr<Connection> Acquire();
  void Release(std::unique_ptr<Connection> c, bool broken);
  template <class Tx>
  void RunIn(const std::function<void(StoreTransaction&)>& work);

  std::string url_;
  std::string safeUrl_;
  int capacity_;
  std::mutex mutex_;
  std::condition_variable available_;
  int outstanding_ = 0;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace qv::server
