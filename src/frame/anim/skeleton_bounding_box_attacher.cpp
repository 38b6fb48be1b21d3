/*
 * Keeps a follower object on one box of a clip and carries other objects as its children. Start
 * looks up the SkeletonClipCreator on the same object and registers for its start notice;
 * AttachToSkeleton then moves the follower under the clip object, and Update copies the box's
 * placement onto it. Until a clip exists bound_ stays false and Update keeps trying.
 */
#include "frame/anim/skeleton_bounding_box_attacher.h"

#include "frame/anim/clip_rig.h"
#include "frame/anim/skeleton_clip_creator.h"
#include "platform/core/game_object.h"
#include "platform/ui/rect_transform.h"

namespace qv {

void SkeletonBoundingBoxAttacher::MakeFollower() {
  if (follower_) return;
  GameObject* f = nullptr;
  if (gameObject()->GetComponentInParent<RectTransform>()) {
    RectLayout l;
    l.sizeDelta = {0, 0};
    f = RectTransform::Create(SlotName.empty() ? "BoundingBox" : SlotName, gameObject(), l)->gameObject();
  } else {
    f = GameObject::Create(SlotName.empty() ? "BoundingBox" : SlotName, gameObject());
  }
  follower_ = WeakRef<GameObject>(f);
}

void SkeletonBoundingBoxAttacher::Start() {
  auto* player = gameObject()->GetComponent<SkeletonClipCreator>();
  player_ = WeakRef<SkeletonClipCreator>(player);
  MakeFollower();
  if (!player) return;
  player->boundingBoxAttacher = this;
  // The player's callback list can outlive this component, so the callback holds a weak reference
  // and does nothing once it is gone.
  WeakRef<SkeletonBoundingBoxAttacher> self(this);
  player->OnAnimStartCBs.push_back([self] {
    if (auto* a = self.get()) a->AttachToSkeleton();
  });
  // The clip may already be playing (it loads at its own start).
  AttachToSkeleton();
}

void SkeletonBoundingBoxAttacher::OnEnable() {
  if (!follower_ && gameObject()) MakeFollower();
}

void SkeletonBoundingBoxAttacher::AttachToSkeleton() {
  if (bound_ || !follower_) return;
  SkeletonClipCreator* player = player_.get();
  GameObject* clipObj = player ? player->GetAnimationClipObj() : nullptr;
  if (!clipObj) return;
  // Under the clip object the follower's local space is the one BoxPlacement answers in, so Update
  // can copy the values unchanged.
  follower_->SetParent(clipObj, false);
  bound_ = true;
}

int SkeletonBoundingBoxAttacher::BoxIndex() const {
  SkeletonClipCreator* player = player_.get();
  ClipRig* rig = player ? player->GetAnimationClip() : nullptr;
  if (!rig) return -1;
  if (!SlotName.empty())
    if (int named = rig->FindBox(SlotName); named >= 0) return named;
  // Without a box of that name, the attacher's place among those on this object picks the box: the
  // second attacher takes box 1.
  const auto attachers = gameObject()->GetComponents<SkeletonBoundingBoxAttacher>();
  for (size_t k = 0; k < attachers.size(); ++k)
    if (attachers[k] == this) return static_cast<int>(k);
  return -1;
}

void SkeletonBoundingBoxAttacher::Update(float) {
  if (!bound_) AttachToSkeleton();
  GameObject* f = follower_.get();
  SkeletonClipCreator* player = player_.get();
  ClipRig* rig = player ? player->GetAnimationClip() : nullptr;
  if (!f || !rig) {
    bound_ = bound_ && f && rig;  // the clip was destroyed: bind again to the next one
    return;
  }
  Vec2 pos, scale;
  float rot = 0;
  // With no such box the follower keeps its last placement.
  if (!rig->BoxPlacement(BoxIndex(), pos, scale, rot)) return;
  f->SetLocalPosition({pos.x, pos.y, 0});
  f->SetLocalScale(scale);
  f->SetLocalRotation(rot);
}

void SkeletonBoundingBoxAttacher::AttacheToBoundingBox(GameObject* tGo) {
  if (!tGo) return;
  MakeFollower();
  // The parent has to be noted before SetParent replaces it, since detaching returns the object
  // there.
  carried_.push_back({WeakRef<GameObject>(tGo), WeakRef<GameObject>(tGo->parent())});
  tGo->SetParent(follower_.get(), true);
}

void SkeletonBoundingBoxAttacher::DetacheFromBoundingBox(GameObject* tGo, bool worldPosiStays) {
  if (!tGo) return;
  for (auto it = carried_.begin(); it != carried_.end(); ++it) {
    // Only objects handed over earlier are moved back; for others the call does nothing.
    if (it->obj.getUnchecked() != tGo) continue;
    tGo->SetParent(it->formerParent.get(), worldPosiStays);
    carried_.erase(it);
    return;
  }
}

}  // namespace qv
