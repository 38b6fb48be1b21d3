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
  // <data folder>/prefs.sqlite3
  static std::filesystem::path DefaultPath();

  // Opens (or creates) the store. A file that is not a readable store of ours is renamed to
  // "<file>.corrupt-<UTC time>" (kept for inspection) and a fresh store starts in its place. When no
  // file can be used at all, the store lives in memory for this run, with an error line.
  explicit SqlitePrefStore(std::filesystem::path path = DefaultPath());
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

  // Diagnostics
  const std::filesystem::path& path() const { return path_; }
  bool inMemory() const { return inMemory_; }
  // The file a bad store was moved to at open, or empty.
  const std::filesystem::path& movedAsidePath() const { return movedAside_; }

 private:
  bool OpenFile();
  bool TryOpen(int* rc, std::string* why);
  bool CheckOrCreateSchema(int* rc, std::string* why);
  void MoveAside(const std::string& why);
  void OpenInMemory();
  bool Prepare();
  void Close();
  void BeginIfNeeded();
  bool Exec(const char* sql);

  std::filesystem::path path_;
  std::filesystem::path movedAside_;
  sqlite3* db_ = nullptr;
  bool inMemory_ = false;
  bool inTransaction_ = false;
  // Prepared once; keys and values are always bound, never spliced into SQL.
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* set_ = nullptr;
  sqlite3_stmt* del_ = nullptr;
  sqlite3_stmt* keys_ = nullptr;
};

}  // namespace qv
