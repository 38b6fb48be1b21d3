// The pending list lives in the store, enciphered like the player's other records; a copy in memory
// follows the store in use (tests and tools switch stores).
#include "services/pending_server_updates.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/safe_json.h"
#include "platform/prefs/pref_store.h"
#include "state/game_helper.h"
#include "state/string_cipher.h"

namespace qv {
namespace {

// The sequence numbers live only in this copy and are not written to the store. nextSequence is
// not reset by a reload, so a number handed out earlier in the run does not come back for another
// value.
struct Cache {
  bool loaded = false;
  std::string storedText;  // what the store held when the copy was made
  std::vector<PendingServerUpdates::Entry> entries;
  uint64_t nextSequence = 1;
};

Cache& C() {
  static Cache c;
  return c;
}

// Every access goes through here and compares the stored text with the one the copy was made from;
// a difference, such as after a switch of stores, rebuilds the list. The returned reference stays
// valid, but a rebuild invalidates iterators into it.
std::vector<PendingServerUpdates::Entry>& Entries() {
  Cache& c = C();
  PrefStore& store = GameHelper::Prefs();
  const std::string key(PendingServerUpdates::KeyPendingUpdates);
  const std::string stored = store.GetString(key);
  if (c.loaded && c.storedText == stored) return c.entries;
  c.loaded = true;
  c.storedText = stored;
  c.entries.clear();
  if (stored.empty()) return c.entries;
  const CipherResult plain = StringCipher::DecryptString(stored);
  const auto json = plain ? SafeJson::Parse(plain.value(), key) : nlohmann::json();
  // A failed decryption yields a null json and ends here too. storedText is already set, so the
  // error is logged once per stored text, and the unreadable text stays in the store until the
  // next write.
  if (!json.is_array()) {
    log::Errorf("PendingServerUpdates:Load => {} unreadable, starting empty", key);
    return c.entries;
  }
  for (const auto& e : json) {
    if (!e.is_object()) continue;
    const auto name = e.find("column_name");
    const auto value = e.find("column_value");
    if (name == e.end() || value == e.end() || !name->is_string() || !value->is_string() ||
        name->get_ref<const std::string&>().empty())
      continue;
    // Sequence 0 is never handed out by Put, so a confirmation from before a reload cannot remove
    // a reloaded entry.
    c.entries.push_back({name->get<std::string>(), value->get<std::string>(), 0});
  }
  return c.entries;
}

void Store() {
  nlohmann::json arr = nlohmann::json::array();
  for (const auto& e : Entries()) arr.push_back({{"column_name", e.column_name}, {"column_value", e.column_value}});
  PrefStore& store = GameHelper::Prefs();
  const std::string key(PendingServerUpdates::KeyPendingUpdates);
  if (arr.empty()) {
    store.DeleteKey(key);
    C().storedText.clear();
  } else {
    const CipherResult enc = StringCipher::EncryptString(SafeJson::Dump(arr));
    if (!enc) {
      // The change then stays in memory only; storedText still matches the store, so the next
      // access keeps it.
      log::Errorf("PendingServerUpdates:Store => not stored: {}", CipherErrorText(enc.error()));
      return;
    }
    store.SetString(key, enc.value());
    // Remembering the exact enciphered text keeps the next access from reloading the list and
    // resetting its sequences to 0.
    C().storedText = enc.value();
  }
  store.Flush();
}

auto FindIt(std::string_view column) {
  auto& v = Entries();
  return std::find_if(v.begin(), v.end(), [&](const auto& e) { return e.column_name == column; });
}

}  // namespace

// Keeps one entry per column, the newest value winning. Putting "5" and then "7" for one column
// may return 1 and 2; Confirm with 1 then leaves "7" pending, and Confirm with 2 removes it.
uint64_t PendingServerUpdates::Put(const std::string& column, const std::string& value) {
  auto& v = Entries();
  const uint64_t seq = C().nextSequence++;
  if (auto it = FindIt(column); it != v.end()) {
    it->column_value = value;
    it->sequence = seq;
  } else {
    v.push_back({column, value, seq});
  }
  Store();
  return seq;
}

void PendingServerUpdates::Confirm(const std::string& column, uint64_t sequence) {
  auto it = FindIt(column);
  if (it == Entries().end() || it->sequence != sequence) return;  // a newer value is still on its way
  Entries().erase(it);
  Store();
}

// Unlike Confirm, removes the entry whatever its sequence.
void PendingServerUpdates::Drop(std::string_view column) {
  auto it = FindIt(column);
  if (it == Entries().end()) return;
  Entries().erase(it);
  Store();
}

// Changes only a column that is already pending. The new sequence makes a confirmation of the old
// value miss; an equal value keeps its number, so its confirmation still counts.
void PendingServerUpdates::Replace(std::string_view column, const std::string& value) {
  auto it = FindIt(column);
  if (it == Entries().end() || it->column_value == value) return;
  it->column_value = value;
  it->sequence = C().nextSequence++;
  Store();
}

void PendingServerUpdates::Clear() {
  Entries().clear();
  Store();
}

std::vector<PendingServerUpdates::Entry> PendingServerUpdates::All() { return Entries(); }

std::optional<PendingServerUpdates::Entry> PendingServerUpdates::Find(std::string_view column) {
  auto it = FindIt(column);
  if (it == Entries().end()) return std::nullopt;
  return *it;
}

size_t PendingServerUpdates::Count() { return Entries().size(); }

nlohmann::ordered_json PendingServerUpdates::Dump() {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& e : Entries()) {
    // A value of 64 bytes is shown whole, one of 65 as "<65 bytes>".
    const bool big = e.column_value.size() > 64;
    out.push_back({{"column", e.column_name},
                   {"value", big ? fmt::format("<{} bytes>", e.column_value.size()) : e.column_value}});
  }
  return out;
}

}  // namespace qv
