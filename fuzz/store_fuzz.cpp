// The player's stored records as the game finds them at launch: each value (enciphered by the
// harness, or stored raw as an attacker or a damaged disk leaves it) is loaded, played on and saved.
// Nothing crashes, an unreadable value is kept aside under another key, and what was saved loads
// back the same.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "platform/core/safe_json.h"
#include "platform/prefs/memory_pref_store.h"
#include "state/arrear_bonus_store.h"
#include "state/game_helper.h"
#include "state/string_cipher.h"

namespace {

using qv::GameHelper;

constexpr std::array<std::string_view, 6> kKeys{GameHelper::KeyMyData,        GameHelper::KeyLevelsData,
                                                GameHelper::KeyDailyBonusData, GameHelper::KeyAppConfigData,
                                                GameHelper::KeyAdsConfigData,  qv::ArrearBonusStore::KeyArrearBonus};

void Load(std::shared_ptr<qv::MemoryPrefStore> store) {
  GameHelper::UseStore(std::move(store));
  GameHelper::LoadRecordsAtLaunch();
  qv::ArrearBonusStore::Load();
}

struct Snapshot {
  std::optional<qv::AppDefault::UserData> my;
  std::optional<qv::AppDefault::Levels> levels;
  std::optional<qv::AppDefault::BonusData> bonus;
  std::optional<qv::AppDefault::AppConfig> app;
  std::optional<qv::AppDefault::AdsConfig> ads;
  std::optional<qv::AppDefault::RewardsData> arrear;
  bool operator==(const Snapshot&) const = default;
};
Snapshot Take() {
  return {GameHelper::MyData,          GameHelper::LevelsData,    GameHelper::DailyBonusData,
          GameHelper::AppConfigData,   GameHelper::AdsConfigData, GameHelper::ArrearBonus};
}

bool KeptSomewhere(const qv::MemoryPrefStore& store, const std::string& value) {
  for (const std::string& k : store.Keys())
    if (store.GetString(k) == value) return true;
  return false;
}

// A value the game can decipher into a JSON object.
bool Readable(const std::string& value) {
  const qv::CipherResult plain = qv::StringCipher::DecryptString(value);
  return plain.ok() && qv::SafeJson::Parse(plain.value(), "fuzz").is_object();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::Quiet();
  static const bool hooked = [] {
    qv::GameHelperHooks& h = GameHelper::Hooks();
    h.getOrKeepNativeId = [](const std::string&, const std::string& candidate) { return candidate; };
    h.deviceFacts = [] { return qv::DeviceFacts{2048, "Linux", "6", "fuzz", "1", "1.0", "fuzz-device"}; };
    return true;
  }();
  (void)hooked;

  qv::fuzz::Input in(data, size);
  const uint8_t encipher = in.Byte();  // bit k: piece k is enciphered before it is stored
  const std::vector<std::string_view> pieces = in.Split(qv::fuzz::kSeparator);

  auto store = std::make_shared<qv::MemoryPrefStore>();
  std::vector<std::string> stored;
  for (size_t k = 0; k < kKeys.size() && k < pieces.size(); ++k) {
    std::string value(pieces[k]);
    if (encipher & (1u << k)) value = qv::StringCipher::EncryptString(value).value();
    store->SetString(std::string(kKeys[k]), value);
    stored.push_back(value);
  }
  if (encipher & 0x80) {  // a value of the wrong type in place of the player record
    store->SetInt(std::string(GameHelper::KeyMyData), 7);
    if (!stored.empty()) stored.erase(stored.begin());
  }

  Load(store);
  // Whatever could not be read is still in the store, under its own key or a backup one (a record
  // that was read may be rewritten repaired).
  for (const std::string& value : stored)
    if (!Readable(value)) qv::fuzz::Check(KeptSomewhere(*store, value), "an unreadable stored value was lost");

  // A little play: every change is written through.
  GameHelper::UpdateTotalCoinsBy(25);
  GameHelper::UpdateHelpCountBy(qv::HelpType::Hint, 1);
  GameHelper::SetLevelStars(GameHelper::Level(), 3, false);
  GameHelper::SetLevelPlayedCount(GameHelper::Level(), GameHelper::GetLevelPlayedCount(GameHelper::Level()) + 1, false);
  (void)GameHelper::TotalStarsCollected();
  GameHelper::SaveDailyBonusData();
  GameHelper::SaveAppConfigData();
  GameHelper::SaveAdsConfigData();
  const uint64_t coins = GameHelper::TotalCoins();
  const int32_t level = GameHelper::Level();

  // Saved once, the records load back as they were; saved again, they load the same once more.
  Load(store);
  qv::fuzz::Check(GameHelper::TotalCoins() == coins && GameHelper::Level() == level, "coins or level changed on reload");
  qv::fuzz::Check(GameHelper::GetLevelStars(level) == 3, "the level's stars were not kept");
  const Snapshot once = Take();
  Load(store);
  qv::fuzz::Check(Take() == once, "the records changed between two loads");
  return 0;
}
