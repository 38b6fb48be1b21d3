// The player's key-value preference store (integer, float and text values), durable once Flush returns.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace qv {

class PrefStore {
 public:
  virtual ~PrefStore() = default;

  // Reads: the default when the key is absent or holds another type.
  virtual int64_t GetInt(const std::string& key, int64_t def = 0) const = 0;
  virtual double GetFloat(const std::string& key, double def = 0) const = 0;
  virtual std::string GetString(const std::string& key, const std::string& def = "") const = 0;
  virtual bool HasKey(const std::string& key) const = 0;
  virtual std::vector<std::string> Keys() const = 0;

  // Writes
  virtual void SetInt(const std::string& key, int64_t value) = 0;
  virtual void SetFloat(const std::string& key, double value) = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;
  // Every write before this call is on disk when it returns.
  virtual void Flush() = 0;

  // Write failures: the first write, delete or commit since the last ClearWriteError that did not
  // reach the store, as "what: why"; empty while everything went through. A store may refuse
  // further writes until the error is cleared.
  virtual std::string writeError() const { return {}; }
  virtual void ClearWriteError() {}

  // Writes that must land together (a credit and the forgetting of what paid for it): while a hold
  // is open Flush waits, and the end of the last hold flushes once, so a kill leaves all or none.
  class FlushHold {
   public:
    explicit FlushHold(PrefStore& store) : store_(store) { ++store_.holds_; }
    ~FlushHold() {
      if (--store_.holds_ == 0) store_.Flush();
    }
    FlushHold(const FlushHold&) = delete;
    FlushHold& operator=(const FlushHold&) = delete;

   private:
    PrefStore& store_;
  };
  bool FlushHeld() const { return holds_ > 0; }

 private:
  int holds_ = 0;
};

// One stored value of whatever type it was written with; monostate when the key is absent.
using PrefValue = std::variant<std::monostate, int64_t, double, std::string>;
PrefValue ReadPrefValue(const PrefStore& store, const std::string& key);
// Writes the value with its own type; monostate deletes the key.
void WritePrefValue(PrefStore& store, const std::string& key, const PrefValue& value);

}  // namespace qv
