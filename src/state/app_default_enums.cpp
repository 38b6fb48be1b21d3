// Names of the shared enumerations, as logs, keys and the automation dump spell them.
#include "state/app_default_enums.h"

#include <array>

namespace qv {
namespace {
// Shared lookup behind the NameOf overloads: each passes its own name table, the enumerator's
// number and, where numbering does not begin at 0, the first number in use. The tables are matched
// by position alone, so an enumerator added or moved in the header needs the same change here, or
// the later names shift.
template <size_t N>
std::string_view Pick(const std::array<std::string_view, N>& names, int32_t v, int32_t first = 0) {
  const int32_t i = v - first;
  // The range test comes before the cast to size_t, so a negative index yields the empty view
  // instead of wrapping to a huge one.
  return (i >= 0 && i < static_cast<int32_t>(N)) ? names[static_cast<size_t>(i)] : std::string_view{};
}
}  // namespace

std::string_view NameOf(GameState v) {
  static constexpr std::array<std::string_view, 8> n{"Start", "Playing", "Shop", "Pause", "End", "Win", "Lose", "Reward"};
  return Pick(n, static_cast<int32_t>(v));
}
std::string_view NameOf(TileState v) {
  static constexpr std::array<std::string_view, 6> n{"Start", "StartToFloor", "Floor", "Hover", "MoveToSlot", "Slot"};
  return Pick(n, static_cast<int32_t>(v));
}
std::string_view NameOf(HelpType v) {
  static constexpr std::array<std::string_view, 5> n{"None", "Coin", "Undo", "Hint", "Shuffle"};
  return Pick(n, static_cast<int32_t>(v));
}
std::string_view NameOf(ThemeType v) {
  static constexpr std::array<std::string_view, 8> n{"Fruits", "Chinese", "Animals", "Beach", "Aqua", "Cars", "Toys", "Fashion"};
  return Pick(n, static_cast<int32_t>(v));
}
std::string_view NameOf(StartMoveType v) {
  static constexpr std::array<std::string_view, 4> n{"Top", "Left", "Right", "Bottom"};
  return Pick(n, static_cast<int32_t>(v));
}
std::string_view NameOf(SceneId v) {
  static constexpr std::array<std::string_view, 3> n{"SceneIdLaunch", "SceneIdHome", "SceneIdGame"};
  return Pick(n, static_cast<int32_t>(v));
}
std::string_view NameOf(AwsConfigType v) {
  static constexpr std::array<std::string_view, 3> n{"Main", "Alternate", "Local"};
  // AwsConfigType begins at 1, hence the third argument: Alternate (2) reads index 1, while 0
  // gives index -1 and so an empty name.
  return Pick(n, static_cast<int32_t>(v), 1);
}
std::string_view NameOf(ActiveDataType v) {
  static constexpr std::array<std::string_view, 2> n{"Server", "Local"};
  return Pick(n, static_cast<int32_t>(v), 1);
}
std::string_view NameOf(PackKind v) {
  // PiggyBank is 7 and so must stay the eighth entry. Too many names fail to compile, but too few
  // leave empty names at the end.
  static constexpr std::array<std::string_view, 12> n{"None", "PremiumBundle", "DeluxeBundle", "GrowthBundle",
                                                      "Coins1", "Coins2", "Coins3", "PiggyBank",
                                                      "RemoveAds", "BuyDeal1", "BuyDeal2", "BuyDeal3"};
  return Pick(n, static_cast<int32_t>(v));
}

}  // namespace qv
