#include "platform/prefs/sqlite_pref_store.h"

#include <sqlite3.h>

#include <system_error>

#include "platform/core/app_paths.h"
#include "platform/core/log.h"
#include "platform/core/move_aside.h"

namespace qv {
namespace {

// One table; the value column has no declared type, so each value keeps the type it was written with.
constexpr const char* kCreateSchema = "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

// Result codes that mean the file itself cannot serve as a store: not a database, damaged, or
// unreadable. Busy, locked and out-of-memory are passing troubles and never move a file.
bool IsUnusableFile(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_IOERR:
      return true;
    default:
      return false;
  }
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
  // A bad file was moved aside: a fresh store can start in its place.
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
  int rc = SQLITE_OK;
  std::string why;
  if (TryOpen(&rc, &why)) return true;
  Close();
  std::error_code ec;
  const bool exists = std::filesystem::exists(path_, ec) || std::filesystem::is_symlink(path_, ec);
  if (exists && IsUnusableFile(rc) && movedAside_.empty()) {
    MoveAside(why);
  } else {
    log::Errorf("SqlitePrefStore:Open => '{}': {}", path_.string(), why);
  }
  return false;
}

bool SqlitePrefStore::TryOpen(int* rc, std::string* why) {
  auto fail = [&](int code, std::string text) {
    *rc = code;
    *why = std::move(text);
    return false;
  };
  *rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (*rc != SQLITE_OK) return fail(*rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(*rc));
  // SQLite quietly falls back to read-only for a write-protected file; we could never save into it.
  if (sqlite3_db_readonly(db_, "main") == 1) return fail(SQLITE_READONLY, "the file is read-only");
  sqlite3_busy_timeout(db_, 1000);
  // Checked before anything is changed, so a file that is not ours is moved aside exactly as it was.
  if (!CheckOrCreateSchema(rc, why)) return false;
  // WAL with a full sync on every commit: a committed Flush survives a kill or a power cut. Where WAL
  // cannot be had, the rollback journal with the same sync level is just as durable.
  int code = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  if (code == SQLITE_OK) code = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) return fail(code, sqlite3_errmsg(db_));
  if (!Prepare()) return fail(SQLITE_ERROR, "cannot prepare statements");
  return true;
}

bool SqlitePrefStore::CheckOrCreateSchema(int* rc, std::string* why) {
  auto fail = [&](int code, std::string text) {
    *rc = code;
    *why = std::move(text);
    return false;
  };
  // Which tables are there, and is the file sound?
  std::vector<std::string> tables;
  sqlite3_stmt* s = nullptr;
  int code = sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type='table'", -1, &s, nullptr);
  if (code == SQLITE_OK) {
    while ((code = sqlite3_step(s)) == SQLITE_ROW)
      tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    if (code == SQLITE_DONE) code = SQLITE_OK;
  }
  if (code != SQLITE_OK) {
    std::string text = sqlite3_errmsg(db_);
    sqlite3_finalize(s);
    return fail(code, text);
  }
  sqlite3_finalize(s);

  if (tables.empty()) {
    if (!Exec(kCreateSchema)) return fail(sqlite3_errcode(db_), sqlite3_errmsg(db_));
    return true;
  }
  if (tables.size() != 1 || tables[0] != "prefs") return fail(SQLITE_FORMAT, "unexpected tables");
  std::vector<std::string> columns;
  if (sqlite3_prepare_v2(db_, "SELECT name FROM pragma_table_info('prefs')", -1, &s, nullptr) == SQLITE_OK)
    while (sqlite3_step(s) == SQLITE_ROW) columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  if (columns != std::vector<std::string>{"key", "value"}) return fail(SQLITE_FORMAT, "unexpected columns");

  std::string check;
  code = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &s, nullptr);
  if (code == SQLITE_OK && (code = sqlite3_step(s)) == SQLITE_ROW)
    check = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  if (check.empty()) check = sqlite3_errmsg(db_);
  sqlite3_finalize(s);
  if (check != "ok") return fail(code == SQLITE_ROW ? SQLITE_CORRUPT : code, check);
  return true;
}

void SqlitePrefStore::MoveAside(const std::string& why) {
  std::error_code ec;
  const auto moved = MoveFileAside(path_, ec, {"-wal", "-shm"});  // journals move with the store
  if (!moved) {
    log::Errorf("SqlitePrefStore:Open => '{}' is unreadable ({}) and cannot be moved aside: {}", path_.string(),
                why, ec.message());
    return;
  }
  movedAside_ = *moved;
  log::Errorf("SqlitePrefStore:Open => '{}' is unreadable ({}); moved to '{}', starting a fresh store",
              path_.string(), why, moved->string());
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
