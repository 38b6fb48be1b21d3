// The daily bonus rules: the streak record (enciphered in the player's store by the state store),
// whether today's reward can be collected, the reset after a gap of two days, and today's day.
#pragma once

#include <cstdint>
#include <optional>

#include "state/app_default.h"

namespace qv {

class DailyBonusManager {
 public:
  static constexpr int64_t kDaySeconds = 86400;
  static constexpr int64_t kResetSeconds = 172800;
  static constexpr int kStoredDays = 9;
  static constexpr int rewardBaseCoins = 100;
  static constexpr int kCoinsPerDay = 50;
  static constexpr int kMaxExtraDays = 25;  // day 26 and later pay 1350

  // The record (created by the state store at launch when missing or unreadable).
  static AppDefault::BonusData& data();
  static bool HasRecord();

  static int LevelToUnlcok();
  static bool IsDailyBonusUnlocked();
  // Never collected, or a full day since the last collection. A clock set back before the last
  // collection never makes a day collectable (now − last is negative).
  static bool CanCollectTodayReward();
  static bool CanResetDailyBonusData();
  static void ResetData();
  static bool IsAnyDayReadyToCollect();
  static bool IsDailyBonusFeatureActive();

  // The coins of a day index (0-based) of the streak, 10th day and later included.
  static int CoinsOfDayIndex(int dayIdx);
  // Finds today's day (marks the first unreached stored day ready); -1 when nothing is due.
  static int FindActiveDayIndex();
  // Records the day as collected (count, status, last time) and saves; false when nothing was due.
  static bool MarkDayCollected(int dayIdx);

  // What the dump shows.
  static nlohmann::ordered_json Dump();
};

}  // namespace qv
