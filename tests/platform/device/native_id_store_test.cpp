/*
 * Checks a JSON file of ids in which the first value offered for a key wins and is returned from
 * then on, also by later instances and after the preferences are wiped. Each test works in its own
 * temporary folder with an emptied log, since several of them look for log lines. GetOrKeep both
 * reads and writes, while Get just reads, so a fresh instance with Get shows what really reached
 * the disk.
 */
#include "platform/device/native_id_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/core/app_paths.h"
#include "platform/core/log.h"
#include "platform/prefs/sqlite_pref_store.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class NativeIdStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "qv-native-ids-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    file_ = dir_ / "native_ids.json";
    log::ClearRecent();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a store
  // opens the file.
  void WriteFile(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  std::vector<fs::path> Entries() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
    return out;
  }

  fs::path dir_;
  fs::path file_;
};

TEST_F(NativeIdStoreTest, KeepsTheFirstCandidateAcrossInstances) {
  {
    // This store is gone before the next one opens the file, so p-1 must come from disk and not
    // from memory.
    NativeIdStore store(file_);
    EXPECT_EQ(store.GetOrKeep("QvPlayerId", "p-1"), "p-1");
    EXPECT_EQ(store.GetOrKeep("QvPlayerId", "p-2"), "p-1");
    EXPECT_EQ(store.GetOrKeep("QvDeviceId", "d-1"), "d-1");
  }
  NativeIdStore reopened(file_);
  EXPECT_EQ(reopened.GetOrKeep("QvPlayerId", "p-3"), "p-1");
  EXPECT_EQ(reopened.Get("QvDeviceId"), "d-1");
  EXPECT_EQ(reopened.Get("missing"), "");
  // Written by rename: only the store itself is left in the folder.
  EXPECT_EQ(Entries(), std::vector<fs::path>{"native_ids.json"});
}

TEST_F(NativeIdStoreTest, IdsOutliveAWipedPreferenceStore) {
  ASSERT_TRUE(AppPaths::SetDataDir(dir_));
  {
    SqlitePrefStore prefs;
    // The same key holds another value in the preferences, so getting p-1 below shows that the two
    // stores do not share entries.
    prefs.SetString("QvPlayerId", "in-prefs");
    prefs.Flush();
    EXPECT_EQ(NativeIdStore().GetOrKeep("QvPlayerId", "p-1"), "p-1");
    prefs.DeleteAll();
    prefs.Flush();
  }
  // The database file is deleted after the scope above has closed it, so nothing of the
  // preferences is left when the id is asked for again.
  std::filesystem::remove(SqlitePrefStore::DefaultPath());
  EXPECT_NE(NativeIdStore::DefaultPath(), SqlitePrefStore::DefaultPath());
  EXPECT_EQ(NativeIdStore().GetOrKeep("QvPlayerId", "p-2"), "p-1");
}

TEST_F(NativeIdStoreTest, TwoHoldersOfOneFileDoNotOverwriteEachOther) {
  NativeIdStore a(file_);
  // Both stores are created before the file exists. When b saves d-b it must keep the p-a that a
  // wrote in the meantime, and its own later offer p-b must lose to it.
  NativeIdStore b(file_);
  EXPECT_EQ(a.GetOrKeep("QvPlayerId", "p-a"), "p-a");
  EXPECT_EQ(b.GetOrKeep("QvDeviceId", "d-b"), "d-b");
  EXPECT_EQ(b.GetOrKeep("QvPlayerId", "p-b"), "p-a");
  EXPECT_EQ(NativeIdStore(file_).Get("QvPlayerId"), "p-a");
  EXPECT_EQ(NativeIdStore(file_).Get("QvDeviceId"), "d-b");
}

TEST_F(NativeIdStoreTest, EmptyCandidateIsReturnedButNotKept) {
  NativeIdStore store(file_);
  // Keeping an empty id would block the key for good; here the real candidate p-1 is still
  // accepted afterwards.
  EXPECT_EQ(store.GetOrKeep("QvPlayerId", ""), "");
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_EQ(store.GetOrKeep("QvPlayerId", "p-1"), "p-1");
}

TEST_F(NativeIdStoreTest, CorruptFileIsMovedAsideAndLogged) {
  // The four ways to be unreadable: JSON cut short, valid JSON that is not an object, an id that
  // is not a string, and no content at all.
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"garbage", "{\"QvPlayerId\": \"p-1\""},
      {"array", "[\"p-1\"]"},
      {"number value", "{\"QvPlayerId\": 12}"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row, so a file moved aside by the previous row cannot satisfy the
    // checks of this one.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    WriteFile(c.text);
    log::ClearRecent();
    NativeIdStore store(file_);
    EXPECT_EQ(store.GetOrKeep("QvPlayerId", "fresh"), "fresh");
    ASSERT_FALSE(store.movedAsidePath().empty());
    EXPECT_TRUE(fs::exists(store.movedAsidePath()));
    std::ifstream kept(store.movedAsidePath(), std::ios::binary);
    // The damaged content must survive byte for byte, so that an id in it could still be recovered
    // by hand.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), c.text);
    EXPECT_TRUE(log::RecentContains("NativeIdStore:Load => "));
    EXPECT_EQ(NativeIdStore(file_).Get("QvPlayerId"), "fresh");
  }
}

TEST_F(NativeIdStoreTest, UnwritableFolderKeepsIdsForTheRun) {
  // A plain file where the folder should be: no one, not even root, can create the store there.
  WriteFile("not a folder");
  NativeIdStore store(file_ / "sub" / "native_ids.json");
  EXPECT_EQ(store.GetOrKeep("QvPlayerId", "p-1"), "p-1");
  // Nothing is on disk, so p-1 can only come from the memory of this instance.
  EXPECT_EQ(store.GetOrKeep("QvPlayerId", "p-2"), "p-1");
  EXPECT_TRUE(log::RecentContains("NativeIdStore:Save => cannot write"));
}

}  // namespace
}  // namespace qv
