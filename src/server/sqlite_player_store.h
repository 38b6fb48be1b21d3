// The embedded player store: one SQLite file in WAL mode, every commit synced to disk before the
// answer goes out. Several server processes may share the file on one machine.
//
// Group commit: requests that arrive while a commit is being synced wait and then go to disk
// together in the next transaction, each inside its own savepoint, so each stays all-or-nothing
// while one disk sync serves them all.
#pragma once

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "server/player_store.h"

namespace qv::server {

class SqlitePlayerStore : public PlayerStore {
 public:
  // Opens (creating when missing) the file; throws StoreUnavailable when it cannot be opened.
  explicit SqlitePlayerStore(std::filesystem::path file, int busyTimeoutMs = 5000);
  ~SqlitePlayerStore() override;

  int SchemaVersion() override;
  void Migrate(int target = kLatestSchemaVersion) override;
  void Run(const std::function<void(StoreTransaction&)>& work) override;
  std::string Describe() const override;

  struct Connection;

 private:
  std::unique_ptr<Connection> Acquire();
  void Release(std::unique_ptr<Connection> c);

  struct Pending {
    const std::function<void(StoreTransaction&)>* work;
    std::exception_ptr error;
    bool done = false;
  };
  void RunBatch(const std::vector<Pending*>& batch);

  std::filesystem::path file_;
  int busyTimeoutMs_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;

  std::mutex queueMutex_;
  std::condition_variable queueDone_;
  std::vector<Pending*> queue_;
  bool committing_ = false;
};

}  // namespace qv::server
