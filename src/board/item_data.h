// The tile kinds: one named asset per ItemType, shared by every level (kinds compare by identity).
#pragma once

#include <string>
#include <vector>

#include "state/app_default_enums.h"

namespace qv {

struct ItemData {
  ItemType itemType = ItemType::Item_1;
  std::string name;  // "Item_7": the asset's name

  int number() const { return static_cast<int>(itemType); }

  // The asset of kind 1…20, or nullptr for a number outside the list.
  static const ItemData* Get(int number);
  // Every kind of the game in kind order (the board controller's `allItems`).
  static const std::vector<const ItemData*>& All();
  static constexpr int kCount = 20;
};

}  // namespace qv
