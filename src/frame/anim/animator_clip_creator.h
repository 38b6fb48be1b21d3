// Plays an animated object template: instantiates it under the player, puts it on the player's
// sorting layer and drives its animator's states.
#pragma once

#include <string>

#include "frame/anim/animation_clip_creator.h"
#include "platform/core/handle.h"
#include "platform/time/routine.h"

namespace qv {

class Canvas;
class ClipAnimator;

class AnimatorClipCreator : public AnimationClipCreator {
 public:
  // When false, CreateClip leaves the root's canvas alone, and canvas_ stays empty until a layer
  // change looks it up.
  bool AddCanvasComponent = true;
  bool AddGraphicRaycaster = false;
  // Written to the root canvas each time a state starts, so a change shows from the next play on.
  bool OverrideSorting = true;
  bool MakeItFirstChild = false;

  void LoadAnimation() override;
  void CreateClip() override;
  void PlayClipSeq(int actionID, const std::string& seq, bool destroyOnFinish, Callback callback,
                   bool playImmediately = true, const std::string& skin = "default") override;
  void PlayClip(int cCount, bool destroyOnFinish, Callback callback, bool playImmediately,
                bool playFromStart) override;
  ClipRig* GetAnimationClip() const override;
  GameObject* GetAnimationClipObj() const override { return made_.get(); }
  std::string GetCurrentClipName() const override;
  void ChangeAnimationLayer(const std::string& layerName) override;
  void ChangeAnimationLayer(int layerValue) override;
  void ChangeAnimationLayer(const std::string& layerName, int layerValue) override;
  void DestroyAnimationClip() override;
  float GetAnimationDuration(const std::string& seq) const override;

  ClipAnimator* animator() const { return animator_.get(); }

  void Start() override;
  void Update(float dt) override;

 private:
  void StartPending();

  WeakRef<GameObject> made_;
  WeakRef<ClipAnimator> animator_;
  WeakRef<Canvas> canvas_;
  // Set by PlayClip; cleared when the state starts, cannot be played, or the object is destroyed.
  // One request is held at a time, so a second one made before the start replaces the first.
  bool pending_ = false;
  // The wait that ends the current play; 0 before the first start and again once the wait has run
  // out.
  RoutineId completion_ = 0;
  std::string clipName_;
};

}  // namespace qv
