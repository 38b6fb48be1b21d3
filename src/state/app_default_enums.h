// The small enumerations shared across the game: states, kinds, themes, scenes and pack kinds.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

enum class GameState : int32_t { Start = 0, Playing = 1, Shop = 2, Pause = 3, End = 4, Win = 5, Lose = 6, Reward = 7 };

enum class TileState : int32_t { Start = 0, StartToFloor = 1, Floor = 2, Hover = 3, MoveToSlot = 4, Slot = 5 };

// Also the kind of a prize: coins or one help.
enum class HelpType : int32_t { None = 0, Coin = 1, Undo = 2, Hint = 3, Shuffle = 4 };

enum class ItemType : int32_t {
  Item_1 = 1, Item_2, Item_3, Item_4, Item_5, Item_6, Item_7, Item_8, Item_9, Item_10,
  Item_11, Item_12, Item_13, Item_14, Item_15, Item_16, Item_17, Item_18, Item_19, Item_20
};

enum class ThemeType : int32_t { Fruits = 0, Chinese = 1, Animals = 2, Beach = 3, Aqua = 4, Cars = 5, Toys = 6, Fashion = 7 };
inline constexpr int32_t kThemeCount = 8;

enum class StartMoveType : int32_t { Top = 0, Left = 1, Right = 2, Bottom = 3 };

enum class SceneId : int32_t { SceneIdLaunch = 0, SceneIdHome = 1, SceneIdGame = 2 };

// Where the remote configuration came from.
enum class AwsConfigType : int32_t { Main = 1, Alternate = 2, Local = 3 };

// Whether the application or ad settings in use came from the server or the local default.
enum class ActiveDataType : int32_t { Server = 1, Local = 2 };

// The kind of a shop pack, recognised by its exact id.
enum class PackKind : int32_t {
  None = 0, PremiumBundle = 1, DeluxeBundle = 2, GrowthBundle = 3, Coins1 = 4, Coins2 = 5, Coins3 = 6,
  PiggyBank = 7, RemoveAds = 8, BuyDeal1 = 9, BuyDeal2 = 10, BuyDeal3 = 11
};

// Names as the enumerations spell them ("Hint", "Fruits", "Playing"); "" for a value outside the list.
std::string_view NameOf(GameState v);
std::string_view NameOf(TileState v);
std::string_view NameOf(HelpType v);
std::string_view NameOf(ThemeType v);
std::string_view NameOf(StartMoveType v);
std::string_view NameOf(SceneId v);
std::string_view NameOf(AwsConfigType v);
std::string_view NameOf(ActiveDataType v);
std::string_view NameOf(PackKind v);

}  // namespace qv
