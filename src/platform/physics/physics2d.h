// 2D trigger areas: overlaps are worked out only when an area is shown, hidden or moved.
#pragma once

#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/spatial_hash.h"

namespace qv {

class GameObject;

class Physics2D {
 public:
  Physics2D();
  ~Physics2D();
  Physics2D(const Physics2D&) = delete;
  Physics2D& operator=(const Physics2D&) = delete;

  // Once per frame, after tweens: works out the overlaps of the areas shown or moved since the last
  // step and tells both objects of each overlap that started or ended. Hiding an area is told at once.
  void Step();

  // Queries over shown areas (touch areas included); bounds are brought up to date first.
  void OverlapPoint(Vec2 world, std::vector<Collider2D*>& out);
  std::vector<Collider2D*> OverlapPoint(Vec2 world);
  // Areas whose bounds overlap the rectangle (touching edges do not count).
  std::vector<Collider2D*> OverlapArea(const Rect& world);
  size_t shownCount() const { return shown_.size(); }
  // How many times an area's overlaps have been worked out since start: stays put while nothing moves.
  unsigned long long pairUpdates() const { return pairUpdates_; }

  // Edge of a spatial hash cell in world units (a tile is 1.2 units).
  float cellSize() const { return hash_.cellSize(); }
  void SetCellSize(float size);

 private:
  friend class Collider2D;

  struct Notice {
    bool enter = false;
    WeakRef<Collider2D> a, b;
  };

  // Called by the areas
  void Show(Collider2D& c);
  void Hide(Collider2D& c);
  void Forget(Collider2D& c);  // a dying area that was never hidden: no notices
  void MarkStale(Collider2D& c, bool bounds);

  void ObjectMoved(GameObject& obj);
  void InstallScreenRects();
  void Unlist(Collider2D& c);
  void RefreshBounds();
  void Refile(Collider2D& c);
  void Gather(const Collider2D& c, std::vector<Collider2D*>& out);
  void UpdatePairs(Collider2D& c);
  static void Unpair(Collider2D& a, Collider2D& b);
  void Deliver();
  static void Tell(Collider2D& self, Collider2D& other, bool enter);

  SpatialHash hash_;
  std::vector<Collider2D*> shown_;            // every shown area, in no order
  std::vector<WeakRef<Collider2D>> pending_;  // shown, moved or changed since the last step
  std::vector<WeakRef<Collider2D>> work_;
  std::vector<Notice> notices_;
  bool delivering_ = false;
  int screenRectProvider_ = 0;  // the renderer's id for our touch-area rectangles, 0 until installed
  unsigned stamp_ = 0;
  unsigned round_ = 0;
  unsigned long long pairUpdates_ = 0;
  std::vector<Collider2D*> candidates_, enters_, exits_;
};

}  // namespace qv
