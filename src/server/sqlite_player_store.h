// The embedded player store: one SQLite file in WAL mode, every commit synced to disk before the
// answer goes out. Several server processes may share the file on one machine.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "server/player_store.h"

namespace qv::server {

class SqlitePlayerStore : public PlayerStore {
 public:
  // Opens (creating when missing) the file; throws StoreUnavailable when it cannot be opened.
  explicit SqlitePlayerStore(std::filesystem::path file);
  ~SqlitePlayerStore() override;

  int SchemaVersion() override;
  void Migrate(int target = kLatestSchemaVersion) override;
  void Run(const std::function<void(StoreTransaction&)>& work) override;
  std::string Describe() const override;

  struct Connection;

 private:
  std::unique_ptr<Connection> Acquire();
  void Release(std::unique_ptr<Connection> c);

  std::filesystem::path file_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;  // one per thread that has run a request
};

}  // namespace qv::server
