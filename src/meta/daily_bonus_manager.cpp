/*
 * Keeps the daily bonus streak in GameHelper's record and the time of the last collection beside
 * it. A caller first resets an expired streak, then asks FindActiveDayIndex for today's day, pays
 * CoinsOfDayIndex and confirms with MarkDayCollected. A stored day's status goes from 0 (not
 * reached) to 1 (ready) to 2 (collected); days beyond the stored nine exist only in the count.
 */
#include "meta/daily_bonus_manager.h"

#include <algorithm>

#include "platform/core/log.h"
#include "state/game_helper.h"

namespace qv {

namespace {
constexpr int kMaxDaysCount = 1000000;  // far beyond any streak; keeps a damaged count from overflowing

// Gives a valid record even when none was loaded, falling back to an empty one, so tasks may still
// be empty. The count is forced into 0 to kMaxDaysCount in memory only; nothing is saved here.
AppDefault::BonusData& Record() {
  if (!GameHelper::DailyBonusData || GameHelper::DailyBonusData->tasks.empty())
    GameHelper::InitializeDailyBonusData(false);
  if (!GameHelper::DailyBonusData) GameHelper::DailyBonusData = AppDefault::BonusData{};
  AppDefault::BonusData& d = *GameHelper::DailyBonusData;
  if (d.collected_days_count < 0 || d.collected_days_count > kMaxDaysCount) {
    log::Errorf("DailyBonusManager:data => collected_days_count {} out of range; read as 0", d.collected_days_count);
    d.collected_days_count = d.collected_days_count < 0 ? 0 : kMaxDaysCount;
  }
  return d;
}

// The last collection time; a negative (damaged) value counts as never collected.
int64_t LastCollected() { return std::max<int64_t>(0, GameHelper::SecondsSinceDailyBonusRewardCollected()); }
}  // namespace

AppDefault::BonusData& DailyBonusManager::data() { return Record(); }

bool DailyBonusManager::HasRecord() { return GameHelper::DailyBonusData && !GameHelper::DailyBonusData->tasks.empty(); }

int DailyBonusManager::LevelToUnlcok() { return data().unlock_level; }

// HasRecord is tested first because LevelToUnlcok goes through data(), which would create a
// record.
bool DailyBonusManager::IsDailyBonusUnlocked() { return HasRecord() && GameHelper::Level() >= LevelToUnlcok(); }

bool DailyBonusManager::CanCollectTodayReward() {
  const int64_t last = LastCollected();
  if (last == 0) return true;
  return GameHelper::TimeStamp() - last >= kDaySeconds;
}

bool DailyBonusManager::CanResetDailyBonusData() {
  const int64_t last = LastCollected();
  // After 90000 seconds a reward is due and the streak goes on; from 172800 seconds it can be
  // reset. A last time of 0 has no streak to reset.
  return last != 0 && GameHelper::TimeStamp() - last >= kResetSeconds;
}

void DailyBonusManager::ResetData() {
  // With the time at 0 the first day can be collected at once. FindActiveDayIndex does not look at
  // the gap itself, so the reset has to come before it.
  GameHelper::SetSecondsSinceDailyBonusRewardCollected(0);
  AppDefault::BonusData& d = data();
  d.collected_days_count = 0;
  for (auto& t : d.tasks) t.status = 0;
  GameHelper::SaveDailyBonusData();
}

bool DailyBonusManager::IsAnyDayReadyToCollect() {
  for (const auto& t : data().tasks)
    if (t.status == 1) return true;
  return CanCollectTodayReward();
}

bool DailyBonusManager::IsDailyBonusFeatureActive() {
  const std::string& id = data()._id;
  return std::any_of(id.begin(), id.end(), [](char c) { return c != ' ' && c != '\t'; });
}

int DailyBonusManager::CoinsOfDayIndex(int dayIdx) {
  const AppDefault::BonusData& d = data();
  // A stored reward wins over the formula. Otherwise index 9 pays 100 + 50 * 9 = 550, and index 25
  // or higher pays 100 + 50 * 25 = 1350.
  if (dayIdx >= 0 && dayIdx < kStoredDays && dayIdx < static_cast<int>(d.tasks.size()) &&
      !d.tasks[dayIdx].rewards.empty())
    return d.tasks[dayIdx].rewards.front().reward_value;
  return rewardBaseCoins + kCoinsPerDay * std::clamp(dayIdx, 0, kMaxExtraDays);
}

int DailyBonusManager::FindActiveDayIndex() {
  if (!CanCollectTodayReward()) return -1;
  AppDefault::BonusData& d = data();
  const int stored = std::min<int>(kStoredDays, static_cast<int>(d.tasks.size()));
  // A day already marked ready is returned again, so repeated calls give the same index.
  for (int i = 0; i < stored; ++i)
    if (d.tasks[i].status == 1) return i;
  // After nine collected days the count is 9, which is also the zero-based index of the tenth day.
  if (d.collected_days_count > kStoredDays - 1) return d.collected_days_count;
  for (int i = 0; i < stored; ++i)
    if (d.tasks[i].status == 0) {
      d.tasks[i].status = 1;
      GameHelper::SaveDailyBonusData();
      return i;
    }
  // Every stored day collected while the count says otherwise (a damaged record): go on counting.
  return std::max(d.collected_days_count, stored);
}

bool DailyBonusManager::MarkDayCollected(int dayIdx) {
  if (dayIdx < 0 || !CanCollectTodayReward()) {
    log::Errorf("DailyBonusManager:MarkDayCollected => nothing due for day index {}", dayIdx);
    return false;
  }
  AppDefault::BonusData& d = data();
  // The count grows for days past the stored ones too, while only stored days have a status to
  // set. The new time makes a second call on the same day fail.
  d.collected_days_count += 1;
  if (dayIdx < static_cast<int>(d.tasks.size()) && dayIdx < kStoredDays) d.tasks[dayIdx].status = 2;
  GameHelper::SetSecondsSinceDailyBonusRewardCollected(GameHelper::TimeStamp());
  GameHelper::SaveDailyBonusData();
  return true;
}

nlohmann::ordered_json DailyBonusManager::Dump() {
  nlohmann::ordered_json j = data().ToJson();
  j["lastCollected"] = GameHelper::SecondsSinceDailyBonusRewardCollected();
  j["canCollectToday"] = CanCollectTodayReward();
  j["unlocked"] = IsDailyBonusUnlocked();
  return j;
}

}  // namespace qv
