// qvtool prefs and player, run as the built program against a real store: what they say, what they
// store and what they exit with when the store or the input is bad.
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/instance_lock.h"
#include "state/string_cipher.h"
#include "support/tool_run.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) { return ReadAllOf(p); }

// A shell word for any bytes.
std::string Quote(const std::string& s) {
  // A single-quoted shell word cannot hold a single quote, so each one closes the word, adds an
  // escaped quote and opens it again: a'b becomes 'a'\''b'.
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Gives each test an empty data folder below its own scratch folder. The tool runs as a separate
// process, so what one call stores reaches the next only through that folder.
class QvtoolPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart. Clearing the folder
    // first drops what an earlier run with the same id may have left.
    dir = fs::temp_directory_path() / fmt::format("qv_qvtool_prefs_{}", getpid());
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    data = (dir / "data").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  ToolRun Qvtool(const std::string& args) { return RunTool(QV_QVTOOL_BIN, args, "", dir); }
  // The leading space lets this be appended straight to a command.
  std::string D() const { return " --data-dir " + Quote(data); }
  nlohmann::json Dump() {
    const ToolRun r = Qvtool("prefs dump" + D());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // With exceptions off, output that is not JSON gives a discarded value instead of throwing, so
    // the exit code check above still gets reported.
    return nlohmann::json::parse(r.out, nullptr, false);
  }

  fs::path dir;
  std::string data;
};

TEST_F(QvtoolPrefsTest, TextThatIsNotUtf8IsStoredAndShownReplaced) {
  ASSERT_EQ(Qvtool("player set coins 5" + D()).exitCode, 0);
  ToolRun r = Qvtool("player set player_name " + Quote("\xff") + D());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // EF BF BD is U+FFFD, the replacement character, in UTF-8. A lone FF byte can never be part of
  // valid UTF-8.
  EXPECT_NE(r.out.find("\"player_name\": \"\xEF\xBF\xBD\""), std::string::npos) << r.out;
  ASSERT_EQ(Qvtool("prefs set k " + Quote("a\xff") + D()).exitCode, 0);
  const auto j = Dump();
  EXPECT_EQ(j["k"], "a\xEF\xBF\xBD");
  // The coins were set before the bad name, so this shows that replacing the name kept the rest of
  // the record.
  EXPECT_EQ(j["QvMyData"]["coins"], 5);
}

TEST_F(QvtoolPrefsTest, DeeplyNestedRecordsAreRefusedAndDumpedSafely) {
  // 65000 brackets each way make 130006 bytes with the wrapping object, just under the 131072
  // bytes Linux allows for a single argument.
  const std::string deep = "{\"a\":" + std::string(65000, '[') + std::string(65000, ']') + "}";
  std::ofstream(dir / "deep.json") << deep;
  // The shell expands the file inside double quotes, so the tool gets the whole text as one
  // argument while the command itself stays short.
  ToolRun r = Qvtool("prefs set QvMyData \"$(cat " + Quote((dir / "deep.json").string()) + ")\"" + D());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("nested at most 128 levels"), std::string::npos) << r.err;

  // Planted enciphered, as another program could: the dump shows the error and goes on.
  ASSERT_EQ(Qvtool("prefs set other 1 --int" + D()).exitCode, 0);
  const std::string planted = StringCipher::EncryptString("{\"a\":" + std::string(20000, '[') + std::string(20000, ']') + "}").value();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "data" / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
  // The insert needs the prefs table to exist already; the write of 'other' just before has made
  // it.
  const std::string sql = "INSERT INTO prefs VALUES ('QvMyData', '" + planted + "')";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const auto j = Dump();
  EXPECT_EQ(j["QvMyData"]["error"], "nested deeper than 128 levels");
  // The good key must still be listed next to the one that failed.
  EXPECT_EQ(j["other"], 1);
}

TEST_F(QvtoolPrefsTest, AWriteThatDoesNotReachTheStoreExitsOneNamingIt) {
  ASSERT_EQ(Qvtool("prefs set a 1 --int" + D()).exitCode, 0);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "data" / "prefs.sqlite3").c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's write lock at once and holds it until the rollback, so both
  // writes below find the database locked.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  ToolRun r = Qvtool("prefs set a 2 --int" + D());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("qvtool prefs set: not stored: SetInt 'a': database is locked"), std::string::npos) << r.err;
  r = Qvtool("player set coins 5" + D());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("qvtool player set: not stored:"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "") << "nothing is shown as saved";
  // The lock has to go before the rest of the test, or the later refusal could come from SQLite
  // rather than from the instance lock.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(Dump()["a"], 1);

  // A running game holds the data folder: the tool leaves its store alone.
  InstanceLock game;
  std::string why;
  // The test process itself takes the lock, which is why the message must name getpid(). It is
  // held until the object goes out of scope at the end of the test.
  ASSERT_TRUE(game.Acquire(InstanceLock::DefaultPath(dir / "data"), &why)) << why;
  r = Qvtool("prefs set a 3 --int" + D());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("the game is using the data folder"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(fmt::format("held by process {}", getpid())), std::string::npos) << r.err;
}

TEST_F(QvtoolPrefsTest, DumpOpensReadOnlyAndReportsWhatItCannotRead) {
  // A corrupt store stays exactly as it is.
  const fs::path file = dir / "data" / "prefs.sqlite3";
  // 4096 bytes of 7F have the size of a database page but lack the header that a SQLite file
  // starts with.
  std::ofstream(file, std::ios::binary) << std::string(4096, '\x7f');
  ToolRun r = Qvtool("prefs dump" + D());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("qvtool prefs dump: '" + file.string() + "' cannot be read"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadAll(file), std::string(4096, '\x7f'));
  // The distance between the iterators counts the folder's entries. One means that only the
  // planted file is there, with no journal, backup or new store beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data"), fs::directory_iterator()), 1) << "nothing moved or made";

  // A folder that does not exist is not made.
  r = Qvtool("prefs dump --data-dir " + Quote((dir / "nowhere").string()));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no preference store at"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST_F(QvtoolPrefsTest, RecordKeysTakeOnlyRecords) {
  ToolRun r = Qvtool("prefs set QvMyData 12345 --int" + D());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("QvMyData holds a record"), std::string::npos) << r.err;
  EXPECT_EQ(Qvtool("prefs set QvLevelsData 1.5 --float" + D()).exitCode, 2);
  // '[1]' is valid JSON, but an array, so parsing alone is not enough to be accepted as a record.
  EXPECT_EQ(Qvtool("prefs set QvMyData '[1]'" + D()).exitCode, 2);
  EXPECT_FALSE(fs::exists(dir / "data" / "prefs.sqlite3")) << "nothing was stored";
}

TEST_F(QvtoolPrefsTest, UsageErrorsExitTwo) {
  // 1e999 is beyond the range of a double, and twenty nines exceed a 64-bit integer. The other
  // entries cover trailing characters, clashing type options, a fraction for a whole-number field,
  // and unknown or missing names.
  const char* bad[] = {
      "prefs set f nan --float",  "prefs set f inf --float", "prefs set f 1e999 --float",
      "prefs set i 12x --int",    "prefs set i 99999999999999999999 --int", "prefs set i 1 --int --float",
      "player set level 1.5",     "player set no_such_field 1", "prefs dump --data-dir ''",
      "prefs set a 1 --data-dir ''", "prefs dump --no-such-option", "prefs",
      "no-such-command",
  };
  for (const char* args : bad) {
    // The scratch folder is added unless the entry brings its own --data-dir; the entries that do
    // are there to test an empty one.
    const ToolRun r = Qvtool(std::string(args) + (std::string(args).find("--data-dir") == std::string::npos ? D() : ""));
    EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.err;
  }
  EXPECT_FALSE(Dump().contains("f")) << "NaN never becomes NULL";
  EXPECT_EQ(Qvtool("--help").exitCode, 0);
}

}  // namespace
}  // namespace qv
