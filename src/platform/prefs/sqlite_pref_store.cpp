#include "platform/prefs/sqlite_pref_store.h"

#include <sqlite3.h>

#include <ctime>
#include <system_error>

#include "platform/core/app_paths.h"
#include "platform/core/log.h"

namespace qv {
namespace {

// One table; the value column has no declared type, so each value keeps the type it was written with.
constexpr const char* kCreateSchema = "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Result codes that mean the file itself is not a usable store (as opposed to locked or unwritable).
bool IsBadFile(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT ||
         primary == SQLITE_SCHEMA;
}

// Steps a statement that was bound by the caller and resets it afterwards.
struct StmtScope {
  sqlite3_stmt* s;
  explicit StmtScope(sqlite3_stmt* stmt) : s(stmt) {}
  ~StmtScope() {
    if (!s) return;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
};

void BindKey(sqlite3_stmt* s, const std::string& key) {
  sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::filesystem::path SqlitePrefStore::DefaultPath() { return AppPaths::DataDir() / "prefs.sqlite3"; }

SqlitePrefStore::SqlitePrefStore(std::filesystem::path path) : path_(std::move(path)) {
  std::error_code ec;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  if (OpenFile()) return;
  if (!movedAside_.empty() && OpenFile()) return;
  log::Errorf("SqlitePrefStore:Open => cannot use '{}'; preferences are kept in memory for this run",
              path_.string());
  OpenInMemory();
}

SqlitePrefStore::~SqlitePrefStore() {
  Flush();
  Close();
}

// Opening

bool SqlitePrefStore::OpenFile() {
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    log::Errorf("SqlitePrefStore:Open => '{}': {}", path_.string(), db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    const bool bad = IsBadFile(rc);
    Close();
    if (bad && movedAside_.empty()) MoveAside(sqlite3_errstr(rc));
    return false;
  }
  sqlite3_busy_timeout(db_, 1000);
  // WAL with a full sync on every commit: a committed Flush survives a kill or a power cut.
  rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    const std::string why = sqlite3_errmsg(db_);
    Close();
    if (IsBadFile(rc) && movedAside_.empty()) {
      MoveAside(why);
    } else {
      log::Errorf("SqlitePrefStore:Open => '{}': {}", path_.string(), why);
    }
    return false;
  }
  if (!CheckOrCreateSchema()) return false;
  return Prepare();
}

bool SqlitePrefStore::CheckOrCreateSchema() {
  // Which tables are there, and is the file sound?
  std::vector<std::string> tables;
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type='table'", -1, &s, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW)
    tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  if (rc == SQLITE_DONE) rc = SQLITE_OK;
  sqlite3_finalize(s);

  std::string problem;
  if (rc != SQLITE_OK) {
    if (!IsBadFile(rc)) {
      log::Errorf("SqlitePrefStore:Open => '{}': {}", path_.string(), sqlite3_errmsg(db_));
      Close();
      return false;
    }
    problem = sqlite3_errmsg(db_);
  } else if (tables.empty()) {
    if (!Exec(kCreateSchema)) {
      Close();
      return false;
    }
    return true;
  } else if (tables.size() != 1 || tables[0] != "prefs") {
    problem = "unexpected tables";
  } else {
    std::vector<std::string> columns;
    rc = sqlite3_prepare_v2(db_, "SELECT name FROM pragma_table_info('prefs')", -1, &s, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW)
      columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    if (columns != std::vector<std::string>{"key", "value"}) problem = "unexpected columns";
  }
  if (problem.empty()) {
    std::string check;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &s, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW)
      check = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    if (check != "ok") problem = check.empty() ? std::string(sqlite3_errmsg(db_)) : check;
  }
  if (problem.empty()) return true;
  Close();
  if (movedAside_.empty()) MoveAside(problem);
  return false;
}

void SqlitePrefStore::MoveAside(const std::string& why) {
  std::filesystem::path target = path_.string() + ".corrupt-" + UtcStamp();
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(target, ec); ++n)
    target = path_.string() + ".corrupt-" + UtcStamp() + "-" + std::to_string(n);
  std::filesystem::rename(path_, target, ec);
  if (ec) {
    log::Errorf("SqlitePrefStore:Open => '{}' is unreadable ({}) and cannot be moved aside: {}", path_.string(),
                why, ec.message());
    return;
  }
  // The journal files belong to the bad store; they move with it.
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::filesystem::path side = path_.string() + suffix;
    if (std::filesystem::exists(side, ec)) std::filesystem::rename(side, target.string() + suffix, ec);
  }
  movedAside_ = target;
  log::Errorf("SqlitePrefStore:Open => '{}' is unreadable ({}); moved to '{}', starting a fresh store",
              path_.string(), why, target.string());
}

void SqlitePrefStore::OpenInMemory() {
  Close();
  inMemory_ = true;
  if (sqlite3_open(":memory:", &db_) != SQLITE_OK || !Exec(kCreateSchema) || !Prepare()) {
    log::Error("SqlitePrefStore:Open => cannot even open an in-memory store");
    Close();
  }
}

bool SqlitePrefStore::Prepare() {
  const struct {
    sqlite3_stmt** stmt;
    const char* sql;
  } all[] = {
      {&get_, "SELECT value FROM prefs WHERE key = ?1"},
      {&set_, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)"},
      {&del_, "DELETE FROM prefs WHERE key = ?1"},
      {&keys_, "SELECT key FROM prefs ORDER BY key"},
  };
  for (const auto& one : all) {
    if (sqlite3_prepare_v3(db_, one.sql, -1, SQLITE_PREPARE_PERSISTENT, one.stmt, nullptr) != SQLITE_OK) {
      log::Errorf("SqlitePrefStore:Open => cannot prepare statements: {}", sqlite3_errmsg(db_));
      Close();
      return false;
    }
  }
  return true;
}

void SqlitePrefStore::Close() {
  for (sqlite3_stmt** s : {&get_, &set_, &del_, &keys_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  inTransaction_ = false;
}

bool SqlitePrefStore::Exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
  log::Errorf("SqlitePrefStore:Exec => '{}' failed: {}", sql, err ? err : sqlite3_errmsg(db_));
  sqlite3_free(err);
  return false;
}

// Reads

int64_t SqlitePrefStore::GetInt(const std::string& key, int64_t def) const {
  if (!get_) return def;
  StmtScope scope(get_);
  BindKey(get_, key);
  if (sqlite3_step(get_) != SQLITE_ROW || sqlite3_column_type(get_, 0) != SQLITE_INTEGER) return def;
  return sqlite3_column_int64(get_, 0);
}

double SqlitePrefStore::GetFloat(const std::string& key, double def) const {
  if (!get_) return def;
  StmtScope scope(get_);
  BindKey(get_, key);
  if (sqlite3_step(get_) != SQLITE_ROW || sqlite3_column_type(get_, 0) != SQLITE_FLOAT) return def;
  return sqlite3_column_double(get_, 0);
}

std::string SqlitePrefStore::GetString(const std::string& key, const std::string& def) const {
  if (!get_) return def;
  StmtScope scope(get_);
  BindKey(get_, key);
  if (sqlite3_step(get_) != SQLITE_ROW || sqlite3_column_type(get_, 0) != SQLITE_TEXT) return def;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(get_, 0));
  return std::string(text, static_cast<size_t>(sqlite3_column_bytes(get_, 0)));
}

bool SqlitePrefStore::HasKey(const std::string& key) const {
  if (!get_) return false;
  StmtScope scope(get_);
  BindKey(get_, key);
  return sqlite3_step(get_) == SQLITE_ROW;
}

std::vector<std::string> SqlitePrefStore::Keys() const {
  std::vector<std::string> out;
  if (!keys_) return out;
  StmtScope scope(keys_);
  while (sqlite3_step(keys_) == SQLITE_ROW)
    out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(keys_, 0)),
                     static_cast<size_t>(sqlite3_column_bytes(keys_, 0)));
  return out;
}

// Writes: batched in one transaction that Flush commits.

void SqlitePrefStore::BeginIfNeeded() {
  if (inTransaction_ || !db_) return;
  inTransaction_ = Exec("BEGIN IMMEDIATE");
}

void SqlitePrefStore::SetInt(const std::string& key, int64_t value) {
  if (!set_) return;
  BeginIfNeeded();
  StmtScope scope(set_);
  BindKey(set_, key);
  sqlite3_bind_int64(set_, 2, value);
  if (sqlite3_step(set_) != SQLITE_DONE)
    log::Errorf("SqlitePrefStore:SetInt => '{}' not written: {}", key, sqlite3_errmsg(db_));
}

void SqlitePrefStore::SetFloat(const std::string& key, double value) {
  if (!set_) return;
  BeginIfNeeded();
  StmtScope scope(set_);
  BindKey(set_, key);
  sqlite3_bind_double(set_, 2, value);
  if (sqlite3_step(set_) != SQLITE_DONE)
    log::Errorf("SqlitePrefStore:SetFloat => '{}' not written: {}", key, sqlite3_errmsg(db_));
}

void SqlitePrefStore::SetString(const std::string& key, const std::string& value) {
  if (!set_) return;
  BeginIfNeeded();
  StmtScope scope(set_);
  BindKey(set_, key);
  sqlite3_bind_text(set_, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(set_) != SQLITE_DONE)
    log::Errorf("SqlitePrefStore:SetString => '{}' not written: {}", key, sqlite3_errmsg(db_));
}

void SqlitePrefStore::DeleteKey(const std::string& key) {
  if (!del_) return;
  BeginIfNeeded();
  StmtScope scope(del_);
  BindKey(del_, key);
  if (sqlite3_step(del_) != SQLITE_DONE)
    log::Errorf("SqlitePrefStore:DeleteKey => '{}' not deleted: {}", key, sqlite3_errmsg(db_));
}

void SqlitePrefStore::DeleteAll() {
  if (!db_) return;
  BeginIfNeeded();
  Exec("DELETE FROM prefs");
}

void SqlitePrefStore::Flush() {
  if (!db_ || !inTransaction_) return;
  if (!Exec("COMMIT")) log::Error("SqlitePrefStore:Flush => the last writes are not on disk");
  // A failed commit may have rolled back on its own; follow what SQLite says.
  inTransaction_ = sqlite3_get_autocommit(db_) == 0;
}

}  // namespace qv
