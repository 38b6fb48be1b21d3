// A preference store that lives in memory only: for tests and for runs that must leave no trace.
#pragma once

#include <map>
#include <variant>

#include "platform/prefs/pref_store.h"

namespace qv {

class MemoryPrefStore : public PrefStore {
 public:
  int64_t GetInt(const std::string& key, int64_t def = 0) const override;
  double GetFloat(const std::string& key, double def = 0) const override;
  std::string GetString(const std::string& key, const std::string& def = "") const override;
  bool HasKey(const std::string& key) const override { return values_.count(key) > 0; }
  std::vector<std::string> Keys() const override;
  void SetInt(const std::string& key, int64_t value) override { values_[key] = value; }
  void SetFloat(const std::string& key, double value) override { values_[key] = value; }
  void SetString(const std::string& key, const std::string& value) override { values_[key] = value; }
  void DeleteKey(const std::string& key) override { values_.erase(key); }
  void DeleteAll() override { values_.clear(); }
  void Flush() override { ++flushCount_; }

  // How often Flush was called (tests check that writers flush).
  int flushCount() const { return flushCount_; }

 private:
  std::map<std::string, std::variant<int64_t, double, std::string>> values_;
  int flushCount_ = 0;
};

}  // namespace qv
