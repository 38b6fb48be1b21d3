/*
 * Instantiates a template under the player and plays named states on the rig inside it.
 * LoadAnimation builds the object and may play the load sequence; PlayClipSeq stores a request,
 * PlayClip checks that the state exists and marks it pending, and Update starts it once the player
 * is active. Starting also schedules a wait of the clip's length that ends in Complete. A missing
 * animation or state goes to CompleteMissing instead and never becomes pending.
 */
#include "frame/anim/animator_clip_creator.h"

#include "frame/anim/animation_objects_linker.h"
#include "frame/anim/clip_animator.h"
#include "frame/anim/clip_rig.h"
#include "frame/app_manager.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/canvas.h"
#include "state/app_helper.h"

namespace qv {

void AnimatorClipCreator::Start() { LoadAnimation(); }

void AnimatorClipCreator::LoadAnimation() {
  // Start, PlayClipSeq and PlayClip all come through here, so whichever runs first makes the
  // object. A failed creation leaves made_ empty, and the next call tries again.
  if (made_) return;
  InitializeData();
  CreateClip();
  // PlayClipSeq calls LoadAnimation again, which returns at once because made_ is already set;
  // without that check the two would recurse.
  if (made_ && _playOnLoad && !SeqName.empty()) PlayClipSeq(0, SeqName, false, nullptr, true, "default");
}

void AnimatorClipCreator::CreateClip() {
  if (resourcePath_.empty() || AssetName.empty()) return;
  GameObject* obj = AppHelper::InstantiateTemplate(resourcePath_, AssetName, gameObject());
  if (!obj) {
    log::Errorf("AnimatorClipCreator:CreateClip => no animated template '{}{}'", resourcePath_, AssetName);
    return;
  }
  obj->SetLocalPosition(Position);
  obj->SetLocalScale(Scale);
  obj->SetLocalRotation(Rotation);
  made_ = WeakRef<GameObject>(obj);
  animator_ = WeakRef<ClipAnimator>(obj->GetComponentInChildren<ClipAnimator>(true));
  if (AddCanvasComponent) {
    AppManager::UpdateCanvasSortingLayer(obj, SpriteLayerName, SpriteLayerValue, AddGraphicRaycaster);
    canvas_ = WeakRef<Canvas>(obj->GetComponent<Canvas>());
  }
  // Everything drawn inside joins the player's layer, keeping its own order above the player's.
  obj->Visit([&](GameObject& o) {
    // The root is left out because its layer belongs to the canvas step above; only what lies
    // below it is shifted here.
    if (&o == obj) return;
    if (auto* c = o.GetComponent<Canvas>()) {
      c->sortingLayerName = SpriteLayerName;
      // With SpriteLayerValue 10, canvases at orders 3 and 5 end at 13 and 15, so their order
      // among themselves is kept.
      c->sortingOrder += SpriteLayerValue;
    }
    for (auto* s : o.GetComponents<SpriteRenderer>()) {
      s->sortingLayerName = SpriteLayerName;
      s->sortingOrder += SpriteLayerValue;
    }
  });
  if (ClipAnimator* a = animator_.get())
    if (ClipRig* rig = a->rig()) rig->SetSorting(SpriteLayerName, SpriteLayerValue);
  // The player stays inactive until something activates it. A request made meanwhile stays
  // pending, since StartPending waits for an active object.
  if (!_playOnLoad) gameObject()->SetActive(false);
  linker_ = obj->GetComponentInChildren<AnimationObjectsLinker>(true);
}

void AnimatorClipCreator::PlayClipSeq(int actionID, const std::string& seq, bool destroyOnFinish, Callback callback,
                                      bool playImmediately, const std::string&) {
  // Loading may play the load sequence first; this request is remembered after that.
  LoadAnimation();
  _actionID = actionID;
  _seq = seq.empty() ? "default" : seq;
  _destroyOnFinish = destroyOnFinish;
  _playImmediately = playImmediately;
  _callback = std::move(callback);
  // The callback goes along as a copy: the stored one remains for the normal completion, and the
  // missing path uses the one passed.
  PlayClip(0, destroyOnFinish, _callback, playImmediately, true);
}

void AnimatorClipCreator::PlayClip(int, bool destroyOnFinish, Callback callback, bool, bool) {
  LoadAnimation();
  // The state comes from _seq, not from a parameter, so a direct PlayClip plays the sequence last
  // requested through PlayClipSeq.
  if (!animator_ || !animator_->HasClip(_seq)) {
    log::Warnf("AnimatorClipCreator:PlayClipSeq => {} cannot play '{}'", AssetName.empty() ? "(no asset)" : AssetName,
               _seq);
    // Drops an earlier request that has not started yet; it would otherwise start with the new
    // _seq, which cannot be played.
    pending_ = false;
    CompleteMissing(_actionID, destroyOnFinish, std::move(callback));
    return;
  }
  // The state starts on the next frame on which the player is active.
  pending_ = true;
}

void AnimatorClipCreator::Update(float) {
  if (pending_) StartPending();
}

void AnimatorClipCreator::StartPending() {
  ClipAnimator* a = animator_.get();
  // pending_ stays set on this return, so the next Update tries again.
  if (!a || !gameObject()->activeInHierarchy()) return;
  pending_ = false;
  if (ClipRig* rig = a->rig()) {
    // The player's flag or the action decides about looping; the loop flag of the sequence itself
    // is not read on this path.
    const bool loop = Loop || _actionID == ActionPlayInLoop;
    rig->Play(_seq, loop);
  }
  if (Canvas* c = canvas_.get()) c->overrideSorting = OverrideSorting;
  if (MakeItFirstChild && made_) made_->SetAsFirstSibling();
  clipName_ = _seq;
  // A play started before the last one has ended cancels its wait, so the old wait cannot complete
  // the new play.
  if (completion_) StopRoutine(completion_);
  completion_ = StartRoutine(AppHelper::CallbackAfterWait([this] {
    // Cleared before Complete runs the caller's callback, so a play requested from there does not
    // later try to stop a routine that has already run.
    completion_ = 0;
    Complete();
  }, a->ClipLength(_seq)));
}

ClipRig* AnimatorClipCreator::GetAnimationClip() const {
  ClipAnimator* a = animator_.get();
  return a ? a->rig() : nullptr;
}

// DestroyAnimationClip leaves clipName_ as it was, so the name counts only while the made object
// exists.
std::string AnimatorClipCreator::GetCurrentClipName() const { return made_ ? clipName_ : std::string(); }

void AnimatorClipCreator::ChangeAnimationLayer(const std::string& layerName) {
  ChangeAnimationLayer(layerName, SpriteLayerValue);
}

void AnimatorClipCreator::ChangeAnimationLayer(int layerValue) { ChangeAnimationLayer(SpriteLayerName, layerValue); }

void AnimatorClipCreator::ChangeAnimationLayer(const std::string& layerName, int layerValue) {
  // Stored even when nothing has been made yet, so a later CreateClip uses the new layer.
  SpriteLayerName = layerName;
  SpriteLayerValue = layerValue;
  if (GameObject* obj = made_.get()) {
    AppManager::UpdateCanvasSortingLayer(obj, layerName, layerValue, true);
    canvas_ = WeakRef<Canvas>(obj->GetComponent<Canvas>());
  }
  if (ClipRig* rig = GetAnimationClip()) rig->SetSorting(layerName, layerValue);
}

void AnimatorClipCreator::DestroyAnimationClip() {
  if (GameObject* obj = made_.get()) GameObject::Destroy(obj);
  // An empty made_ lets LoadAnimation build a new object. linker_ is a plain pointer into the
  // destroyed one, so it has to be cleared by hand.
  made_ = nullptr;
  animator_ = nullptr;
  canvas_ = nullptr;
  linker_ = nullptr;
  pending_ = false;
}

float AnimatorClipCreator::GetAnimationDuration(const std::string& seq) const {
  ClipAnimator* a = animator_.get();
  return a ? a->ClipLength(seq) : 0.f;
}

}  // namespace qv
