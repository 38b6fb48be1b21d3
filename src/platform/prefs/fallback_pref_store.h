// The game's store: writes go through to the player's file store; once that stops accepting writes,
// the run goes on in memory with everything it held and every change made since, so nothing the
// player was shown as saved is lost while the game runs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/prefs/memory_pref_store.h"
#include "platform/prefs/pref_store.h"

namespace qv {

class FallbackPrefStore : public PrefStore {
 public:
  // Called once, when the run moves to memory, with the primary store's reason.
  using FellBack = std::function<void(const std::string& why)>;

  FallbackPrefStore(std::shared_ptr<PrefStore> primary, FellBack fellBack);
  // After a fall-back, one last attempt to hand the run's state back to the primary (a lock that has
  // gone by then); logged either way.
  ~FallbackPrefStore() override;

  // PrefStore
  int64_t GetInt(const std::string& key, int64_t def = 0) const override { return Reads().GetInt(key, def); }
  double GetFloat(const std::string& key, double def = 0) const override { return Reads().GetFloat(key, def); }
  std::string GetString(const std::string& key, const std::string& def = "") const override {
    return Reads().GetString(key, def);
  }
  bool HasKey(const std::string& key) const override { return Reads().HasKey(key); }
  std::vector<std::string> Keys() const override { return Reads().Keys(); }
  void SetInt(const std::string& key, int64_t value) override { Write({key, value}); }
  void SetFloat(const std::string& key, double value) override { Write({key, value}); }
  void SetString(const std::string& key, const std::string& value) override { Write({key, value}); }
  void DeleteKey(const std::string& key) override { Write({key, std::monostate{}}); }
  void DeleteAll() override { Write({"", std::monostate{}, true}); }
  void Flush() override;

  // Diagnostics
  bool fellBack() const { return memory_ != nullptr; }
  const std::string& fellBackBecause() const { return why_; }
  PrefStore& primary() { return *primary_; }

 private:
  struct Change {
    std::string key;
    PrefValue value;  // monostate: delete the key
    bool all = false;  // delete every key
  };

  const PrefStore& Reads() const { return memory_ ? static_cast<const PrefStore&>(*memory_) : *primary_; }
  void Write(Change change);
  static void Apply(PrefStore& store, const Change& change);
  void CheckPrimary();
  void FallBack(const std::string& why);

  std::shared_ptr<PrefStore> primary_;
  FellBack fellBack_;
  // Changes since the primary last committed; replayed into memory if that commit never comes.
  std::vector<Change> pending_;
  std::unique_ptr<MemoryPrefStore> memory_;
  std::string why_;
};

}  // namespace qv
