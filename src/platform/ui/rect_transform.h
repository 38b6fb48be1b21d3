// The rectangle of a UI object inside its parent's: anchors, pivot, anchored position and size.
#pragma once

#include <optional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace qv {

class GameObject;

// Pure rectangle maths, kept apart so layout can be checked without objects.
struct RectLayout {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};

  // The size inside a parent of `parentSize`.
  Vec2 Size(Vec2 parentSize) const;
  // Where the pivot sits in the parent's local space, given the parent's rectangle there.
  Vec2 PivotPosition(const Rect& parentRect) const;
  // The rectangle in this object's own local space (origin at the pivot, y up).
  Rect LocalRect(Vec2 parentSize) const;
  // The rectangle in the parent's local space.
  Rect RectInParent(const Rect& parentRect) const;

  // Insets from the anchor corners: offsetMin is the lower-left corner, offsetMax the upper-right.
  Vec2 offsetMin() const {
    return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
  }
  Vec2 offsetMax() const {
    return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x), anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
  }
  void SetOffsetMin(Vec2 v);
  void SetOffsetMax(Vec2 v);
};

class RectTransform : public Component {
 public:
  RectTransform() = default;
  explicit RectTransform(const RectLayout& l) : layout_(l) {}

  // A new UI object with a rect transform under `parent`.
  static RectTransform* Create(std::string name, GameObject* parent, const RectLayout& layout = {});

  // Placement
  Vec2 anchorMin() const { return layout_.anchorMin; }
  Vec2 anchorMax() const { return layout_.anchorMax; }
  Vec2 pivot() const { return layout_.pivot; }
  Vec2 anchoredPosition() const;
  Vec2 sizeDelta() const { return layout_.sizeDelta; }
  Vec2 offsetMin() const { return Current().offsetMin(); }
  Vec2 offsetMax() const { return Current().offsetMax(); }
  void SetAnchorMin(Vec2 v) { layout_.anchorMin = v; }
  void SetAnchorMax(Vec2 v) { layout_.anchorMax = v; }
  void SetAnchors(Vec2 min, Vec2 max) {
    layout_.anchorMin = min;
    layout_.anchorMax = max;
  }
  void SetPivot(Vec2 v);
  void SetAnchoredPosition(Vec2 v);
  void SetSizeDelta(Vec2 v) { layout_.sizeDelta = v; }
  // Insets: offsetMin from the lower-left anchor, offsetMax from the upper-right one.
  void SetOffsetMin(Vec2 v);
  void SetOffsetMax(Vec2 v);
  // Sets the size along one axis (0: x, 1: y) keeping the anchors; with anchors apart the size
  // delta absorbs the difference.
  void SetSizeWithCurrentAnchors(int axis, float size);
  // Fills the parent, optionally inset by `insets` (left, bottom) and (right, top).
  void Stretch(Vec2 insetMin = {0, 0}, Vec2 insetMax = {0, 0});
  RectLayout layout() const { return Current(); }
  void SetLayout(const RectLayout& l);
  // Sets the layout without placing the object now (layout groups, inside the layout pass).
  void AssignLayout(const RectLayout& l) {
    layout_ = l;
    written_.reset();
  }

  // Geometry
  // The rectangle in this object's local space (origin at the pivot, y up), from the parents' now.
  Rect rect() const;
  // The parent's rectangle in the parent's local space (a canvas, another rect transform, or empty).
  Rect parentRect() const;
  // Screen pixels (origin top left) of the rectangle's bounding box, as last laid out.
  Rect screenRect() const { return toScreen_.ApplyRect(localRect_); }
  // True when the screen point lies inside the (possibly rotated) rectangle as last laid out.
  bool ContainsScreenPoint(Vec2 px) const;
  // Local point (y up, origin at the pivot) of a screen point, as last laid out.
  std::optional<Vec2> ScreenToLocal(Vec2 px) const;
  // Maps this object's local units to screen pixels, as last laid out.
  const Affine2D& toScreen() const { return toScreen_; }
  const Rect& laidOutRect() const { return localRect_; }
  bool laidOut() const { return laidOut_; }

  // Layout pass side: places the object in its parent's rectangle; a root canvas is given its rect.
  void ApplyLayout(const Rect& parentRectLocal);
  // The same for an object known not to be a root canvas (the layout pass checks once).
  void PlaceInParent(const Rect& parentRectLocal);
  void SetRootRect(const Rect& r) { localRect_ = r; }
  void SetScreenMapping(const Affine2D& toScreen) {
    toScreen_ = toScreen;
    laidOut_ = true;
  }

 private:
  RectLayout Current() const;

  RectLayout layout_;
  // The local position this component wrote last: moving the object by other means (tweens,
  // SetLocalPosition) shifts the anchored position by the same amount.
  std::optional<Vec2> written_;
  Affine2D toScreen_;
  Rect localRect_;
  bool laidOut_ = false;
};

}  // namespace qv
