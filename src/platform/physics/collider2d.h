// A 2D area on an object: a trigger that reports overlaps with other triggers, and a touch area.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/input/pointer_target.h"

namespace qv {

class Physics2D;

// While enabled on an active object the area is "shown": Physics2D tracks it, and a trigger area's overlaps
// with other shown trigger areas are told to every component of both objects (OnTriggerEnter2D / Exit2D).
// Hiding it (disable, deactivate, destroy) ends its overlaps at once, each partner told.
class Collider2D : public Component, public PointerTarget {
 public:
  Collider2D();
  ~Collider2D() override;

  // Behaviour
  // A plain touch area (the default) only receives pointer notices; SetTrigger(true) makes it a trigger
  // area that also takes part in overlaps. Keeping touch areas out of the overlap work means a board's
  // tiles do not report overlaps among themselves, only their probes do.
  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool on);
  // Touchable areas (the default) receive pointer notices and hide what lies below them.
  bool touchable() const { return touchable_; }
  void SetTouchable(bool on) { touchable_ = on; }
  const std::string& tag() const;
  bool CompareTag(std::string_view t) const { return tag() == t; }

  // State
  bool shown() const { return shown_; }
  // World area as of the last physics refresh (the bounding box of the transformed shape).
  Rect bounds() const { return bounds_; }
  // World area computed from the transform now.
  Rect ComputeBounds() const { return WorldArea(); }
  bool OverlapPoint(Vec2 world) const { return WorldArea().Contains(world); }
  // Shown trigger areas of other objects this one overlaps now.
  const std::vector<Collider2D*>& overlaps() const { return partners_; }
  bool IsTouching(const Collider2D& other) const;

  // Touch area
  bool HitTest(Vec2 screenPx) const override;
  SortKey sortKey() const override;
  PointerPlane plane() const override { return PointerPlane::World; }
  GameObject* pointerObject() const override { return gameObject(); }
  bool pointerEnabled() const override;

  void OnEnable() final;
  void OnDisable() final;

 protected:
  // The shape's world area, from the object's current world transform.
  virtual Rect WorldArea() const = 0;
  // Shapes call this when their size or offset changes.
  void ShapeChanged();

 private:
  friend class Physics2D;
  friend class SpatialHash;

  // Cells of the spatial hash this area is filed under.
  struct CellRange {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool large = false;  // too many cells: kept in the list every query scans
    bool filed = false;
    bool operator==(const CellRange&) const = default;
  };

  bool isTrigger_ = false;
  bool touchable_ = true;
  bool shown_ = false;
  bool queued_ = false;       // in Physics2D's pending list
  bool boundsStale_ = false;  // bounds_ must be read again from the transform
  bool pairsStale_ = false;   // overlaps must be worked out again
  bool warnedBadArea_ = false;
  Rect bounds_;
  CellRange cells_;
  size_t allIndex_ = 0;       // place in Physics2D's list of shown areas
  unsigned queryStamp_ = 0;   // marks visited areas during one query
  unsigned partnerStamp_ = 0;
  unsigned decidedRound_ = 0; // the physics round that last worked out this area's overlaps
  std::vector<Collider2D*> partners_;
};

}  // namespace qv
