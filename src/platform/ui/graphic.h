// Base of every drawn UI element: colour, touch target, and what the layout pass hands it.
#pragma once

#include <optional>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/input/pointer_target.h"
#include "platform/render/draw_list.h"
#include "platform/render/sort_key.h"

namespace qv {

class Canvas;
class RectTransform;

// What the layout pass knows at one object: where it is and under what it draws.
struct UiVisit {
  Affine2D toScreen;      // local canvas units -> screen pixels
  Rect rect;              // the object's rectangle in its local space
  Rect clip;              // screen pixels; empty: no mask above
  float alpha = 1;        // product of the canvas groups above
  bool blocksRaycasts = true;
  SortKey key;
  PointerPlane plane = PointerPlane::Overlay;
  Canvas* canvas = nullptr;
  Canvas* root = nullptr;           // the root canvas whose pass this is
  unsigned long long pass = 0;      // that root's layout pass
  unsigned long long sequence = 0;
};

// How an element's pixels are shaded: as they are, or in shades of grey (a locked or unchosen item).
enum class UiMaterial { Default, GrayScale };

class Graphic : public Component, public PointerTarget {
 public:
  // Look
  Color color = Color::White();
  UiMaterial material = UiMaterial::Default;
  // Off: touches pass through to whatever lies below.
  bool raycastTarget = true;
  // A multiplier set by the element's own state (a button dims when not interactable).
  void SetStateTint(Color c) { stateTint_ = c; }
  Color stateTint() const { return stateTint_; }
  // The colour drawn: colour × state tint, alpha also × the canvas groups above.
  Color drawColor() const;

  RectTransform* rectTransform() const;
  // The canvas that last laid this element out (nullptr before the first pass).
  Canvas* canvas() const { return visit_ ? canvas_.get() : nullptr; }
  const std::optional<UiVisit>& lastVisit() const { return visit_; }

  // Layout pass: remembers the visit and adds this frame's draw items when `list` is given.
  void Visit(const UiVisit& v, DrawList* list);

  // PointerTarget
  bool HitTest(Vec2 screenPx) const override;
  SortKey sortKey() const override;
  PointerPlane plane() const override;
  // The nearest button at or above this element (an icon or label inside a button), else this object.
  GameObject* pointerObject() const override;
  bool pointerEnabled() const override;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // Adds the element's items; the base has checked that something is visible.
  virtual void Emit(DrawList& list, const UiVisit& v) = 0;
  // A draw item with this element's colour, key and clip; the caller sets texture and geometry.
  DrawItem MakeItem(const UiVisit& v) const;

 private:
  Color stateTint_ = Color::White();
  std::optional<UiVisit> visit_;
  WeakRef<Canvas> canvas_;
  WeakRef<Canvas> root_;
};

}  // namespace qv
