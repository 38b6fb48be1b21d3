/*
 * Works out where a clip's assets lie and ends a playback: the callback first, then the
 * destruction that was asked for. CompleteMissing takes the same way out for a clip that cannot
 * play, so callers waiting for the end are not left hanging.
 */
#include "frame/anim/animation_clip_creator.h"

#include "platform/assets/asset_paths.h"
#include "platform/core/game_object.h"

namespace qv {

void AnimationClipCreator::InitializeData() {
  if (FolderName.empty()) FolderName = AssetName;
  // A path that already contains the asset's folder is kept; otherwise "Resources/Animations/" and
  // "fireworks" give "Resources/Animations/fireworks/".
  resourcePath_ = FullPath.find(AssetName + "/") != std::string::npos ? FullPath : FullPath + FolderName + "/";
}

std::string AnimationClipCreator::AssetPath(const std::string& file) const {
  return Assets::AssetNameFromPath(resourcePath_, file).value_or(std::string());
}

void AnimationClipCreator::Complete() {
  const auto life = lifeToken();
  if (_callback) {
    Callback cb = _callback;  // it stays set for the next loop
    cb();
    // The callback may have destroyed this clip, so no member may be touched before this check.
    if (!life->alive) return;
  }
  if (_destroyOnFinish) {
    GameObject::Destroy(gameObject());
  } else if (_actionID == ActionDestroyClip) {
    DestroyAnimationClip();
  }
}

void AnimationClipCreator::CompleteMissing(int actionID, bool destroyOnFinish, Callback callback) {
  const bool loops = (Loop || actionID == ActionPlayInLoop);
  _actionID = actionID;
  _destroyOnFinish = destroyOnFinish;
  _callback = std::move(callback);
  if (loops && !destroyOnFinish && actionID != ActionDestroyClip) return;  // it would never have ended
  Complete();
}

}  // namespace qv
