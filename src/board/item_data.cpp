/*
 * Builds the fixed table of tile kinds on first use and hands out pointers into it, which stay
 * valid and unique for each kind while the program runs.
 */
#include "board/item_data.h"

#include <array>

namespace qv {

namespace {
const std::array<ItemData, ItemData::kCount>& Assets() {
  static const std::array<ItemData, ItemData::kCount> assets = [] {
    std::array<ItemData, ItemData::kCount> a;
    for (int i = 0; i < ItemData::kCount; ++i) {
      a[i].itemType = static_cast<ItemType>(i + 1);
      a[i].name = "Item_" + std::to_string(i + 1);
    }
    return a;
  }();
  return assets;
}
}  // namespace

const ItemData* ItemData::Get(int number) {
  // Numbers start at one: 7 reads index 6, "Item_7", while 0 and 21 give nullptr.
  if (number < 1 || number > kCount) return nullptr;
  return &Assets()[number - 1];
}

const std::vector<const ItemData*>& ItemData::All() {
  static const std::vector<const ItemData*> all = [] {
    std::vector<const ItemData*> v;
    for (const ItemData& d : Assets()) v.push_back(&d);
    return v;
  }();
  return all;
}

}  // namespace qv
