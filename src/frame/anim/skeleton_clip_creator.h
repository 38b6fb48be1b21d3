// Plays a skeletal clip (our keyframe clips, "<AssetName>_SkeletonData") on a child object made
// under the player, with sequence notices, looping, destroy-on-finish and bounding-box riders.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/anim/animation_clip_creator.h"
#include "platform/core/handle.h"

namespace qv {

class ClipData;
class SkeletonBoundingBoxAttacher;

class SkeletonClipCreator : public AnimationClipCreator {
 public:
  void LoadAnimation() override;
  void CreateClip() override;
  void PlayClipSeq(int actionID, const std::string& seq, bool destroyOnFinish, Callback callback,
                   bool playImmediately = true, const std::string& skin = "default") override;
  void PlayClip(int cCount, bool destroyOnFinish, Callback callback, bool playImmediately,
                bool playFromStart) override;
  ClipRig* GetAnimationClip() const override { return rig_.get(); }
  GameObject* GetAnimationClipObj() const override;
  std::string GetCurrentClipName() const override;
  void ChangeAnimationLayer(const std::string& layerName) override;
  void ChangeAnimationLayer(int layerValue) override;
  void ChangeAnimationLayer(const std::string& layerName, int layerValue) override;
  void DestroyAnimationClip() override;
  void AttacheToBoundingBoxes(const std::vector<GameObject*>& tGos, GameObject* comAttachedTo,
                              int startIdx) override;
  float GetAnimationDuration(const std::string& seq) const override;

  void Start() override;

  // Set by an attacher in its Start and not owned here. With several attachers on the object it
  // holds the last one that started.
  SkeletonBoundingBoxAttacher* boundingBoxAttacher = nullptr;
  // Called once for each successful play, not for each pass of a loop. The list is copied before
  // the calls, so an entry added during a notice first runs at the next start.
  std::vector<std::function<void()>> OnAnimStartCBs;

 private:
  void OnSequenceStart();
  void OnSequenceComplete();
  std::shared_ptr<const ClipData> Data() const;

  // Weak because the clip object can be destroyed from elsewhere; it then reads as null and
  // LoadAnimation builds again.
  WeakRef<ClipRig> rig_;
  // The last accepted skin; names missing from the clip's skins do not replace it.
  std::string _skin = "default";
  // Limits the automatic play to the first load, so a clip rebuilt later waits for a request.
  bool loadedOnce_ = false;
};

}  // namespace qv
