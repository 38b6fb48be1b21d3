// PostgreSQL store. Statements are prepared once per connection; a broken connection is dropped
// and opened again by the next request, so the server recovers from a database restart by itself.
#include "server/postgres_player_store.h"

#include <ctime>
#include <regex>

#include <pqxx/pqxx>

#include "server/schema_migrations.h"

namespace qv::server {
namespace {

// Conflicts with a concurrent transaction are retried this many times.
constexpr int kAttempts = 5;

// libpq waits this long for a connection before the request fails.
std::string WithConnectTimeout(const std::string& url) {
  // An address that already sets the timeout keeps its own value. Otherwise the separator depends
  // on an earlier query part: "db" becomes "db?connect_timeout=3" and "db?a=1" becomes
  // "db?a=1&connect_timeout=3".
  if (url.find("connect_timeout=") != std::string::npos) return url;
  return url + (url.find('?') == std::string::npos ? "?" : "&") + "connect_timeout=3";
}

// The address for log lines: any password replaced.
std::string HidePassword(const std::string& url) {
  // The user part may not contain a colon, so the first colon after it starts the password:
  // "u:pw@h" becomes "u:***@h". An address without a password does not match and comes back
  // unchanged.
  static const std::regex userinfo(R"(^(postgres(?:ql)?://[^:/@]*):[^@/]*@)");
  static const std::regex param(R"(([?&]password=)[^&]*)");
  return std::regex_replace(std::regex_replace(url, userinfo, "$1:***@"), param, "$1***");
}

struct Statement {
  const char* name;
  std::string text;
};

// The arrears statements return coins, undo, hint and shuffle in the order SumRows reads them.
// take_arrears marks and returns the rows in one UPDATE, so two concurrent calls cannot both
// collect the same bonus.
std::vector<Statement> Statements() {
  const std::string cols = sql::ColumnList();
  std::vector<Statement> s = {
      {"find_player", "SELECT " + cols + " FROM players WHERE player_id = $1"},
      {"find_player_locked", "SELECT " + cols + " FROM players WHERE player_id = $1 FOR UPDATE"},
      {"find_by_device", "SELECT " + cols +
                             " FROM players WHERE device_id = $1 AND device_id <> '' "
                             "ORDER BY updated_unix DESC LIMIT 1"},
      {"insert_player", "INSERT INTO players (" + cols + ") VALUES (" + sql::Placeholders('$') + ")"},
      {"write_player", "UPDATE players SET " + sql::AssignmentsExceptId('$') + " WHERE player_id = $1"},
      {"delete_arrears", "DELETE FROM arrears WHERE player_id = $1"},
      {"delete_player", "DELETE FROM players WHERE player_id = $1"},
      {"list_players",
       "SELECT player_id, level, coins, session_count, join_date_time, updated_unix FROM players "
       "ORDER BY updated_unix DESC, player_id LIMIT $1"},
      {"add_arrear",
       "INSERT INTO arrears (player_id, coins, undo_count, hint_count, shuffle_count, granted_unix) "
       "VALUES ($1, $2, $3, $4, $5, $6)"},
      {"take_arrears",
       "UPDATE arrears SET delivered_unix = $2 WHERE player_id = $1 AND delivered_unix IS NULL "
       "RETURNING coins, undo_count, hint_count, shuffle_count"},
      {"pending_arrears",
       "SELECT coins, undo_count, hint_count, shuffle_count FROM arrears "
       "WHERE player_id = $1 AND delivered_unix IS NULL"},
  };
  return s;
}

// One statement per updatable column; the column name comes from the column table only.
std::string UpdateStatementName(Col c) { return "update_" + std::string(InfoOf(c).name); }

// Integers are sent as decimal text, and PostgreSQL converts them to the type of the target
// column. That lets one list of strings carry both kinds of column.
std::string AsText(const ColumnValue& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  return std::get<std::string>(v);
}

StoredPlayer ReadPlayer(const pqxx::row& r) {
  StoredPlayer p;
  // Reads by position, so the SELECT must name the columns in table order, as sql::ColumnList
  // does. as() throws on NULL, which the NOT NULL columns of the schema rule out.
  for (size_t i = 0; i < kColumnCount; ++i) {
    const auto f = r[static_cast<int>(i)];
    if (Columns()[i].isText)
      p.values[i] = f.as<std::string>();
    else
      p.values[i] = f.as<int64_t>();
  }
  return p;
}

std::optional<AppDefault::RewardsData> SumRows(const pqxx::result& r) {
  // No rows means nothing is owed, which callers can tell apart from a bonus of zero. Rows of 100
  // and 50 coins add 150 to one record.
  if (r.empty()) return std::nullopt;
  AppDefault::RewardsData sum;
  for (const auto& row : r) {
    sum.coins += row[0].as<int64_t>();
    sum.undo_count += static_cast<int32_t>(row[1].as<int64_t>());
    sum.hint_count += static_cast<int32_t>(row[2].as<int64_t>());
    sum.shuffle_count += static_cast<int32_t>(row[3].as<int64_t>());
  }
  return sum;
}

// Maps the store interface to prepared statements on a transaction that RunIn owns, so it must not
// outlive that transaction. The connection must have gone through PrepareAll first, because
// statements are found by name. Committing is left to RunIn.
class PostgresTransaction : public StoreTransaction {
 public:
  explicit PostgresTransaction(pqxx::transaction_base& w) : w_(w) {}

  std::optional<StoredPlayer> FindPlayer(std::string_view id, bool lock) override {
    const auto r = w_.exec_prepared(lock ? "find_player_locked" : "find_player", std::string(id));
    if (r.empty()) return std::nullopt;
    return ReadPlayer(r[0]);
  }
  std::optional<StoredPlayer> FindPlayerByDevice(std::string_view deviceId) override {
    const auto r = w_.exec_prepared("find_by_device", std::string(deviceId));
    if (r.empty()) return std::nullopt;
    return ReadPlayer(r[0]);
  }
  void InsertPlayer(const StoredPlayer& p) override {
    w_.exec_prepared("insert_player", pqxx::prepare::make_dynamic_params(Texts(p)));
  }
  void WritePlayer(const StoredPlayer& p) override {
    w_.exec_prepared("write_player", pqxx::prepare::make_dynamic_params(Texts(p)));
  }
  bool UpdateColumns(std::string_view id, const std::vector<ColumnChange>& changes, int64_t now) override {
    // Each change is a statement of its own that also writes updated_unix. When the player is
    // unknown, the first statement matches no row and the loop ends there.
    for (const auto& [col, value] : changes) {
      const auto r = w_.exec_prepared(UpdateStatementName(col), AsText(value), now, std::string(id));
      if (r.affected_rows() == 0) return false;
    }
    return true;
  }
  bool DeletePlayer(std::string_view id) override {
    // The arrears table has no foreign key to players, so its rows would stay behind without this
    // statement. Only the second delete decides the result.
    w_.exec_prepared("delete_arrears", std::string(id));
    return w_.exec_prepared("delete_player", std::string(id)).affected_rows() > 0;
  }
  std::vector<PlayerSummary> ListPlayers(size_t limit) override {
    std::vector<PlayerSummary> out;
    for (const auto& row : w_.exec_prepared("list_players", static_cast<int64_t>(limit))) {
      PlayerSummary s;
      s.player_id = row[0].as<std::string>();
      s.level = row[1].as<int64_t>();
      s.coins = row[2].as<int64_t>();
      s.session_count = row[3].as<int64_t>();
      s.join_date_time = row[4].as<std::string>();
      s.updated_unix = row[5].as<int64_t>();
      out.push_back(std::move(s));
    }
    return out;
  }
  void AddArrear(std::string_view id, const AppDefault::RewardsData& b, int64_t now) override {
    w_.exec_prepared("add_arrear", std::string(id), b.coins, int64_t{b.undo_count}, int64_t{b.hint_count},
                     int64_t{b.shuffle_count}, now);
  }
  std::optional<AppDefault::RewardsData> TakeArrears(std::string_view id, int64_t now) override {
    return SumRows(w_.exec_prepared("take_arrears", std::string(id), now));
  }
  std::optional<AppDefault::RewardsData> PendingArrears(std::string_view id) override {
    return SumRows(w_.exec_prepared("pending_arrears", std::string(id)));
  }

 private:
  // Keeps the order of the columns, so element 0 is bound as $1, the id. Both insert_player and
  // write_player depend on this numbering.
  static std::vector<std::string> Texts(const StoredPlayer& p) {
    std::vector<std::string> v;
    v.reserve(kColumnCount);
    for (const auto& value : p.values) v.push_back(AsText(value));
    return v;
  }
  pqxx::transaction_base& w_;
};

// Compares the SQLSTATE class, its first two characters: 57P01, an administrator's shutdown,
// matches "57". RunIn drops the connection after such an error and reports StoreUnavailable
// instead of StoreError.
bool IsUnavailable(const pqxx::sql_error& e) {
  const std::string state = e.sqlstate();
  // 08: connection exception, 57: operator intervention (shutdown), 53: insufficient resources.
  return state.rfind("08", 0) == 0 || state.rfind("57", 0) == 0 || state.rfind("53", 0) == 0;
}

// A unique violation counts as a conflict because another process may insert the same player
// between this transaction's read and its insert. The next attempt can then read that row.
bool IsConflict(const pqxx::sql_error& e) {
  const std::string state = e.sqlstate();
  return state == "40001" || state == "40P01" || state == "23505";  // serialization, deadlock, unique
}

}  // namespace

// Prepared statements live in the database session, so the flag describes the current conn only.
// Acquire clears it whenever it opens a new one.
struct PostgresPlayerStore::Connection {
  std::unique_ptr<pqxx::connection> conn;
  bool prepared = false;
};

// At least one connection is allowed; with a capacity of 0 and an empty pool, the wait in Acquire
// would never end.
PostgresPlayerStore::PostgresPlayerStore(std::string url, const StoreOptions& options)
    : url_(WithConnectTimeout(url)), safeUrl_(HidePassword(url)), capacity_(std::max(1, options.connections)) {
  Release(Acquire(), false);
}

PostgresPlayerStore::~PostgresPlayerStore() = default;

std::unique_ptr<PostgresPlayerStore::Connection> PostgresPlayerStore::Acquire() {
  std::unique_ptr<Connection> c;
  {
    std::unique_lock lock(mutex_);
    // outstanding_ counts the connections lent out. A new one is made only when idle_ is empty, so
    // lent and idle connections together stay within capacity_. With a capacity of 2 and both
    // lent, a third request waits for a Release.
    available_.wait(lock, [&] { return !idle_.empty() || outstanding_ < capacity_; });
    ++outstanding_;
    if (!idle_.empty()) {
      c = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  // From here on the mutex is free, so a slow connect does not stop other requests from taking or
  // returning connections. The slot is already reserved by the count above.
  if (!c) c = std::make_unique<Connection>();
  if (!c->conn || !c->conn->is_open()) {
    c->conn.reset();
    c->prepared = false;
    try {
      c->conn = std::make_unique<pqxx::connection>(url_);
    } catch (const std::exception& e) {
      // Gives back the reserved slot before throwing. Otherwise each failed connect would shrink
      // the pool, until requests waited for good.
      Release(nullptr, true);
      throw StoreUnavailable(std::string("cannot connect to the database: ") + e.what());
    }
  }
  return c;
}

// Belongs to exactly one successful Acquire; a second call would make the count too low and let
// the pool outgrow its capacity. A broken connection is closed instead of pooled, but its slot is
// freed all the same, so one waiter is woken.
void PostgresPlayerStore::Release(std::unique_ptr<Connection> c, bool broken) {
  std::lock_guard lock(mutex_);
  --outstanding_;
  if (c && !broken) idle_.push_back(std::move(c));
  available_.notify_one();
}

namespace {

void PrepareAll(pqxx::connection& conn) {
  for (const Statement& s : Statements()) conn.prepare(s.name, s.text);
  for (size_t i = 0; i < kColumnCount; ++i) {
    const Col col = static_cast<Col>(i);
    // A column with UpdateForm::None gets no statement, so UpdateColumns cannot change it.
    if (InfoOf(col).form == UpdateForm::None) continue;
    conn.prepare(UpdateStatementName(col), "UPDATE players SET " + std::string(InfoOf(col).name) +
                                               " = $1, updated_unix = $2 WHERE player_id = $3");
  }
}

int ReadVersion(pqxx::transaction_base& w) {
  // to_regclass gives NULL for a table that does not exist. Selecting from the missing table would
  // raise an error and abort the transaction, which Migrate still needs.
  const auto exists = w.exec("SELECT to_regclass('schema_migrations') IS NOT NULL");
  if (!exists[0][0].as<bool>()) return 0;
  return w.exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations")[0][0].as<int>();
}

}  // namespace

void PostgresPlayerStore::Run(const std::function<void(StoreTransaction&)>& work) { RunIn<pqxx::work>(work); }

void PostgresPlayerStore::RunOneStatement(const std::function<void(StoreTransaction&)>& work) {
  // Without BEGIN, each statement commits by itself: two writes could not be rolled back together,
  // and a row lock would end with the statement that took it.
  RunIn<pqxx::nontransaction>(work);
}

// Lends a connection to the work and sorts failures into a retry, StoreUnavailable, StoreError or
// a plain rethrow. The handlers for specific errors must stay above pqxx::failure, their base
// class, which would otherwise catch them. Each attempt acquires its own connection.
template <class Tx>
void PostgresPlayerStore::RunIn(const std::function<void(StoreTransaction&)>& work) {
  for (int attempt = 1;; ++attempt) {
    auto c = Acquire();
    // A connection that was fine before (a database restart, an idle time-out) fails at its
    // first statement; nothing was committed then, so one fresh connection is tried at once.
    const bool wasOpenBefore = c->prepared;
    try {
      if (!c->prepared) {
        PrepareAll(*c->conn);
        c->prepared = true;
      }
      // When the work throws, tx and w are destroyed before a handler runs, so the transaction is
      // ended before the connection is released.
      Tx w(*c->conn);
      PostgresTransaction tx(w);
      work(tx);
      w.commit();
      Release(std::move(c), false);
      return;
    } catch (const pqxx::in_doubt_error& e) {
      // The connection was lost during the commit, so the changes may already be stored. A retry
      // could apply the work twice, so even a first attempt is reported to the caller.
      Release(std::move(c), true);
      throw StoreUnavailable(std::string("the commit's outcome is unknown: ") + e.what());
    } catch (const pqxx::broken_connection& e) {
      Release(std::move(c), true);
      if (wasOpenBefore && attempt == 1) continue;
      throw StoreUnavailable(std::string("the database connection broke: ") + e.what());
    } catch (const pqxx::sql_error& e) {
      const bool broken = !c->conn->is_open() || IsUnavailable(e);
      Release(std::move(c), broken);
      // Attempts 1 to 4 may start over after a conflict; a deadlock on the fifth falls through and
      // becomes StoreError.
      if (IsConflict(e) && attempt < kAttempts) continue;
      if (broken && wasOpenBefore && attempt == 1) continue;
      if (broken) throw StoreUnavailable(std::string("the database is unavailable: ") + e.what());
      throw StoreError(e.what());
    } catch (const pqxx::failure& e) {
      Release(std::move(c), true);
      throw StoreUnavailable(std::string("database failure: ") + e.what());
    } catch (...) {
      // Exceptions outside the pqxx::failure family, such as those the work throws for its own
      // reasons, reach the caller unchanged, and the connection stays in the pool.
      Release(std::move(c), false);
      throw;
    }
  }
}

int PostgresPlayerStore::SchemaVersion() {
  auto c = Acquire();
  try {
    // Needs no prepared statements, so it also works on an empty database. Nothing is written, so
    // there is no commit.
    pqxx::read_transaction w(*c->conn);
    const int v = ReadVersion(w);
    Release(std::move(c), false);
    return v;
  } catch (const pqxx::failure& e) {
    Release(std::move(c), true);
    throw StoreUnavailable(e.what());
  }
}

void PostgresPlayerStore::Migrate(int target) {
  auto c = Acquire();
  try {
    // Each turn takes the lock, reads the version again and commits one step together with its
    // version row, so a failed step leaves the earlier ones in place. From version 0 to target 2
    // there are three turns: step 1, step 2, and one that finds nothing left.
    for (;;) {
      pqxx::work w(*c->conn);
      // One migrating process at a time; the others wait here and then find nothing to do.
      w.exec("SELECT pg_advisory_xact_lock(7270013)");
      w.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_unix BIGINT NOT NULL)");
      const int current = ReadVersion(w);
      // Compares with the latest known version, not with the target. Migrate(1) on a database at
      // version 2 passes this test and then changes nothing.
      if (current > kLatestSchemaVersion)
        throw StoreError("the database has schema version " + std::to_string(current) +
                         ", newer than this server's " + std::to_string(kLatestSchemaVersion));
      if (current >= target) {
        w.commit();
        break;
      }
      for (const std::string& s : MigrationStatements(SqlDialect::PostgreSQL, current + 1)) w.exec(s);
      w.exec_params("INSERT INTO schema_migrations (version, applied_unix) VALUES ($1, $2)", current + 1,
                    static_cast<int64_t>(std::time(nullptr)));
      w.commit();
    }
  } catch (const StoreError&) {
    // Caught ahead of std::exception so that the message about a newer schema is not wrapped as a
    // failed migration.
    Release(std::move(c), true);
    throw;
  } catch (const pqxx::broken_connection& e) {
    Release(std::move(c), true);
    throw StoreUnavailable(e.what());
  } catch (const std::exception& e) {
    Release(std::move(c), true);
    throw StoreError(std::string("migration failed: ") + e.what());
  }
  // Drop the pooled connections so statements are prepared against the new schema.
  Release(std::move(c), true);
  std::lock_guard lock(mutex_);
  idle_.clear();
}

std::string PostgresPlayerStore::Describe() const { return safeUrl_; }

}  // namespace qv::server
