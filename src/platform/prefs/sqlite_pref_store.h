// The preference store on an SQLite file in the player's data folder; crash-safe once Flush returns.
#pragma once

#include <filesystem>
#include <string>

#include "platform/prefs/pref_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

class SqlitePrefStore : public PrefStore {
 public:
  enum class Mode {
    // Opens or creates the store; repairs what it safely can (below).
    ReadWrite,
    // Opens an existing store for reading only: creates, moves and changes nothing. When it cannot be
    // read, openError() tells why and every read gives its default.
    ReadOnly,
  };

  // <data folder>/prefs.sqlite3
  static std::filesystem::path DefaultPath();

  // ReadWrite: a file that is not a store of ours (not a database, damaged, foreign tables, or not a
  // file at all) is renamed to "<file>.corrupt-<UTC time>" (kept for inspection) and a fresh store
  // starts in its place. A side file that cannot be a journal (a folder named "<file>-wal") is moved
  // aside alone, and the store itself is kept. A healthy store that cannot be written (permissions, a
  // side file that cannot be replaced) is opened read-only, with writeError() set, so its data still
  // shows. When no file can be used at all, the store lives in memory for this run, with an error
  // line and writeError() set.
  explicit SqlitePrefStore(std::filesystem::path path = DefaultPath(), Mode mode = Mode::ReadWrite);
  ~SqlitePrefStore() override;
  SqlitePrefStore(const SqlitePrefStore&) = delete;
  SqlitePrefStore& operator=(const SqlitePrefStore&) = delete;

  // PrefStore
  int64_t GetInt(const std::string& key, int64_t def = 0) const override;
  double GetFloat(const std::string& key, double def = 0) const override;
  std::string GetString(const std::string& key, const std::string& def = "") const override;
  bool HasKey(const std::string& key) const override;
  std::vector<std::string> Keys() const override;
  void SetInt(const std::string& key, int64_t value) override;
  void SetFloat(const std::string& key, double value) override;
  void SetString(const std::string& key, const std::string& value) override;
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;
  void Flush() override;
  std::string writeError() const override { return writeError_; }
  void ClearWriteError() override;

  // Diagnostics
  const std::filesystem::path& path() const { return path_; }
  bool inMemory() const { return inMemory_; }
  bool readOnly() const { return readOnly_; }
  // Why the store could not be opened as asked (ReadOnly mode), or empty.
  const std::string& openError() const { return openError_; }
  // The file a bad store was moved to at open, or empty.
  const std::filesystem::path& movedAsidePath() const { return movedAside_; }

  // How long a write waits for another connection's lock before it fails.
  static constexpr int kBusyTimeoutMs = 2000;

 private:
  void OpenReadWrite();
  void OpenReadOnly();
  bool OpenFile();
  bool TryOpen(int* rc, std::string* why);
  bool TryOpenReadOnly(std::string* why);
  bool TryOpenReadOnlyAs(const std::string& name, int flags, std::string* why);
  bool CheckOrCreateSchema(bool create, int* rc, std::string* why, bool* empty);
  void MoveAside(const std::string& why);
  void MoveAsideBadSideFiles();
  void OpenInMemory();
  bool Prepare();
  void Close();
  bool BeginIfNeeded(const char* what, const std::string& key);
  bool CanWrite(const char* what, const std::string& key);
  void NoteWriteError(const char* what, const std::string& key, const std::string& why);
  bool Exec(const char* sql);

  std::filesystem::path path_;
  std::filesystem::path movedAside_;
  std::string openError_;
  std::string writeError_;
  sqlite3* db_ = nullptr;
  bool inMemory_ = false;
  bool readOnly_ = false;
  bool inTransaction_ = false;
  // Prepared once; keys and values are always bound, never spliced into SQL.
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* set_ = nullptr;
  sqlite3_stmt* del_ = nullptr;
  sqlite3_stmt* keys_ = nullptr;
};

}  // namespace qv
