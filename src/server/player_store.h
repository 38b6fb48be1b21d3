// Storage of the server's players behind one interface: SQLite for one machine, PostgreSQL for
// many server processes. Every request runs as one transaction through Run.
//
//   auto store = PlayerStore::Open("sqlite:/srv/qv/players.db");
//   store->Migrate();
//   store->Run([&](StoreTransaction& tx) { if (auto p = tx.FindPlayer(id, true)) ...; });
//
// Run may call its work again after a conflict with another process, so the work must only read
// and write through the transaction and build its answer from what it read.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/player_columns.h"
#include "state/app_default.h"

namespace qv::server {

// One stored player: a value per column.
struct StoredPlayer {
  std::array<ColumnValue, kColumnCount> values;

  // A player with every column at its empty value (0 or "").
  static StoredPlayer Blank();
  int64_t Int(Col c) const;
  const std::string& Text(Col c) const;
  void Set(Col c, ColumnValue v) { values[static_cast<size_t>(c)] = std::move(v); }
};

struct PlayerSummary {
  std::string player_id;
  int64_t level = 0;
  int64_t coins = 0;
  int64_t session_count = 0;
  std::string join_date_time;
  int64_t updated_unix = 0;
};

using ColumnChange = std::pair<Col, ColumnValue>;

// The database cannot be reached or is busy: the request may succeed later (HTTP 503).
class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Anything else the database refused (HTTP 500); nothing of the transaction is kept.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StoreTransaction {
 public:
  virtual ~StoreTransaction() = default;

  // Players
  // `lock`: the row stays locked until the transaction ends (read, decide, write).
  virtual std::optional<StoredPlayer> FindPlayer(std::string_view playerId, bool lock) = 0;
  // The most recently updated player of a device.
  virtual std::optional<StoredPlayer> FindPlayerByDevice(std::string_view deviceId) = 0;
  virtual void InsertPlayer(const StoredPlayer& player) = 0;
  // Writes every column of an existing player.
  virtual void WritePlayer(const StoredPlayer& player) = 0;
  // Sets the given columns (and updated_unix); false when there is no such player.
  virtual bool UpdateColumns(std::string_view playerId, const std::vector<ColumnChange>& changes,
                             int64_t nowUnix) = 0;
  // Deletes the player and its arrears; false when there was none.
  virtual bool DeletePlayer(std::string_view playerId) = 0;
  virtual std::vector<PlayerSummary> ListPlayers(size_t limit) = 0;

  // Arrears: bonuses owed to a player, each delivered once.
  virtual void AddArrear(std::string_view playerId, const AppDefault::RewardsData& bonus, int64_t nowUnix) = 0;
  // The sum of every undelivered bonus, now marked delivered; none when nothing is owed.
  virtual std::optional<AppDefault::RewardsData> TakeArrears(std::string_view playerId, int64_t nowUnix) = 0;
  virtual std::optional<AppDefault::RewardsData> PendingArrears(std::string_view playerId) = 0;
};

struct StoreOptions {
  int connections = 16;       // PostgreSQL: connections kept open (requests wait for a free one)
  int busyTimeoutMs = 5000;   // SQLite: how long a request waits for another process's write lock
};

class PlayerStore {
 public:
  virtual ~PlayerStore() = default;

  // "sqlite:FILE" or a PostgreSQL address ("postgresql://…" or "postgres://…"). Throws
  // std::invalid_argument for any other form, StoreUnavailable when the database cannot be opened.
  static std::unique_ptr<PlayerStore> Open(const std::string& url, const StoreOptions& options = {});

  // Schema
  static constexpr int kLatestSchemaVersion = 2;
  // 0 for an empty database.
  virtual int SchemaVersion() = 0;
  // Applies the missing migrations up to `target`, each in its own transaction; safe when several
  // processes start at once. Throws StoreError for a database newer than this program.
  virtual void Migrate(int target = kLatestSchemaVersion) = 0;

  // One transaction: committed when `work` returns, rolled back when it throws.
  virtual void Run(const std::function<void(StoreTransaction&)>& work) = 0;
  // The same for work that writes with exactly one statement (a one-column update), which the
  // database runs as a transaction of its own, without the round trips of BEGIN and COMMIT.
  virtual void RunOneStatement(const std::function<void(StoreTransaction&)>& work) { Run(work); }

  // The address without any password, for log lines.
  virtual std::string Describe() const = 0;
};

// The shared SQL of both databases (column lists from the column table, never from requests).
namespace sql {
std::string ColumnList();                   // "player_id, device_id, …"
// "?1, ?2, …" (SQLite) or "$1, $2, …" (PostgreSQL): parameter i is column i.
std::string Placeholders(char marker);
// "device_id = ?2, …": every column but the id, numbered as in the column list.
std::string AssignmentsExceptId(char marker);
}  // namespace sql

}  // namespace qv::server
