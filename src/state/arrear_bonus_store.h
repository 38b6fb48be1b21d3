// The arrear bonus owed to the player, kept in the preference store until it is collected, so a
// crash between receiving and collecting loses nothing. GameHelper::ArrearBonus mirrors it.
#pragma once

#include <optional>
#include <string_view>

#include "state/app_default.h"

namespace qv {

class ArrearBonusStore {
 public:
  static constexpr std::string_view KeyArrearBonus = "QvArrearBonus";

  // Adds the amounts to what is still owed (nothing owed: the bonus itself), stores it and sets
  // GameHelper::ArrearBonus. A bonus of nothing changes nothing.
  static void Add(const AppDefault::RewardsData& bonus);
  // Reads what is owed into GameHelper::ArrearBonus (at launch); an unreadable record is logged
  // and kept aside, never credited.
  static void Load();
  // The player collected it: the store and GameHelper::ArrearBonus forget it.
  static void Collected();
  static std::optional<AppDefault::RewardsData> Stored();
  static bool IsEmpty(const AppDefault::RewardsData& bonus);
};

}  // namespace qv
