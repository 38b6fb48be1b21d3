/*
 * Keeps each value in a map under the type it was set with, and typed reads convert nothing.
 */
#include "platform/prefs/memory_pref_store.h"

namespace qv {

int64_t MemoryPrefStore::GetInt(const std::string& key, int64_t def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const auto* v = std::get_if<int64_t>(&it->second);
  return v ? *v : def;
}

// An integer 3 read here gives the default, not 3.0; ReadPrefValue relies on this strictness to
// find a value's type.
double MemoryPrefStore::GetFloat(const std::string& key, double def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const auto* v = std::get_if<double>(&it->second);
  return v ? *v : def;
}

std::string MemoryPrefStore::GetString(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : def;
}

// Keys come out in ascending order, as the map holds them.
std::vector<std::string> MemoryPrefStore::Keys() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& [k, v] : values_) out.push_back(k);
  return out;
}

}  // namespace qv
