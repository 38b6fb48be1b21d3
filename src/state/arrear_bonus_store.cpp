/*
 * Keeps a running total of the rewards owed to the player as one encrypted JSON record in the
 * preference store, with a copy in memory. Adding reads the record back, raises its four amounts
 * and writes both places; loading fills the copy from the record, and collecting clears both.
 * Reading can also write: a record that fails decryption or parsing is moved to a backup key, so
 * the next read finds no record.
 */
#include "state/arrear_bonus_store.h"

#include <limits>

#include "platform/core/log.h"
#include "platform/prefs/pref_store.h"
#include "state/game_helper.h"
#include "state/string_cipher.h"

namespace qv {
namespace {

std::string Key() { return std::string(ArrearBonusStore::KeyArrearBonus); }

template <class T>
T SaturatingAdd(T a, T b) {
  // The limit is tested before adding, since signed overflow is undefined. With 32-bit ints,
  // 2147483640 + 10 gives 2147483647, because a exceeds max - 10.
  if (b > 0 && a > std::numeric_limits<T>::max() - b) return std::numeric_limits<T>::max();
  if (b < 0 && a < std::numeric_limits<T>::min() - b) return std::numeric_limits<T>::min();
  return a + b;
}

}  // namespace

bool ArrearBonusStore::IsEmpty(const AppDefault::RewardsData& b) {
  return b.coins <= 0 && b.undo_count <= 0 && b.hint_count <= 0 && b.shuffle_count <= 0;
}

std::optional<AppDefault::RewardsData> ArrearBonusStore::Stored() {
  PrefStore& p = GameHelper::Prefs();
  if (!p.HasKey(Key())) return std::nullopt;
  const std::string text = p.GetString(Key());
  const CipherResult plain = StringCipher::DecryptString(text);
  AppDefault::RewardsData r;
  // The decrypted text is read only when decryption succeeded.
  if (!plain || !r.FromJsonText(plain.value())) {
    // Each unreadable value gets its own backup: a second one must not overwrite the first.
    const std::string backup = GameHelper::FreeCorruptBackupKey(Key());
    log::Errorf("ArrearBonusStore:Stored => {} unreadable; kept aside under {}", Key(), backup);
    p.SetString(backup, text);
    p.DeleteKey(Key());
    p.Flush();
    return std::nullopt;
  }
  return r;
}

void ArrearBonusStore::Load() {
  if (std::optional<AppDefault::RewardsData> r = Stored(); r && !IsEmpty(*r)) GameHelper::ArrearBonus = *r;
}

void ArrearBonusStore::Add(const AppDefault::RewardsData& bonus) {
  // Negative amounts never take from what is owed.
  AppDefault::RewardsData add = bonus;
  if (add.coins < 0) add.coins = 0;
  if (add.undo_count < 0) add.undo_count = 0;
  if (add.hint_count < 0) add.hint_count = 0;
  if (add.shuffle_count < 0) add.shuffle_count = 0;
  if (IsEmpty(add)) return;
  // The stored record wins over the copy in memory, which counts only when the store has none. 100
  // coins stored plus 50 added makes 150.
  AppDefault::RewardsData owed = Stored().value_or(GameHelper::ArrearBonus.value_or(AppDefault::RewardsData{}));
  owed.coins = SaturatingAdd(owed.coins, add.coins);
  owed.undo_count = SaturatingAdd(owed.undo_count, add.undo_count);
  owed.hint_count = SaturatingAdd(owed.hint_count, add.hint_count);
  owed.shuffle_count = SaturatingAdd(owed.shuffle_count, add.shuffle_count);
  // Set before encrypting, so a failure below still leaves the new total in memory.
  GameHelper::ArrearBonus = owed;
  const CipherResult enc = StringCipher::EncryptString(owed.ToJsonText());
  if (!enc) {
    log::Errorf("ArrearBonusStore:Add => not stored: {}", CipherErrorText(enc.error()));
    return;
  }
  PrefStore& p = GameHelper::Prefs();
  p.SetString(Key(), enc.value());
  p.Flush();
}

void ArrearBonusStore::Collected() {
  GameHelper::ArrearBonus.reset();
  PrefStore& p = GameHelper::Prefs();
  if (!p.HasKey(Key())) return;
  p.DeleteKey(Key());
  p.Flush();
}

}  // namespace qv
