// SQLite store: a connection per worker, each with its own cache of prepared statements.
#include "server/sqlite_player_store.h"

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <unordered_map>

#include <sqlite3.h>

#include "server/schema_migrations.h"

namespace qv::server {
namespace {

// Raises StoreUnavailable for lock, disk and file-access conditions and StoreError for the rest.
// The text comes from the connection when there is one, because it describes the failed call in
// more detail than the generic wording for rc.
[[noreturn]] void Fail(sqlite3* db, int rc, std::string_view what) {
  const std::string msg = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  // The low byte is the primary code and the higher bits refine it: 517 (a BUSY variant, 5 + 2 *
  // 256) is matched here as SQLITE_BUSY.
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
      throw StoreUnavailable(msg);
    default:
      throw StoreError(msg);
  }
}

}  // namespace

// Owns the handle and the statements prepared on it. It is opened with SQLITE_OPEN_NOMUTEX, so
// only one thread may use it at a time.
struct SqlitePlayerStore::Connection {
  sqlite3* db = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements;

  // Statements are finalized before their handle is closed. A failed open can still leave a handle
  // behind, so the pointer decides whether to close.
  ~Connection() {
    for (auto& [sqlText, st] : statements) sqlite3_finalize(st);
    if (db) sqlite3_close_v2(db);
  }

  // A prepared statement, reset and with its bindings cleared.
  sqlite3_stmt* Prepare(const std::string& sqlText) {
    // The cache is keyed by the exact SQL text, and the connection keeps ownership. Asking for the
    // same text again resets the same statement, so a caller must finish reading its rows first.
    auto it = statements.find(sqlText);
    if (it == statements.end()) {
      sqlite3_stmt* st = nullptr;
      const int rc = sqlite3_prepare_v3(db, sqlText.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
      if (rc != SQLITE_OK) Fail(db, rc, "prepare");
      it = statements.emplace(sqlText, st).first;
    }
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }

  void Bind(sqlite3_stmt* st, int index, const ColumnValue& v) {
    int rc;
    if (const auto* i = std::get_if<int64_t>(&v))
      rc = sqlite3_bind_int64(st, index, *i);
    else {
      const auto& s = std::get<std::string>(v);
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so the value need not outlive this call. The
      // length is passed because the text is not measured by a terminator.
      rc = sqlite3_bind_text(st, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) Fail(db, rc, "bind");
  }
  void Bind(sqlite3_stmt* st, int index, std::string_view s) {
    const int rc = sqlite3_bind_text(st, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) Fail(db, rc, "bind");
  }

  // Steps once: true for a row, false when done.
  bool Step(sqlite3_stmt* st) {
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // A failed statement is reset before throwing, so it does not stay active on the connection
    // while the caller rolls back.
    sqlite3_reset(st);
    Fail(db, rc, "step");
  }
  void Exec(const std::string& sqlText) {
    sqlite3_stmt* st = Prepare(sqlText);
    while (Step(st)) {
    }
  }

  // Expects a statement standing on a row whose columns were selected with sql::ColumnList(),
  // since position i is read as Columns()[i]. Values are copied out because the next step or reset
  // invalidates SQLite's text pointer.
  StoredPlayer ReadPlayer(sqlite3_stmt* st) {
    StoredPlayer p;
    for (size_t i = 0; i < kColumnCount; ++i) {
      const int col = static_cast<int>(i);
      if (Columns()[i].isText) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        p.values[i] = std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, col)));
      } else {
        p.values[i] = static_cast<int64_t>(sqlite3_column_int64(st, col));
      }
    }
    return p;
  }
};

namespace {

class SqliteTransaction : public StoreTransaction {
 public:
  explicit SqliteTransaction(SqlitePlayerStore::Connection& c) : c_(c) {}

  std::optional<StoredPlayer> FindPlayer(std::string_view id, bool /*lock: the write lock is held*/) override {
    sqlite3_stmt* st = c_.Prepare("SELECT " + sql::ColumnList() + " FROM players WHERE player_id = ?");
    c_.Bind(st, 1, id);
    std::optional<StoredPlayer> p;
    if (c_.Step(st)) p = c_.ReadPlayer(st);
    // The query stops at its first row without reaching SQLITE_DONE, so the reset is what ends the
    // read. The player has already been copied.
    sqlite3_reset(st);
    return p;
  }

  // An empty device id matches nothing, so players without a device are not mistaken for one
  // another. If several players share a device, the most recently updated one wins.
  std::optional<StoredPlayer> FindPlayerByDevice(std::string_view deviceId) override {
    sqlite3_stmt* st = c_.Prepare("SELECT " + sql::ColumnList() +
                                  " FROM players WHERE device_id = ? AND device_id <> '' "
                                  "ORDER BY updated_unix DESC LIMIT 1");
    c_.Bind(st, 1, deviceId);
    std::optional<StoredPlayer> p;
    if (c_.Step(st)) p = c_.ReadPlayer(st);
    sqlite3_reset(st);
    return p;
  }

  void InsertPlayer(const StoredPlayer& p) override {
    sqlite3_stmt* st = c_.Prepare("INSERT INTO players (" + sql::ColumnList() + ") VALUES (" +
                                  sql::Placeholders('?') + ")");
    for (size_t i = 0; i < kColumnCount; ++i) c_.Bind(st, static_cast<int>(i + 1), p.values[i]);
    while (c_.Step(st)) {
    }
  }

  void WritePlayer(const StoredPlayer& p) override {
    // ?1 reuses the first bound value, so the id has to be the first column. An id that is not in
    // the table changes nothing and raises no error.
    sqlite3_stmt* st = c_.Prepare("UPDATE players SET " + sql::AssignmentsExceptId('?') + " WHERE player_id = ?1");
    for (size_t i = 0; i < kColumnCount; ++i) c_.Bind(st, static_cast<int>(i + 1), p.values[i]);
    while (c_.Step(st)) {
    }
  }

  bool UpdateColumns(std::string_view id, const std::vector<ColumnChange>& changes, int64_t now) override {
    // One UPDATE per changed column keeps the cache at one statement per column instead of one per
    // combination. An empty list returns true without looking for the player or touching
    // updated_unix.
    for (const auto& [col, value] : changes) {
      sqlite3_stmt* st = c_.Prepare("UPDATE players SET " + std::string(InfoOf(col).name) +
                                    " = ?, updated_unix = ? WHERE player_id = ?");
      c_.Bind(st, 1, value);
      c_.Bind(st, 2, ColumnValue(now));
      c_.Bind(st, 3, id);
      while (c_.Step(st)) {
      }
      // SQLite counts matched rows even when the new value equals the old one, so zero means that
      // the player does not exist.
      if (sqlite3_changes(c_.db) == 0) return false;
    }
    return true;
  }

  bool DeletePlayer(std::string_view id) override {
    sqlite3_stmt* st = c_.Prepare("DELETE FROM arrears WHERE player_id = ?");
    c_.Bind(st, 1, id);
    while (c_.Step(st)) {
    }
    st = c_.Prepare("DELETE FROM players WHERE player_id = ?");
    c_.Bind(st, 1, id);
    while (c_.Step(st)) {
    }
    // The count covers only the last DELETE, so the result tells whether the player row existed,
    // however many arrears went before it.
    return sqlite3_changes(c_.db) > 0;
  }

  std::vector<PlayerSummary> ListPlayers(size_t limit) override {
    sqlite3_stmt* st = c_.Prepare(
        "SELECT player_id, level, coins, session_count, join_date_time, updated_unix FROM players "
        "ORDER BY updated_unix DESC, player_id LIMIT ?");
    c_.Bind(st, 1, ColumnValue(static_cast<int64_t>(limit)));
    std::vector<PlayerSummary> out;
    while (c_.Step(st)) {
      PlayerSummary s;
      s.player_id = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      s.level = sqlite3_column_int64(st, 1);
      s.coins = sqlite3_column_int64(st, 2);
      s.session_count = sqlite3_column_int64(st, 3);
      s.join_date_time = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
      s.updated_unix = sqlite3_column_int64(st, 5);
      out.push_back(std::move(s));
    }
    return out;
  }

  // Each grant becomes its own row. delivered_unix is not set here; the two readers below look for
  // rows where it is NULL.
  void AddArrear(std::string_view id, const AppDefault::RewardsData& b, int64_t now) override {
    sqlite3_stmt* st = c_.Prepare(
        "INSERT INTO arrears (player_id, coins, undo_count, hint_count, shuffle_count, granted_unix) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    c_.Bind(st, 1, id);
    c_.Bind(st, 2, ColumnValue(b.coins));
    c_.Bind(st, 3, ColumnValue(int64_t{b.undo_count}));
    c_.Bind(st, 4, ColumnValue(int64_t{b.hint_count}));
    c_.Bind(st, 5, ColumnValue(int64_t{b.shuffle_count}));
    c_.Bind(st, 6, ColumnValue(now));
    while (c_.Step(st)) {
    }
  }

  // Marks and reads the undelivered rows in one statement, so a second call finds nothing left to
  // hand out. If the surrounding savepoint or transaction rolls back, the marks go with it and the
  // rows are pending again.
  std::optional<AppDefault::RewardsData> TakeArrears(std::string_view id, int64_t now) override {
    sqlite3_stmt* st = c_.Prepare(
        "UPDATE arrears SET delivered_unix = ? WHERE player_id = ? AND delivered_unix IS NULL "
        "RETURNING coins, undo_count, hint_count, shuffle_count");
    c_.Bind(st, 1, ColumnValue(now));
    c_.Bind(st, 2, id);
    return SumRows(st);
  }

  std::optional<AppDefault::RewardsData> PendingArrears(std::string_view id) override {
    sqlite3_stmt* st = c_.Prepare(
        "SELECT coins, undo_count, hint_count, shuffle_count FROM arrears "
        "WHERE player_id = ? AND delivered_unix IS NULL");
    c_.Bind(st, 1, id);
    return SumRows(st);
  }

 private:
  // Adds up rows whose columns must be coins, undo, hint and shuffle in that order: grants of 100
  // and 50 coins give 150. No rows gives nullopt, which differs from a grant of zeros.
  std::optional<AppDefault::RewardsData> SumRows(sqlite3_stmt* st) {
    std::optional<AppDefault::RewardsData> sum;
    while (c_.Step(st)) {
      if (!sum) sum.emplace();
      sum->coins += sqlite3_column_int64(st, 0);
      sum->undo_count += static_cast<int32_t>(sqlite3_column_int64(st, 1));
      sum->hint_count += static_cast<int32_t>(sqlite3_column_int64(st, 2));
      sum->shuffle_count += static_cast<int32_t>(sqlite3_column_int64(st, 3));
    }
    return sum;
  }

  SqlitePlayerStore::Connection& c_;
};

}  // namespace

SqlitePlayerStore::SqlitePlayerStore(std::filesystem::path file, int busyTimeoutMs)
    : file_(std::move(file)), busyTimeoutMs_(busyTimeoutMs) {
  Release(Acquire());  // opens now, so a bad path is reported at start
}

SqlitePlayerStore::~SqlitePlayerStore() = default;

std::unique_ptr<SqlitePlayerStore::Connection> SqlitePlayerStore::Acquire() {
  {
    // The lock covers only the idle list; opening a file happens outside it, so a slow open does
    // not hold up threads returning connections.
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto c = std::move(idle_.back());
      idle_.pop_back();
      return c;
    }
  }
  auto c = std::make_unique<Connection>();
  const int rc = sqlite3_open_v2(file_.c_str(), &c->db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) throw StoreUnavailable("cannot open " + file_.string() + ": " + sqlite3_errstr(rc));
  sqlite3_busy_timeout(c->db, busyTimeoutMs_);
  // WAL lets readers run beside the writer; FULL syncs every commit, so an answered update
  // survives a crash or a power cut.
  // Servers setting up a brand-new file at the same moment can be refused the switch for a while
  // (it needs the file to themselves, and SQLite does not always wait for that): try again.
  sqlite3_stmt* st = c->Prepare("PRAGMA journal_mode = WAL");
  bool wal = false;
  // Uses sqlite3_step directly because BUSY is an expected answer here, not an error to throw.
  // With a timeout of 5000 there are at most 501 tries and 500 sleeps; time spent inside the step
  // itself is not counted.
  for (int waitedMs = 0;; waitedMs += 10) {
    const int rc = sqlite3_step(st);
    wal = rc == SQLITE_ROW && std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "wal";
    sqlite3_reset(st);
    // A row naming another mode means the switch was refused for good, so only BUSY and LOCKED are
    // tried again.
    if (wal || (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waitedMs >= busyTimeoutMs_) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!wal) throw StoreUnavailable("cannot switch " + file_.string() + " to WAL mode");
  c->Exec("PRAGMA synchronous = FULL");
  return c;
}

void SqlitePlayerStore::Release(std::unique_ptr<Connection> c) {
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(c));
}

namespace {

// Runs `body` between BEGIN IMMEDIATE and COMMIT; the write lock is taken at the start, so a
// transaction never fails half-way on a lock another writer holds.
template <class F>
void InTransaction(SqlitePlayerStore::Connection& c, F&& body) {
  // Stands outside the try block: if the lock cannot be had, no transaction was opened and there
  // is nothing to roll back.
  c.Exec("BEGIN IMMEDIATE");
  try {
    body();
    c.Exec("COMMIT");
  } catch (...) {
    // Some errors make SQLite roll back by itself, after which autocommit is on again. The plain
    // sqlite3_exec ignores a failing ROLLBACK, so the first exception is the one that reaches the
    // caller.
    if (!sqlite3_get_autocommit(c.db)) sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

int ReadVersion(SqlitePlayerStore::Connection& c) {
  // A query on a missing table would already fail in Prepare, so the catalogue is asked first. A
  // missing or empty table both count as version 0.
  sqlite3_stmt* st = c.Prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'");
  c.Step(st);
  const bool exists = sqlite3_column_int(st, 0) > 0;
  sqlite3_reset(st);
  if (!exists) return 0;
  st = c.Prepare("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
  c.Step(st);
  const int v = sqlite3_column_int(st, 0);
  sqlite3_reset(st);
  return v;
}

}  // namespace

int SqlitePlayerStore::SchemaVersion() {
  auto c = Acquire();
  const int v = ReadVersion(*c);
  Release(std::move(c));
  return v;
}

// Applies one version per transaction: from 1 to target 3, the rounds apply 2, then 3, and the
// third only finds the work done. A failure keeps the versions already committed, and the
// connection is closed instead of going back to the idle list.
void SqlitePlayerStore::Migrate(int target) {
  auto c = Acquire();
  for (;;) {
    bool done = false;
    InTransaction(*c, [&] {
      c->Exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_unix INTEGER NOT NULL)");
      // Read again in each round under the write lock, so two servers migrating together cannot
      // both apply the same version.
      const int current = ReadVersion(*c);
      if (current > kLatestSchemaVersion)
        throw StoreError("the database has schema version " + std::to_string(current) +
                         ", newer than this server's " + std::to_string(kLatestSchemaVersion));
      if (current >= target) {
        done = true;
        return;
      }
      for (const std::string& s : MigrationStatements(SqlDialect::SQLite, current + 1)) {
        const int rc = sqlite3_exec(c->db, s.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) Fail(c->db, rc, "migrate to version " + std::to_string(current + 1));
      }
      sqlite3_stmt* st = c->Prepare("INSERT INTO schema_migrations (version, applied_unix) VALUES (?, ?)");
      c->Bind(st, 1, ColumnValue(int64_t{current + 1}));
      c->Bind(st, 2, ColumnValue(static_cast<int64_t>(std::time(nullptr))));
      while (c->Step(st)) {
      }
    });
    if (done) break;
  }
  // Statements prepared against the old schema are stale now.
  for (auto& [sqlText, st] : c->statements) sqlite3_finalize(st);
  c->statements.clear();
  Release(std::move(c));
}

// Blocks until the work is committed or has failed, and rethrows its failure here. The work may
// run on another caller's thread, and it must not call Run on this store: that call would wait for
// the very batch it belongs to.
void SqlitePlayerStore::Run(const std::function<void(StoreTransaction&)>& work) {
  // The queue points into this stack frame, which stays valid because the function waits for done
  // before it leaves.
  Pending me{&work, nullptr, false};
  std::unique_lock lock(queueMutex_);
  queue_.push_back(&me);
  while (!me.done) {
    if (committing_) {
      queueDone_.wait(lock);
      continue;
    }
    // No commit under way: this thread commits everything queued so far.
    committing_ = true;
    constexpr size_t kMaxBatch = 256;
    // With 300 requests queued, the first batch takes the oldest 256 and leaves 44. This thread's
    // own request may be among those left, in which case the loop goes round again.
    const size_t n = std::min(queue_.size(), kMaxBatch);
    std::vector<Pending*> batch(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    lock.unlock();
    RunBatch(batch);
    lock.lock();
    // done is set under the lock after error was written, so an owner that sees it also sees its
    // error. Waking everyone also lets a thread whose request is still queued lead the next batch.
    for (Pending* p : batch) p->done = true;
    committing_ = false;
    queueDone_.notify_all();
  }
  if (me.error) std::rethrow_exception(me.error);
}

void SqlitePlayerStore::RunBatch(const std::vector<Pending*>& batch) {
  std::unique_ptr<Connection> c;
  try {
    c = Acquire();
    InTransaction(*c, [&] {
      for (Pending* p : batch) {
        // If the second of three requests throws, only its changes are undone, and the first and
        // third still commit.
        c->Exec("SAVEPOINT request");
        try {
          SqliteTransaction tx(*c);
          (*p->work)(tx);
          c->Exec("RELEASE request");
        } catch (...) {
          p->error = std::current_exception();
          c->Exec("ROLLBACK TO request");
          // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE removes it
          // before the next request starts its own.
          c->Exec("RELEASE request");
        }
      }
    });
  } catch (...) {
    // Nothing of the batch reached the disk: every request of it fails.
    for (Pending* p : batch)
      if (!p->error) p->error = std::current_exception();
  }
  // c is null when Acquire itself failed.
  if (c) Release(std::move(c));
}

std::string SqlitePlayerStore::Describe() const { return "sqlite:" + file_.string(); }

}  // namespace qv::server
