#include "platform/render/draw_list.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace qv {
namespace {

// A draw key packed into two integers that order exactly as DrawsBefore: a frame's sort then compares
// integers without the branches that mispredict on every field of a key.
struct Order {
  uint64_t hi;  // layer, order
  uint64_t lo;  // depth (far first), sequence
  uint32_t index;
};

uint32_t SignedBits(int v) { return static_cast<uint32_t>(v) ^ 0x80000000u; }

// Larger depth draws first, so the bits order ascending by -depth; 0 and -0 are one depth.
uint32_t DepthBits(float depth) {
  const float d = depth == 0 ? 0.f : -depth;
  const uint32_t b = std::bit_cast<uint32_t>(d);
  return (b & 0x80000000u) ? ~b : (b | 0x80000000u);
}

Order Pack(const SortKey& k, uint32_t index) {
  return {(static_cast<uint64_t>(SignedBits(k.layer)) << 32) | SignedBits(k.order),
          (static_cast<uint64_t>(DepthBits(k.depth)) << 32) | static_cast<uint32_t>(k.sequence), index};
}

}  // namespace

void DrawList::Sort() {
  // Items are large: sorting small packed keys and then moving each item once beats sorting the items.
  // The scratch lists are kept, since every frame sorts again (on the main thread only).
  static std::vector<Order> order;
  static std::vector<DrawItem> sorted;
  order.clear();
  // Add numbers a frame's items from 0, so 32 bits hold their sequences; a source that set its own
  // larger ones gets the plain sort.
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].key.sequence > 0xffffffffull) {
      std::sort(items_.begin(), items_.end(),
                [](const DrawItem& a, const DrawItem& b) { return DrawsBefore(a.key, b.key); });
      return;
    }
    order.push_back(Pack(items_[i].key, static_cast<uint32_t>(i)));
  }
  std::sort(order.begin(), order.end(),
            [](const Order& a, const Order& b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); });
  sorted.clear();
  for (const Order& o : order) sorted.push_back(items_[o.index]);
  items_.swap(sorted);
}

}  // namespace qv
