#include "platform/prefs/sqlite_pref_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>

#include "platform/core/log.h"
#include "platform/prefs/memory_pref_store.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "qv-prefs-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "ok" when SQLite finds the file sound.
std::string IntegrityCheck(const fs::path& p) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    else
      result = sqlite3_errmsg(db);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return result;
}

// The same contract holds for both stores.
class PrefStoreContract : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (std::string(GetParam()) == "sqlite")
      store_ = std::make_unique<SqlitePrefStore>(dir_.path() / "prefs.sqlite3");
    else
      store_ = std::make_unique<MemoryPrefStore>();
  }
  TempDir dir_;
  std::unique_ptr<PrefStore> store_;
};

TEST_P(PrefStoreContract, TypesDefaultsAndMismatches) {
  PrefStore& s = *store_;
  const std::string withNul("a\0b", 3);
  s.SetInt("int", std::numeric_limits<int64_t>::min());
  s.SetInt("small", 7);
  s.SetFloat("float", 0.1);
  s.SetFloat("whole", 2.0);
  s.SetString("text", "héllo 漢字 🎲");
  s.SetString("nul", withNul);
  s.SetString("empty", "");

  EXPECT_EQ(s.GetInt("int"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(s.GetInt("small", 3), 7);
  EXPECT_DOUBLE_EQ(s.GetFloat("float"), 0.1);
  EXPECT_DOUBLE_EQ(s.GetFloat("whole", -1), 2.0);
  EXPECT_EQ(s.GetString("text"), "héllo 漢字 🎲");
  EXPECT_EQ(s.GetString("nul"), withNul);
  EXPECT_EQ(s.GetString("empty", "def"), "");
  EXPECT_TRUE(s.HasKey("empty"));

  // Missing keys and keys of another type give the caller's default.
  EXPECT_EQ(s.GetInt("missing", 42), 42);
  EXPECT_DOUBLE_EQ(s.GetFloat("missing", 1.5), 1.5);
  EXPECT_EQ(s.GetString("missing", "d"), "d");
  EXPECT_EQ(s.GetInt("text", 5), 5);
  EXPECT_EQ(s.GetInt("whole", 5), 5);
  EXPECT_DOUBLE_EQ(s.GetFloat("small", 9), 9);
  EXPECT_EQ(s.GetString("small", "d"), "d");

  // A later write of another type replaces the value.
  s.SetString("small", "now text");
  EXPECT_EQ(s.GetInt("small", -1), -1);
  EXPECT_EQ(s.GetString("small"), "now text");
}

TEST_P(PrefStoreContract, HasDeleteKeysAndDeleteAll) {
  PrefStore& s = *store_;
  s.SetInt("b", 1);
  s.SetString("a", "x");
  s.SetFloat("c", 1);
  EXPECT_EQ(s.Keys(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(s.HasKey("zzz"));
  s.DeleteKey("b");
  s.DeleteKey("never-there");
  EXPECT_FALSE(s.HasKey("b"));
  EXPECT_EQ(s.GetInt("b", 9), 9);
  s.Flush();
  s.DeleteAll();
  EXPECT_TRUE(s.Keys().empty());
}

INSTANTIATE_TEST_SUITE_P(Stores, PrefStoreContract, ::testing::Values("sqlite", "memory"));

class SqlitePrefStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.path() / "prefs.sqlite3";
    log::ClearRecent();
  }
  TempDir dir_;
  fs::path file_;
};

TEST_F(SqlitePrefStoreTest, ValuesSurviveReopen) {
  {
    SqlitePrefStore s(file_);
    EXPECT_FALSE(s.inMemory());
    s.SetInt("QvLevel", 12);
    s.SetFloat("QvVolume", 0.25);
    s.SetString("QvMyData", "cipher text");
    s.SetInt("gone", 1);
    s.Flush();
    s.DeleteKey("gone");
    // Not flushed: the destructor commits it.
    s.SetString("late", "written at close");
  }
  SqlitePrefStore s(file_);
  EXPECT_EQ(s.GetInt("QvLevel"), 12);
  EXPECT_DOUBLE_EQ(s.GetFloat("QvVolume"), 0.25);
  EXPECT_EQ(s.GetString("QvMyData"), "cipher text");
  EXPECT_FALSE(s.HasKey("gone"));
  EXPECT_EQ(s.GetString("late"), "written at close");
  EXPECT_EQ(IntegrityCheck(file_), "ok");
}

// What another reader of the file sees of key `k`: its integer, or -1 when absent.
int64_t CommittedInt(const fs::path& p, const std::string& k) {
  sqlite3* db = nullptr;
  int64_t v = -1;
  if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?", -1, &s, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(s, 1, k.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(s) == SQLITE_ROW) v = sqlite3_column_int64(s, 0);
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return v;
}

// A credit and the forgetting of its purchase: a kill before the hold ends leaves neither on disk.
TEST_F(SqlitePrefStoreTest, WritesUnderAHoldReachTheDiskInOneCommit) {
  SqlitePrefStore s(file_);
  s.SetInt("coins", 100);
  s.SetInt("pending", 1);
  s.Flush();
  {
    PrefStore::FlushHold outer(s);
    s.SetInt("coins", 600);
    s.Flush();  // a save inside the hold waits
    {
      PrefStore::FlushHold inner(s);
      s.DeleteKey("pending");
      s.Flush();
    }
    EXPECT_EQ(CommittedInt(file_, "coins"), 100) << "nothing committed while a hold is open";
    EXPECT_EQ(CommittedInt(file_, "pending"), 1);
  }
  EXPECT_EQ(CommittedInt(file_, "coins"), 600);
  EXPECT_EQ(CommittedInt(file_, "pending"), -1);
}

TEST_F(SqlitePrefStoreTest, KeysAndValuesAreDataNotSql) {
  const std::string key = "k'); DROP TABLE prefs; --";
  const std::string value = "v' OR '1'='1";
  {
    SqlitePrefStore s(file_);
    s.SetString(key, value);
    s.SetInt("other", 1);
    s.Flush();
  }
  SqlitePrefStore s(file_);
  EXPECT_EQ(s.GetString(key), value);
  EXPECT_EQ(s.Keys().size(), 2u);
  EXPECT_FALSE(s.HasKey("k"));
}

// Makes a real SQLite file whose only table is not ours.
void WriteForeignDatabase(const fs::path& p) {
  sqlite3* db = nullptr;
  sqlite3_open(p.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE other (x); INSERT INTO other VALUES (1);", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

TEST_F(SqlitePrefStoreTest, UnreadableStoreIsMovedAsideAndAFreshOneStarts) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"garbage", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << std::string(5000, '\x7f'); }},
      {"truncated header",
       [](const fs::path& p) { std::ofstream(p, std::ios::binary) << std::string("SQLite format 3\0", 16) << "xx"; }},
      {"foreign tables", WriteForeignDatabase},
      {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.path());
    fs::create_directories(dir_.path());
    c.make(file_);
    const bool wasFile = fs::is_regular_file(file_);
    const std::string before = wasFile ? ReadAll(file_) : "";
    log::ClearRecent();
    {
      SqlitePrefStore s(file_);
      EXPECT_FALSE(s.inMemory());
      ASSERT_FALSE(s.movedAsidePath().empty());
      EXPECT_NE(s.movedAsidePath().string().find("prefs.sqlite3.corrupt-"), std::string::npos);
      if (wasFile) EXPECT_TRUE(ReadAll(s.movedAsidePath()) == before) << "moved file differs";
      else EXPECT_TRUE(fs::is_directory(s.movedAsidePath() / "inside"));
      EXPECT_TRUE(log::RecentContains("moved to"));
      EXPECT_FALSE(s.HasKey("anything"));
      s.SetInt("fresh", 1);
      s.Flush();
    }
    EXPECT_EQ(SqlitePrefStore(file_).GetInt("fresh"), 1);
  }
}

TEST_F(SqlitePrefStoreTest, UnusableFolderFallsBackToMemory) {
  // A plain file where the data folder should be: not even root can create the store under it.
  std::ofstream(dir_.path() / "blocker") << "x";
  SqlitePrefStore s(dir_.path() / "blocker" / "prefs.sqlite3");
  EXPECT_TRUE(s.inMemory());
  EXPECT_TRUE(log::RecentContains("kept in memory for this run"));
  s.SetInt("a", 3);
  s.Flush();
  EXPECT_EQ(s.GetInt("a"), 3);
  EXPECT_TRUE(fs::is_regular_file(dir_.path() / "blocker"));
}

// A write that cannot reach the file (another connection holds the write lock past the busy
// time-out) is reported, not taken for saved.
TEST_F(SqlitePrefStoreTest, AWriteBlockedByAnotherConnectionIsReported) {
  {
    SqlitePrefStore s(file_);
    s.SetInt("a", 1);
    s.Flush();
  }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    SqlitePrefStore s(file_);
    EXPECT_TRUE(s.writeError().empty()) << "a passing lock is no fault of the store";
    s.SetInt("a", 2);
    s.Flush();
    EXPECT_NE(s.writeError().find("SetInt 'a': database is locked"), std::string::npos) << s.writeError();
    EXPECT_EQ(s.GetInt("a"), 1);
    s.ClearWriteError();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    s.SetInt("a", 3);
    s.Flush();
    EXPECT_TRUE(s.writeError().empty()) << s.writeError();
  }
  sqlite3_close(other);
  EXPECT_EQ(SqlitePrefStore(file_).GetInt("a"), 3);
}

// A stray folder where SQLite keeps a journal says nothing about the store: the store is kept.
TEST_F(SqlitePrefStoreTest, ASideFileThatIsNoJournalIsMovedAndTheStoreKept) {
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    SCOPED_TRACE(suffix);
    fs::remove_all(dir_.path());
    fs::create_directories(dir_.path());
    {
      SqlitePrefStore s(file_);
      s.SetInt("coins", 777);
      s.Flush();
    }
    fs::create_directories(file_.string() + suffix + "/inside");
    log::ClearRecent();
    SqlitePrefStore s(file_);
    EXPECT_TRUE(s.movedAsidePath().empty());
    EXPECT_FALSE(s.inMemory());
    EXPECT_TRUE(s.writeError().empty()) << s.writeError();
    EXPECT_EQ(s.GetInt("coins"), 777);
    s.SetInt("coins", 778);
    s.Flush();
    EXPECT_TRUE(s.writeError().empty()) << s.writeError();
    EXPECT_TRUE(log::RecentContains("is not a journal file; moved to"));
    bool kept = false;
    for (const auto& e : fs::directory_iterator(dir_.path()))
      kept |= e.path().filename().string().find(std::string("prefs.sqlite3") + suffix + ".corrupt-") == 0 &&
              fs::is_directory(e.path() / "inside");
    EXPECT_TRUE(kept);
  }
}

// Read-only opening (what a dump uses) creates, moves and changes nothing, and says why it fails.
TEST_F(SqlitePrefStoreTest, ReadOnlyOpeningChangesNothing) {
  using Mode = SqlitePrefStore::Mode;
  {
    SqlitePrefStore missing(dir_.path() / "nowhere" / "prefs.sqlite3", Mode::ReadOnly);
    EXPECT_NE(missing.openError().find("no preference store at"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_.path() / "nowhere"));
  }
  std::ofstream(file_, std::ios::binary) << std::string(5000, '\x7f');
  {
    SqlitePrefStore garbage(file_, Mode::ReadOnly);
    EXPECT_NE(garbage.openError().find("cannot be read"), std::string::npos) << garbage.openError();
    EXPECT_TRUE(garbage.Keys().empty());
  }
  EXPECT_EQ(ReadAll(file_), std::string(5000, '\x7f'));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1) << "nothing moved";

  fs::remove(file_);
  {
    SqlitePrefStore s(file_);
    s.SetString("k", "v");
    s.Flush();
  }
  const std::string before = ReadAll(file_);
  {
    SqlitePrefStore s(file_, Mode::ReadOnly);
    EXPECT_TRUE(s.openError().empty()) << s.openError();
    EXPECT_EQ(s.GetString("k"), "v");
    s.SetString("k", "changed");
    s.Flush();
    EXPECT_NE(s.writeError().find("read-only"), std::string::npos);
  }
  EXPECT_EQ(ReadAll(file_), before);
}

// A disk with no room for a single new byte (files may not grow, as on a full disk): the store's
// journals cannot be made, yet the player's closed store still reads, as it was, read-only.
TEST_F(SqlitePrefStoreTest, AFullDiskStillShowsTheClosedStoreReadOnly) {
  {
    SqlitePrefStore s(file_);
    s.SetString("level", "48");
    s.Flush();
  }
  ASSERT_FALSE(fs::exists(file_.string() + "-wal"));  // closed: everything is in the file itself
  const std::string before = ReadAll(file_);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead of ending us
    const rlimit none{0, 0};
    setrlimit(RLIMIT_FSIZE, &none);
    SqlitePrefStore s(file_);
    s.SetString("level", "49");
    s.Flush();
    const int code = s.GetString("level") == "48" ? 0 : 10;
    _exit(code + (s.readOnly() ? 0 : 20) + (s.writeError().empty() ? 40 : 0));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: the stored value was not read, 20: not read-only, 40: no write error";
  EXPECT_EQ(ReadAll(file_), before);
  SqlitePrefStore again(file_);  // room again: the same store, writable
  EXPECT_EQ(again.GetString("level"), "48");
  EXPECT_FALSE(again.readOnly());
}

// A child streams writes and flushes and reports each flushed counter through a pipe; it is killed
// with SIGKILL mid-stream, several times over the same file. Every reported write must be there.
TEST_F(SqlitePrefStoreTest, FlushedWritesSurviveKill) {
  int64_t lastReported = 0;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      SqlitePrefStore s(file_);
      int64_t n = s.GetInt("counter");
      for (int i = 0; i < 200000; ++i) {
        ++n;
        s.SetInt("counter", n);
        s.SetString("entry_" + std::to_string(n), std::string(64 + n % 200, 'a' + n % 26));
        s.Flush();
        if (write(fds[1], &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(3);
      }
      _exit(2);
    }
    close(fds[1]);
    // Kill after a varying number of flushes, so the kill lands at different points of a write.
    const int killAfter = 40 + round * 37;
    int64_t got = 0;
    int seen = 0;
    while (seen < killAfter && read(fds[0], &got, sizeof got) == static_cast<ssize_t>(sizeof got)) {
      lastReported = got;
      ++seen;
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own with " << WEXITSTATUS(status);
    // Reports already in the pipe were flushed before the kill.
    while (read(fds[0], &got, sizeof got) == static_cast<ssize_t>(sizeof got)) lastReported = got;
    close(fds[0]);
    ASSERT_EQ(seen, killAfter);

    SqlitePrefStore s(file_);
    ASSERT_TRUE(s.movedAsidePath().empty());
    EXPECT_GE(s.GetInt("counter"), lastReported);
    for (int64_t n = 1; n <= lastReported; ++n)
      ASSERT_EQ(s.GetString("entry_" + std::to_string(n)), std::string(64 + n % 200, 'a' + n % 26)) << n;
  }
  EXPECT_EQ(IntegrityCheck(file_), "ok");
}

}  // namespace
}  // namespace qv
