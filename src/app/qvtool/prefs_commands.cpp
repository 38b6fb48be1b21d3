// "qvtool prefs" and "qvtool player": look into and change a player's preference store.
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/qvtool/commands.h"
#include "platform/core/app_paths.h"
#include "platform/core/instance_lock.h"
#include "platform/core/safe_json.h"
#include "platform/prefs/sqlite_pref_store.h"
#include "state/game_helper.h"
#include "state/string_cipher.h"

namespace qv::qvtool {
namespace {

using Json = nlohmann::ordered_json;

// Reads and changes a player's stored preferences from the command line. Dump opens the store
// read-only and prints it as JSON, while Set and PlayerSet go through OpenForWriting, which takes
// the instance lock first, and finish in Committed, which reports what was not stored. Keys named
// by GameHelper hold enciphered JSON records, so ValueOf deciphers them and Set enciphers them.
// Each command returns 0, kFailed or kUsage, and Run turns anything but 0 into the exit code.
struct PrefsOptions {
  std::string dataDir = AppPaths::DefaultDataDir().string();
  std::string key;
  std::string value;
  bool asInt = false;
  bool asFloat = false;
  bool asText = false;
};

// Decides for both reading and writing whether a key holds a record, so Dump can decipher what Set
// stored.
bool IsEnciphered(const std::string& key) {
  for (std::string_view k : GameHelper::EncipheredKeys())
    if (k == key) return true;
  return false;
}

constexpr int kFailed = 1;  // the store could not be read or written
constexpr int kUsage = 2;   // what was typed does not fit

// A writing command holds the game's lock on the data folder, so it never changes a store under a
// running game (whose next save would undo the change).
struct WritableStore {
  // Declared before the store, so it is destroyed after it: this struct lets go of the store while
  // the folder is still locked.
  InstanceLock lock;
  std::shared_ptr<SqlitePrefStore> store;
};

// Opens the store of a data folder for writing; none (with a message) when it cannot be.
std::unique_ptr<WritableStore> OpenForWriting(const std::string& command, const std::string& dataDir) {
  // Comes first because SqlitePrefStore::DefaultPath() below is given no folder of its own.
  if (!AppPaths::SetDataDir(dataDir)) {
    std::cerr << "qvtool " << command << ": cannot use the data folder " << dataDir << "\n";
    return nullptr;
  }
  auto out = std::make_unique<WritableStore>();
  // The lock is taken before the store is opened. On each later failure the return destroys `out`,
  // which gives the lock back.
  if (std::string why; !out->lock.Acquire(InstanceLock::DefaultPath(dataDir), &why)) {
    std::cerr << "qvtool " << command << ": the game is using the data folder " << dataDir << " (" << why
              << "); close it first\n";
    return nullptr;
  }
  out->store = std::make_shared<SqlitePrefStore>(SqlitePrefStore::DefaultPath());
  // Asked right after opening, so a store that cannot be written is reported before a command
  // changes anything.
  if (const std::string error = out->store->writeError(); !error.empty()) {
    std::cerr << "qvtool " << command << ": " << error << "\n";
    return nullptr;
  }
  return out;
}

// After the writes: exit code 0, or 1 naming what was not stored.
int Committed(const std::string& command, PrefStore& store) {
  // The error is read after the flush, so that a write failing only at that point is reported too.
  store.Flush();
  const std::string error = store.writeError();
  if (error.empty()) return 0;
  std::cerr << "qvtool " << command << ": not stored: " << error << "\n";
  return kFailed;
}

// Turns one stored value into JSON for the dump. A record that cannot be deciphered or parsed
// becomes an object with an "error" member, so one bad record does not stop the dump of the other
// keys.
Json ValueOf(const PrefStore& store, const std::string& key) {
  const PrefValue v = ReadPrefValue(store, key);
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return *d;
  const auto* text = std::get_if<std::string>(&v);
  if (!text) return nullptr;  // a value of no type we write (NULL)
  if (!IsEnciphered(key)) return *text;
  // Uses the cipher's default key and IV, as the encryption in Set does; the two have to stay
  // alike.
  const CipherResult plain = StringCipher::DecryptString(*text);
  if (!plain) return Json{{"error", std::string(CipherErrorText(plain.error()))}, {"stored", *text}};
  Json parsed = SafeJson::Parse<Json>(plain.value(), key);
  if (parsed.is_discarded()) {
    // Parsing fails in the same way for text nested too deep and for text that is not JSON, so the
    // depth is checked again to tell them apart. For the deep one only its length is shown.
    if (!SafeJson::DepthWithin(plain.value()))
      return Json{{"error", fmt::format("nested deeper than {} levels", SafeJson::kMaxDepth)},
                  {"characters", plain.value().size()}};
    return Json{{"error", "not JSON"}, {"plain", plain.value()}};
  }
  return parsed;
}

// An empty folder name would quietly mean the current folder.
bool DataDirGiven(const std::string& command, const std::string& dataDir) {
  if (!dataDir.empty()) return true;
  std::cerr << "qvtool " << command << ": --data-dir needs a folder name\n";
  return false;
}

int Dump(const PrefsOptions& opt) {
  if (!DataDirGiven("prefs dump", opt.dataDir)) return kUsage;
  // Read-only: a dump creates, moves and changes nothing, not even a missing folder.
  const std::filesystem::path path = std::filesystem::path(opt.dataDir) / "prefs.sqlite3";
  SqlitePrefStore store(path, SqlitePrefStore::Mode::ReadOnly);
  if (!store.openError().empty()) {
    std::cerr << "qvtool prefs dump: " << store.openError() << "\n";
    return kFailed;
  }
  // An ordered object, so the keys come out in the order in which the store lists them.
  Json out = Json::object();
  for (const std::string& key : store.Keys()) out[key] = ValueOf(store, key);
  std::cout << SafeJson::Dump(out, 2) << "\n";
  // Buffered output may fail only when it is written out, for example on a full disk. Flushing
  // first lets the test below see that.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "qvtool prefs dump: cannot write to standard output\n";
    return kFailed;
  }
  return 0;
}

// Checks and converts the value completely before the store is opened, so a typing mistake neither
// takes the lock nor touches the folder.
int Set(const PrefsOptions& opt) {
  const std::string cmd = "prefs set";
  if (!DataDirGiven(cmd, opt.dataDir)) return kUsage;
  // No flag at all is allowed and means text.
  if (int(opt.asInt) + int(opt.asFloat) + int(opt.asText) > 1) {
    std::cerr << "qvtool prefs set: choose one of --int, --float, --text\n";
    return kUsage;
  }
  // Records are kept enciphered; a number or plain text there would make them unreadable.
  if (IsEnciphered(opt.key) && (opt.asInt || opt.asFloat)) {
    std::cerr << "qvtool prefs set: " << opt.key << " holds a record; give it as a JSON object, not a number\n";
    return kUsage;
  }
  int64_t asInt = 0;
  double asFloat = 0;
  if (opt.asInt) {
    // from_chars stops at the first character that does not fit, so the end pointer is compared
    // too: "12abc" parses as 12 but is refused. Numbers beyond 64 bits come back as an error code.
    const auto r = std::from_chars(opt.value.data(), opt.value.data() + opt.value.size(), asInt);
    if (opt.value.empty() || r.ec != std::errc() || r.ptr != opt.value.data() + opt.value.size()) {
      std::cerr << "qvtool prefs set: '" << opt.value << "' is not an integer of 64 bits\n";
      return kUsage;
    }
  } else if (opt.asFloat) {
    // "inf" and "nan" are valid input for from_chars, which is why finiteness is tested
    // separately. A number too large for a double, such as 1e400, already fails with an error
    // code.
    const auto r = std::from_chars(opt.value.data(), opt.value.data() + opt.value.size(), asFloat);
    // NaN and infinities cannot be stored as numbers (SQLite keeps NULL instead).
    if (opt.value.empty() || r.ec != std::errc() || r.ptr != opt.value.data() + opt.value.size() ||
        !std::isfinite(asFloat)) {
      std::cerr << "qvtool prefs set: '" << opt.value << "' is not a finite number\n";
      return kUsage;
    }
  }
  std::string enciphered;
  if (IsEnciphered(opt.key)) {
    // Records take this path with --text as well. Arrays and single values are refused, since a
    // record must be an object.
    const Json j = SafeJson::Parse<Json>(opt.value, opt.key);
    if (j.is_discarded() || !j.is_object()) {
      std::cerr << "qvtool prefs set: " << opt.key << " holds a record; give it as a JSON object (nested at most "
                << SafeJson::kMaxDepth << " levels)\n";
      return kUsage;
    }
    // The parsed value is written out again, so the blanks and line breaks of the typed text are
    // not stored.
    const CipherResult enc = StringCipher::EncryptString(SafeJson::Dump(j));
    if (!enc) {
      std::cerr << "qvtool prefs set: " << CipherErrorText(enc.error()) << "\n";
      return kFailed;
    }
    enciphered = enc.value();
  }

  auto open = OpenForWriting(cmd, opt.dataDir);
  if (!open) return kFailed;
  SqlitePrefStore& store = *open->store;
  // An enciphered key cannot reach the two number branches, as that combination was refused above.
  if (opt.asInt) store.SetInt(opt.key, asInt);
  else if (opt.asFloat) store.SetFloat(opt.key, asFloat);
  else if (IsEnciphered(opt.key)) store.SetString(opt.key, enciphered);
  else store.SetString(opt.key, opt.value);
  return Committed(cmd, store);
}

// The value text as JSON of the same kind as the field's current value.
std::optional<Json> ConvertLike(const Json& current, const std::string& text) {
  // Text is taken as typed, so 5 for a text field is stored as "5" and not as a number.
  if (current.is_string()) return Json(text);
  if (current.is_boolean()) {
    if (text == "true" || text == "1") return Json(true);
    if (text == "false" || text == "0") return Json(false);
    return std::nullopt;
  }
  // What is neither text nor boolean accepts integers only: 12 passes, while 1.5, null and "12" in
  // quotes are refused.
  const Json parsed = SafeJson::Parse<Json>(text, "the value");
  if (parsed.is_discarded() || !parsed.is_number_integer()) return std::nullopt;
  return parsed;
}

// Unlike Set, this opens the store before checking the field, because the valid names and kinds
// are known only from the loaded record. The lock is held until the function returns, so reading,
// changing and saving happen under it.
int PlayerSet(const PrefsOptions& opt) {
  const std::string cmd = "player set";
  if (!DataDirGiven(cmd, opt.dataDir)) return kUsage;
  auto open = OpenForWriting(cmd, opt.dataDir);
  if (!open) return kFailed;
  // The store must be in place before the record is initialized from it.
  GameHelper::UseStore(open->store);
  GameHelper::InitializeMyData();  // makes the first-run record when there is none
  if (!GameHelper::MyData) return kFailed;
  Json j = GameHelper::MyData->ToJson();
  // Tested before j[opt.key] is used, since operator[] on a JSON object would add a missing field.
  if (!j.contains(opt.key)) {
    std::cerr << "qvtool player set: no field '" << opt.key << "'; fields:";
    for (auto it = j.begin(); it != j.end(); ++it) std::cerr << " " << it.key();
    std::cerr << "\n";
    return kUsage;
  }
  const std::optional<Json> value = ConvertLike(j[opt.key], opt.value);
  // The change is tried on a copy, so a refused value leaves GameHelper::MyData as it was.
  AppDefault::UserData changed = *GameHelper::MyData;
  if (value) {
    j[opt.key] = *value;
    changed.FromJson(j);
  }
  // The field is read back from the changed record and compared with what was asked for. A value
  // that FromJson narrows or ignores comes back different and is refused instead of being stored
  // altered.
  if (!value || changed.ToJson()[opt.key] != *value) {
    std::cerr << "qvtool player set: '" << opt.value << "' does not fit " << opt.key << " (" << j[opt.key].type_name()
              << ")\n";
    return kUsage;
  }
  // Replaces the shared record first, because SaveMyData is not handed one.
  GameHelper::MyData = changed;
  GameHelper::SaveMyData("qvtool player set " + opt.key);
  // The record is shown only once it is stored.
  if (const int rc = Committed(cmd, *open->store); rc != 0) return rc;
  std::cout << SafeJson::Dump(GameHelper::MyData->ToJson(), 2) << "\n";
  return 0;
}

// A normal return means success to the parser, so only other codes are thrown.
void Run(int rc) {
  if (rc != 0) throw CLI::RuntimeError(rc);
}

}  // namespace

void RegisterPrefsCommands(CLI::App& app) {
  // One options object serves all three commands: KEY of "prefs set" and FIELD of "player set"
  // both land in opt->key. The callbacks share ownership, so it outlives this function.
  auto opt = std::make_shared<PrefsOptions>();
  auto addDataDir = [opt](CLI::App* cmd) {
    cmd->add_option("--data-dir", opt->dataDir, "The player's data folder")->capture_default_str();
  };

  CLI::App* prefs = app.add_subcommand("prefs", "The player's preference store");
  prefs->require_subcommand(1);
  CLI::App* dump = prefs->add_subcommand("dump", "Every key as one JSON object; records deciphered");
  addDataDir(dump);
  dump->callback([opt] { Run(Dump(*opt)); });

  CLI::App* set = prefs->add_subcommand("set", "Store one value (text unless --int or --float)");
  set->add_option("KEY", opt->key)->required();
  set->add_option("VALUE", opt->value)->required();
  set->add_flag("--int", opt->asInt, "Store an integer");
  set->add_flag("--float", opt->asFloat, "Store a number");
  set->add_flag("--text", opt->asText, "Store a text (the default)");
  addDataDir(set);
  set->callback([opt] { Run(Set(*opt)); });

  CLI::App* player = app.add_subcommand("player", "The player record, changed through the game state store");
  player->require_subcommand(1);
  CLI::App* pset = player->add_subcommand("set", "Change one field of the player record");
  pset->add_option("FIELD", opt->key)->required();
  pset->add_option("VALUE", opt->value)->required();
  addDataDir(pset);
  pset->callback([opt] { Run(PlayerSet(*opt)); });
}

}  // namespace qv::qvtool
