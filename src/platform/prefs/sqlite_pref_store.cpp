#include "platform/prefs/sqlite_pref_store.h"

#include <sqlite3.h>

#include <cctype>
#include <system_error>

#include <fmt/format.h>

#include "platform/core/app_paths.h"
#include "platform/core/log.h"
#include "platform/core/move_aside.h"

namespace qv {
namespace {

// One table; the value column has no declared type, so each value keeps the type it was written with.
constexpr const char* kCreateSchema = "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

// Result codes that mean the file's content cannot serve as a store: not a database, damaged, or
// not laid out as ours. Busy, locked, permissions and I/O troubles say nothing about the content and
// never move a file: a healthy store must not look reset to the player because of its surroundings.
bool IsDamagedContent(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
      return true;
    default:
      return false;
  }
}

// "file:PATH?immutable=1" with every byte of the path that a URI could read otherwise escaped.
std::string ImmutableUri(const std::filesystem::path& path) {
  const std::string p = std::filesystem::absolute(path).string();
  std::string uri = "file:";
  for (unsigned char c : p) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
      uri += static_cast<char>(c);
    else
      uri += fmt::format("%{:02X}", c);
  }
  return uri + "?immutable=1";
}

// The journal files SQLite keeps beside the store.
constexpr const char* kSideSuffixes[] = {"-wal", "-shm", "-journal"};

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

SqlitePrefStore::SqlitePrefStore(std::filesystem::path path, Mode mode) : path_(std::move(path)) {
  if (mode == Mode::ReadOnly) {
    OpenReadOnly();
  } else {
    OpenReadWrite();
  }
}

SqlitePrefStore::~SqlitePrefStore() {
  Flush();
  Close();
}

// Opening

void SqlitePrefStore::OpenReadWrite() {
  std::error_code ec;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  MoveAsideBadSideFiles();
  if (OpenFile()) return;
  // A bad file was moved aside: a fresh store can start in its place.
  if (!movedAside_.empty() && OpenFile()) return;
  // A store we may not write can still be read, so the player's data shows; writes report failures.
  std::string why;
  if (movedAside_.empty() && std::filesystem::is_regular_file(path_, ec) && TryOpenReadOnly(&why)) {
    readOnly_ = true;
    writeError_ = "the store '" + path_.string() + "' can be read but not written";
    log::Errorf("SqlitePrefStore:Open => '{}' can be read but not written; it is open read-only", path_.string());
    return;
  }
  Close();
  log::Errorf("SqlitePrefStore:Open => cannot use '{}'; preferences are kept in memory for this run",
              path_.string());
  writeError_ = "the store '" + path_.string() + "' cannot be opened; preferences are kept in memory";
  OpenInMemory();
}

void SqlitePrefStore::OpenReadOnly() {
  readOnly_ = true;
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) {
    openError_ = "no preference store at '" + path_.string() + "'";
  } else if (!std::filesystem::is_regular_file(path_, ec)) {
    openError_ = "'" + path_.string() + "' is not a file";
  } else if (std::string why; !TryOpenReadOnly(&why)) {
    openError_ = "'" + path_.string() + "' cannot be read: " + why;
  }
  if (!openError_.empty()) {
    Close();
    log::Errorf("SqlitePrefStore:Open => {}", openError_);
  }
}

bool SqlitePrefStore::TryOpenReadOnly(std::string* why) {
  if (TryOpenReadOnlyAs(path_.string(), SQLITE_OPEN_READONLY, why)) return true;
  // Even reading a WAL store wants its shared-memory file, which a full disk cannot give. When no
  // journal holds anything newer (the last run closed the store), the file alone is the whole store
  // and can be read as a file that does not change.
  for (const char* journal : {"-wal", "-journal"}) {
    std::error_code ec;
    const std::filesystem::path j = path_.string() + journal;
    if (std::filesystem::exists(j, ec) && std::filesystem::file_size(j, ec) > 0) return false;
    if (ec) return false;
  }
  std::string second;
  if (!TryOpenReadOnlyAs(ImmutableUri(path_), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, &second)) return false;
  log::Warnf("SqlitePrefStore:Open => '{}' is read as it stands on disk ({})", path_.string(), *why);
  return true;
}

bool SqlitePrefStore::TryOpenReadOnlyAs(const std::string& name, int flags, std::string* why) {
  Close();
  int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    *why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    return false;
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  bool empty = false;
  if (!CheckOrCreateSchema(false, &rc, why, &empty)) return false;
  // An empty database has no table yet: every read gives its default.
  return empty || Prepare();
}

bool SqlitePrefStore::OpenFile() {
  int rc = SQLITE_OK;
  std::string why;
  if (TryOpen(&rc, &why)) return true;
  Close();
  std::error_code ec;
  const bool exists = std::filesystem::exists(path_, ec) || std::filesystem::is_symlink(path_, ec);
  // A folder or other non-file in the store's place holds no store: it may be moved like damaged content.
  const bool notAFile = exists && !std::filesystem::is_regular_file(path_, ec);
  if (exists && (IsDamagedContent(rc) || notAFile) && movedAside_.empty()) {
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
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // Checked before anything is changed, so a file that is not ours is moved aside exactly as it was.
  bool empty = false;
  if (!CheckOrCreateSchema(true, rc, why, &empty)) return false;
  // WAL with a full sync on every commit: a committed Flush survives a kill or a power cut. Where WAL
  // cannot be had, the rollback journal with the same sync level is just as durable.
  int code = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  if (code == SQLITE_OK) code = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) return fail(code, sqlite3_errmsg(db_));
  // Can we write at all? A journal we may only read makes every later write fail; better to know now.
  // Another connection's lock (busy) is passing and does not count.
  sqlite3_busy_timeout(db_, 0);  // a lock held elsewhere answers at once; that is all the probe needs
  code = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (code == SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  if (code != SQLITE_OK && (code & 0xff) != SQLITE_BUSY && (code & 0xff) != SQLITE_LOCKED)
    return fail(code, sqlite3_errmsg(db_));
  if (!Prepare()) return fail(SQLITE_ERROR, "cannot prepare statements");
  return true;
}

bool SqlitePrefStore::CheckOrCreateSchema(bool create, int* rc, std::string* why, bool* empty) {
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
    *empty = true;
    if (create && !Exec(kCreateSchema)) return fail(sqlite3_errcode(db_), sqlite3_errmsg(db_));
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

// A folder (or device, or pipe) where SQLite wants a journal holds no journal: moving it lets the
// healthy store open as it is.
void SqlitePrefStore::MoveAsideBadSideFiles() {
  for (const char* suffix : kSideSuffixes) {
    const std::filesystem::path side = path_.string() + suffix;
    std::error_code ec;
    const auto st = std::filesystem::symlink_status(side, ec);
    if (ec || !std::filesystem::exists(st) || std::filesystem::is_regular_file(st)) continue;
    const auto moved = MoveFileAside(side, ec);
    if (moved)
      log::Errorf("SqlitePrefStore:Open => '{}' is not a journal file; moved to '{}', the store is kept",
                  side.string(), moved->string());
    else
      log::Errorf("SqlitePrefStore:Open => '{}' is not a journal file and cannot be moved aside: {}", side.string(),
                  ec.message());
  }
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

// Writes: batched in one transaction that Flush commits. A write that does not reach the store is
// logged and kept as writeError(), so callers can tell a lost write from a saved one.

void SqlitePrefStore::NoteWriteError(const char* what, const std::string& key, const std::string& why) {
  const std::string text = key.empty() ? fmt::format("{}: {}", what, why) : fmt::format("{} '{}': {}", what, key, why);
  log::Errorf("SqlitePrefStore:{} => not written: {}", what, text);
  if (writeError_.empty()) writeError_ = text;
}

void SqlitePrefStore::ClearWriteError() { writeError_.clear(); }

bool SqlitePrefStore::CanWrite(const char* what, const std::string& key) {
  if (readOnly_ || !db_) {
    NoteWriteError(what, key, "the store is open read-only");
    return false;
  }
  // After a failure nothing more is tried on the file (each try could wait out the busy time-out
  // again) until the caller has seen it and cleared it. A store in memory keeps taking writes.
  if (!writeError_.empty() && !inMemory_) return false;
  return BeginIfNeeded(what, key);
}

bool SqlitePrefStore::BeginIfNeeded(const char* what, const std::string& key) {
  if (inTransaction_) return true;
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    NoteWriteError(what, key, sqlite3_errmsg(db_));
    return false;
  }
  inTransaction_ = true;
  return true;
}

void SqlitePrefStore::SetInt(const std::string& key, int64_t value) {
  if (!CanWrite("SetInt", key)) return;
  StmtScope scope(set_);
  BindKey(set_, key);
  sqlite3_bind_int64(set_, 2, value);
  if (sqlite3_step(set_) != SQLITE_DONE) NoteWriteError("SetInt", key, sqlite3_errmsg(db_));
}

void SqlitePrefStore::SetFloat(const std::string& key, double value) {
  if (!CanWrite("SetFloat", key)) return;
  StmtScope scope(set_);
  BindKey(set_, key);
  sqlite3_bind_double(set_, 2, value);
  if (sqlite3_step(set_) != SQLITE_DONE) NoteWriteError("SetFloat", key, sqlite3_errmsg(db_));
}

void SqlitePrefStore::SetString(const std::string& key, const std::string& value) {
  if (!CanWrite("SetString", key)) return;
  StmtScope scope(set_);
  BindKey(set_, key);
  sqlite3_bind_text(set_, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(set_) != SQLITE_DONE) NoteWriteError("SetString", key, sqlite3_errmsg(db_));
}

void SqlitePrefStore::DeleteKey(const std::string& key) {
  if (!CanWrite("DeleteKey", key)) return;
  StmtScope scope(del_);
  BindKey(del_, key);
  if (sqlite3_step(del_) != SQLITE_DONE) NoteWriteError("DeleteKey", key, sqlite3_errmsg(db_));
}

void SqlitePrefStore::DeleteAll() {
  if (!CanWrite("DeleteAll", "")) return;
  if (sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr) != SQLITE_OK)
    NoteWriteError("DeleteAll", "", sqlite3_errmsg(db_));
}

void SqlitePrefStore::Flush() {
  if (!db_ || !inTransaction_ || FlushHeld()) return;
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    NoteWriteError("Flush", "", std::string(sqlite3_errmsg(db_)) + "; the last writes are not on disk");
    // A commit that cannot go through must not hold the writes for later: they are reported lost.
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  inTransaction_ = sqlite3_get_autocommit(db_) == 0;
}

}  // namespace qv
