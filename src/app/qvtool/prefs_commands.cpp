// "qvtool prefs" and "qvtool player": look into and change a player's preference store.
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/qvtool/commands.h"
#include "platform/core/app_paths.h"
#include "platform/prefs/sqlite_pref_store.h"
#include "state/game_helper.h"
#include "state/string_cipher.h"

namespace qv::qvtool {
namespace {

using Json = nlohmann::ordered_json;

struct PrefsOptions {
  std::string dataDir = AppPaths::DefaultDataDir().string();
  std::string key;
  std::string value;
  bool asInt = false;
  bool asFloat = false;
  bool asText = false;
};

bool IsEnciphered(const std::string& key) {
  for (std::string_view k : GameHelper::EncipheredKeys())
    if (k == key) return true;
  return false;
}

// Opens the store of a data folder; none (with a message) when it has no store and `create` is off.
std::shared_ptr<SqlitePrefStore> OpenStore(const std::string& dataDir, bool create) {
  if (!AppPaths::SetDataDir(dataDir)) {
    std::cerr << "qvtool: cannot use the data folder " << dataDir << "\n";
    return nullptr;
  }
  const auto path = SqlitePrefStore::DefaultPath();
  if (!create && !std::filesystem::exists(path)) {
    std::cerr << "qvtool: no preference store at " << path.string() << "\n";
    return nullptr;
  }
  return std::make_shared<SqlitePrefStore>(path);
}

// The store only answers typed reads, so a value's type shows as the one read that ignores its default.
Json ValueOf(const PrefStore& store, const std::string& key) {
  if (store.GetInt(key, 1) == store.GetInt(key, 2)) return store.GetInt(key);
  if (store.GetFloat(key, 1.5) == store.GetFloat(key, 2.5)) return store.GetFloat(key);
  const std::string text = store.GetString(key);
  if (!IsEnciphered(key)) return text;
  const CipherResult plain = StringCipher::DecryptString(text);
  if (!plain) return Json{{"error", std::string(CipherErrorText(plain.error()))}, {"stored", text}};
  Json parsed = Json::parse(plain.value(), nullptr, false);
  if (parsed.is_discarded()) return Json{{"error", "not JSON"}, {"plain", plain.value()}};
  return parsed;
}

int Dump(const PrefsOptions& opt) {
  auto store = OpenStore(opt.dataDir, false);
  if (!store) return 1;
  Json out = Json::object();
  for (const std::string& key : store->Keys()) out[key] = ValueOf(*store, key);
  std::cout << out.dump(2) << "\n";
  return 0;
}

int Set(const PrefsOptions& opt) {
  if (int(opt.asInt) + int(opt.asFloat) + int(opt.asText) > 1) {
    std::cerr << "qvtool prefs set: choose one of --int, --float, --text\n";
    return 1;
  }
  auto store = OpenStore(opt.dataDir, true);
  if (!store) return 1;
  if (opt.asInt) {
    int64_t v = 0;
    try {
      size_t used = 0;
      v = std::stoll(opt.value, &used);
      if (used != opt.value.size()) throw std::invalid_argument("trailing text");
    } catch (const std::exception&) {
      std::cerr << "qvtool prefs set: '" << opt.value << "' is not an integer\n";
      return 1;
    }
    store->SetInt(opt.key, v);
  } else if (opt.asFloat) {
    double v = 0;
    try {
      size_t used = 0;
      v = std::stod(opt.value, &used);
      if (used != opt.value.size()) throw std::invalid_argument("trailing text");
    } catch (const std::exception&) {
      std::cerr << "qvtool prefs set: '" << opt.value << "' is not a number\n";
      return 1;
    }
    store->SetFloat(opt.key, v);
  } else if (IsEnciphered(opt.key)) {
    // Records are kept enciphered; storing plain text there would make them unreadable.
    const Json j = Json::parse(opt.value, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      std::cerr << "qvtool prefs set: " << opt.key << " holds a record; give it as a JSON object\n";
      return 1;
    }
    const CipherResult enc = StringCipher::EncryptString(j.dump());
    if (!enc) {
      std::cerr << "qvtool prefs set: " << CipherErrorText(enc.error()) << "\n";
      return 1;
    }
    store->SetString(opt.key, enc.value());
  } else {
    store->SetString(opt.key, opt.value);
  }
  store->Flush();
  return 0;
}

// The value text as JSON of the same kind as the field's current value.
std::optional<Json> ConvertLike(const Json& current, const std::string& text) {
  if (current.is_string()) return Json(text);
  if (current.is_boolean()) {
    if (text == "true" || text == "1") return Json(true);
    if (text == "false" || text == "0") return Json(false);
    return std::nullopt;
  }
  const Json parsed = Json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_number_integer()) return std::nullopt;
  return parsed;
}

int PlayerSet(const PrefsOptions& opt) {
  auto store = OpenStore(opt.dataDir, true);
  if (!store) return 1;
  GameHelper::UseStore(store);
  GameHelper::InitializeMyData();  // makes the first-run record when there is none
  if (!GameHelper::MyData) return 1;
  Json j = GameHelper::MyData->ToJson();
  if (!j.contains(opt.key)) {
    std::cerr << "qvtool player set: no field '" << opt.key << "'; fields:";
    for (auto it = j.begin(); it != j.end(); ++it) std::cerr << " " << it.key();
    std::cerr << "\n";
    return 1;
  }
  const std::optional<Json> value = ConvertLike(j[opt.key], opt.value);
  AppDefault::UserData changed = *GameHelper::MyData;
  if (value) {
    j[opt.key] = *value;
    changed.FromJson(j);
  }
  if (!value || changed.ToJson()[opt.key] != *value) {
    std::cerr << "qvtool player set: '" << opt.value << "' does not fit " << opt.key << " (" << j[opt.key].type_name()
              << ")\n";
    return 1;
  }
  GameHelper::MyData = changed;
  GameHelper::SaveMyData("qvtool player set " + opt.key);
  std::cout << GameHelper::MyData->ToJson().dump(2) << "\n";
  return 0;
}

void Run(int rc) {
  if (rc != 0) throw CLI::RuntimeError(rc);
}

}  // namespace

void RegisterPrefsCommands(CLI::App& app) {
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
