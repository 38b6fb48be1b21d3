#include "platform/prefs/pref_store.h"

namespace qv {

// The store answers typed reads only; a value's type is the one whose read ignores its default.
PrefValue ReadPrefValue(const PrefStore& store, const std::string& key) {
  if (store.GetInt(key, 1) == store.GetInt(key, 2)) return store.GetInt(key);
  if (store.GetFloat(key, 1.5) == store.GetFloat(key, 2.5)) return store.GetFloat(key);
  if (store.GetString(key, "a") == store.GetString(key, "b")) return store.GetString(key);
  return std::monostate{};
}

void WritePrefValue(PrefStore& store, const std::string& key, const PrefValue& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) store.SetInt(key, *i);
  else if (const auto* d = std::get_if<double>(&value)) store.SetFloat(key, *d);
  else if (const auto* s = std::get_if<std::string>(&value)) store.SetString(key, *s);
  else store.DeleteKey(key);
}

}  // namespace qv
