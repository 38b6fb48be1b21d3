// The animator of an animated template: its states are the sequences of a keyframe clip played on
// its own object. Templates name it as the component "ClipAnimator" with {"clip": asset name}.
#pragma once

#include <string>

#include "platform/core/component.h"

namespace qv {

class ClipRig;

class ClipAnimator : public Component {
 public:
  // Registers the "ClipAnimator" component type for JSON templates.
  static void RegisterComponentType();

  // The clip asset ("Animations/wheel_frame/wheel_frame_SkeletonData"); false when it cannot load.
  bool SetClip(const std::string& assetName);
  // Plays the state named `state` (looping when its clip says so); false when there is none.
  bool Play(const std::string& state);
  bool HasClip(const std::string& state) const;
  float ClipLength(const std::string& state) const;
  ClipRig* rig() const;

 private:
  std::string asset_;
};

}  // namespace qv
