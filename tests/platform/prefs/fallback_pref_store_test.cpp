// The game's store: a primary that stops accepting writes hands the run over to memory, once.
#include "platform/prefs/fallback_pref_store.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/log.h"

namespace qv {
namespace {

// A store whose writes can be made to fail, as a locked or read-only file does: the failing write
// and the commit are lost, and the store says so.
class FailingStore : public MemoryPrefStore {
 public:
  bool failing = false;
  void SetInt(const std::string& k, int64_t v) override { Guard("SetInt", k, [&] { MemoryPrefStore::SetInt(k, v); }); }
  void SetFloat(const std::string& k, double v) override { Guard("SetFloat", k, [&] { MemoryPrefStore::SetFloat(k, v); }); }
  void SetString(const std::string& k, const std::string& v) override {
    Guard("SetString", k, [&] { MemoryPrefStore::SetString(k, v); });
  }
  void DeleteKey(const std::string& k) override { Guard("DeleteKey", k, [&] { MemoryPrefStore::DeleteKey(k); }); }
  void DeleteAll() override { Guard("DeleteAll", "", [&] { MemoryPrefStore::DeleteAll(); }); }
  std::string writeError() const override { return error_; }
  void ClearWriteError() override { error_.clear(); }

 private:
  template <class F>
  void Guard(const char* what, const std::string& key, F write) {
    if (!failing) return write();
    if (error_.empty()) error_ = std::string(what) + " '" + key + "': database is locked";
  }
  std::string error_;
};

TEST(FallbackPrefStoreTest, AStoreThatStopsWritingHandsTheRunToMemoryOnce) {
  auto primary = std::make_shared<FailingStore>();
  primary->SetInt("coins", 100);
  primary->SetString("name", "Ann");
  std::vector<std::string> told;
  {
    FallbackPrefStore store(primary, [&](const std::string& why) { told.push_back(why); });
    store.SetInt("coins", 120);
    store.Flush();
    EXPECT_FALSE(store.fellBack());

    primary->failing = true;
    store.SetInt("level", 2);
    ASSERT_TRUE(store.fellBack());
    EXPECT_EQ(told, std::vector<std::string>{"SetInt 'level': database is locked"});
    store.SetString("name", "Bea");
    // Everything the run had and did is still there.
    EXPECT_EQ(store.GetInt("coins"), 120);
    EXPECT_EQ(store.GetInt("level"), 2);
    EXPECT_EQ(store.GetString("name"), "Bea");
    store.SetInt("coins", 130);
    store.DeleteKey("level");
    store.Flush();
    EXPECT_EQ(store.GetInt("coins"), 130);
    EXPECT_FALSE(store.HasKey("level"));
    EXPECT_EQ(told.size(), 1u) << "the player is told once";
    EXPECT_EQ(primary->GetInt("coins"), 120) << "the primary is left alone while it fails";

    primary->failing = false;  // the lock has gone by the time the game closes
  }
  EXPECT_EQ(primary->GetInt("coins"), 130);
  EXPECT_EQ(primary->GetString("name"), "Bea");
  EXPECT_FALSE(primary->HasKey("level"));
}

TEST(FallbackPrefStoreTest, APrimaryThatNeverWritesLeavesItsDataAsItWas) {
  auto primary = std::make_shared<FailingStore>();
  primary->SetInt("coins", 100);
  primary->failing = true;
  log::ClearRecent();
  {
    FallbackPrefStore store(primary, {});
    store.SetInt("coins", 5);
    EXPECT_TRUE(store.fellBack());
  }
  EXPECT_EQ(primary->GetInt("coins"), 100);
  EXPECT_TRUE(log::RecentContains("FallbackPrefStore:Close => the run's preferences could not be saved"));
}

}  // namespace
}  // namespace qv
