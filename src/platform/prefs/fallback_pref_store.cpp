#include "platform/prefs/fallback_pref_store.h"

#include "platform/core/log.h"

namespace qv {

FallbackPrefStore::FallbackPrefStore(std::shared_ptr<PrefStore> primary, FellBack fellBack)
    : primary_(std::move(primary)), fellBack_(std::move(fellBack)) {
  CheckPrimary();  // a store already read-only or in memory is known at once
}

FallbackPrefStore::~FallbackPrefStore() {
  if (!memory_) return;
  primary_->ClearWriteError();
  // The first write takes the store's write lock; when that fails nothing is tried key by key.
  primary_->DeleteAll();
  if (const std::string error = primary_->writeError(); !error.empty()) {
    log::Errorf("FallbackPrefStore:Close => the run's preferences could not be saved: {}", error);
    return;
  }
  for (const std::string& key : memory_->Keys()) WritePrefValue(*primary_, key, ReadPrefValue(*memory_, key));
  primary_->Flush();
  const std::string error = primary_->writeError();
  if (error.empty())
    log::Info("FallbackPrefStore:Close => the run's preferences were written to the store after all");
  else
    log::Errorf("FallbackPrefStore:Close => the run's preferences could not be saved: {}", error);
}

void FallbackPrefStore::Apply(PrefStore& store, const Change& change) {
  if (change.all) store.DeleteAll();
  else WritePrefValue(store, change.key, change.value);
}

void FallbackPrefStore::Write(Change change) {
  if (memory_) {
    Apply(*memory_, change);
    return;
  }
  Apply(*primary_, change);
  pending_.push_back(std::move(change));
  CheckPrimary();
}

void FallbackPrefStore::Flush() {
  if (FlushHeld()) return;
  if (memory_) {
    memory_->Flush();
    return;
  }
  primary_->Flush();
  CheckPrimary();
  if (!memory_) pending_.clear();  // committed
}

void FallbackPrefStore::CheckPrimary() {
  if (memory_) return;
  const std::string error = primary_->writeError();
  if (!error.empty()) FallBack(error);
}

void FallbackPrefStore::FallBack(const std::string& why) {
  // What the primary still reads, then the changes it may have dropped on top.
  auto memory = std::make_unique<MemoryPrefStore>();
  for (const std::string& key : primary_->Keys()) WritePrefValue(*memory, key, ReadPrefValue(*primary_, key));
  for (const Change& c : pending_) Apply(*memory, c);
  pending_.clear();
  memory_ = std::move(memory);
  why_ = why;
  log::Errorf("FallbackPrefStore:FallBack => the store stopped accepting writes ({}); this run keeps its "
              "preferences in memory",
              why);
  if (fellBack_) fellBack_(why);
}

}  // namespace qv
