// The frame's flat list of things to draw, from every source, sorted bottom to top.
#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/render/sort_key.h"
#include "platform/render/texture.h"

namespace qv {

enum class DrawSpace : unsigned char {
  World,   // `quad` maps to world units and goes through the camera
  Screen,  // `quad` maps to screen pixels (origin top left, y down): UI
};

// One textured (or plain) quad.
struct DrawItem {
  const Texture* texture = nullptr;  // none: solid colour
  Rect src;                          // texture pixels; empty: the whole texture
  // Maps the unit square to the quad: (0,0) is the picture's top left, (1,0) top right, (0,1) bottom left.
  Affine2D quad;
  DrawSpace space = DrawSpace::World;
  Color color;                       // tint and alpha
  SortKey key;
  Rect clip;                         // screen pixels; empty: no clipping (scroll views)
  // Any four corners instead of `quad` (radial fills need triangles: repeat a corner). Positions are
  // in the item's space; `uvs` are 0..1 inside `src`. Order: top left, top right, bottom left, bottom right.
  bool freeCorners = false;
  Vec2 corners[4];
  Vec2 uvs[4];

  // A quad covering `local` (units of an object whose world transform is `localToWorld`, y up).
  static Affine2D WorldQuad(const Affine2D& localToWorld, const Rect& local) {
    return localToWorld * Affine2D{local.w, 0, 0, -local.h, local.x, local.yMax()};
  }
  // A quad covering a screen rectangle in pixels.
  static Affine2D ScreenQuad(const Rect& px) { return {px.w, 0, 0, px.h, px.x, px.y}; }
};

class DrawList {
 public:
  // Adds an item; its tie-break becomes the order of collection, which is tree order.
  DrawItem& Add(const DrawItem& item) {
    items_.push_back(item);
    items_.back().key.sequence = next_++;
    return items_.back();
  }
  void Clear() {
    items_.clear();
    next_ = 0;
  }
  // Bottom to top by layer, order, depth (far first), then tree order.
  void Sort();

  const std::vector<DrawItem>& items() const { return items_; }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const DrawItem& operator[](size_t i) const { return items_[i]; }

 private:
  std::vector<DrawItem> items_;
  unsigned long long next_ = 0;
};

}  // namespace qv
