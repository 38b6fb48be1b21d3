// Base of the animation players: screens ask it to play a named sequence; the concrete player on
// the object (skeletal clip or animated template) decides how.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace qv {

class AnimationObjectsLinker;
class ClipRig;
class GameObject;

class AnimationClipCreator : public Component {
 public:
  static constexpr int ActionDestroyClip = -1;
  static constexpr int ActionPlayInLoop = -2;
  using Callback = std::function<void()>;

  // Set in the scene
  std::string FolderName;
  std::string AssetName;
  std::string AssetBundleName;  // carried; no packages are used
  std::string FullPath;
  std::string SeqName;
  std::string SpriteLayerName = "Animation";
  int SpriteLayerValue = 10;
  Color animColor = Color::White();
  Vec3 Position{0, 0, 0};
  Vec2 Scale{1, 1};
  float Rotation = 0;
  bool Loop = true;
  bool _playOnLoad = true;
  bool HasIndiVisualMaterial = false, BakeObjects = true;  // carried
  int position = 0;                                         // carried

  // Operations (the base does nothing)
  virtual void LoadAnimation() {}
  virtual void InitializeData();
  virtual void CreateClip() {}
  // Plays `seq` ("default" when empty); `callback` runs when it completes (every loop of a looping
  // one). With a missing animation or sequence a play that would end runs its callback at once, so
  // the flow that waits for it goes on.
  virtual void PlayClipSeq(int actionID, const std::string& seq, bool destroyOnFinish, Callback callback,
                           bool playImmediately = true, const std::string& skin = "default") {
    (void)actionID, (void)seq, (void)destroyOnFinish, (void)callback, (void)playImmediately, (void)skin;
  }
  virtual void PlayClip(int cCount, bool destroyOnFinish, Callback callback, bool playImmediately,
                        bool playFromStart) {
    (void)cCount, (void)destroyOnFinish, (void)callback, (void)playImmediately, (void)playFromStart;
  }
  // The clip's rig and the made object (nullptr before loading or when the asset is missing).
  virtual ClipRig* GetAnimationClip() const { return nullptr; }
  virtual GameObject* GetAnimationClipObj() const { return nullptr; }
  virtual std::string GetCurrentClipName() const { return {}; }
  virtual void ChangeAnimationLayer(const std::string& layerName) { (void)layerName; }
  virtual void ChangeAnimationLayer(int layerValue) { (void)layerValue; }
  virtual void ChangeAnimationLayer(const std::string& layerName, int layerValue) { (void)layerName, (void)layerValue; }
  virtual void DestroyAnimationClip() {}
  virtual void AttacheToBoundingBoxes(const std::vector<GameObject*>& tGos, GameObject* comAttachedTo, int startIdx) {
    (void)tGos, (void)comAttachedTo, (void)startIdx;
  }
  virtual float GetAnimationDuration(const std::string& seq) const { (void)seq; return 0; }
  void RemoveCallback() { _callback = nullptr; }

  AnimationObjectsLinker* AnimationLinker() const { return linker_; }
  const std::string& resourcePath() const { return resourcePath_; }

 protected:
  // Runs the completion of the current play: callback, then destroy-on-finish or destroy-clip.
  void Complete();
  // Missing animation or sequence: the play that would have ended ends now.
  void CompleteMissing(int actionID, bool destroyOnFinish, Callback callback);
  // The data asset's name below the resource folder ("Animations/loader/loader_SkeletonData").
  std::string AssetPath(const std::string& file) const;

  std::string resourcePath_;
  int _childCount = 0;
  int _actionID = 0;
  std::string _seq;
  bool _destroyOnFinish = false;
  bool _playImmediately = true;
  Callback _callback;
  AnimationObjectsLinker* linker_ = nullptr;
};

}  // namespace qv
