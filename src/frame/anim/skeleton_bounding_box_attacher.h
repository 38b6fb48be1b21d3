// Lets objects ride on a bounding box of a skeletal clip: a follower object tracks the box and the
// part's scale, and the objects handed to it move under the follower.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace qv {

class GameObject;
class SkeletonClipCreator;

class SkeletonBoundingBoxAttacher : public Component {
 public:
  std::string SlotName;  // the box (by name; else the k-th box for the k-th attacher)
  std::string BoneName;  // carried: our boxes follow their own part

  void AttacheToBoundingBox(GameObject* tGo);
  void DetacheFromBoundingBox(GameObject* tGo, bool worldPosiStays);

  GameObject* follower() const { return follower_.get(); }
  bool bound() const { return bound_; }

  void Start() override;
  void OnEnable() override;
  void Update(float dt) override;

 private:
  void MakeFollower();
  void AttachToSkeleton();
  int BoxIndex() const;

  WeakRef<SkeletonClipCreator> player_;
  WeakRef<GameObject> follower_;
  bool bound_ = false;
  struct Carried {
    WeakRef<GameObject> obj;
    WeakRef<GameObject> formerParent;
  };
  std::vector<Carried> carried_;
};

}  // namespace qv
