/*
 * Loads a clip by asset name, hosts it in a ClipRig on a child object, and passes requests down
 * and notices up. PlayClipSeq stores the request in members, and PlayClip starts the rig from
 * them. The rig's onStart and onComplete come back through OnSequenceStart and OnSequenceComplete.
 * Both play methods call LoadAnimation first, so a clip that was destroyed is made again by the
 * next play.
 */
#include "frame/anim/skeleton_clip_creator.h"

#include <algorithm>

#include "frame/anim/clip_data.h"
#include "frame/anim/clip_rig.h"
#include "frame/anim/skeleton_bounding_box_attacher.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/canvas.h"

namespace qv {

void SkeletonClipCreator::Start() { LoadAnimation(); }

std::shared_ptr<const ClipData> SkeletonClipCreator::Data() const {
  if (rig_) return nullptr;  // callers use the rig's data then
  if (resourcePath_.empty() || AssetName.empty()) return nullptr;
  return ClipData::Load(AssetPath(AssetName + "_SkeletonData"));
}

void SkeletonClipCreator::LoadAnimation() {
  if (rig_) return;
  InitializeData();
  CreateClip();
  if (rig_ && _playOnLoad && !SeqName.empty() && !loadedOnce_) {
    loadedOnce_ = true;
    PlayClipSeq(0, SeqName, false, nullptr, true, "default");
  }
}

void SkeletonClipCreator::CreateClip() {
  if (resourcePath_.empty() || AssetName.empty()) return;
  std::shared_ptr<const ClipData> data = ClipData::Load(AssetPath(AssetName + "_SkeletonData"));
  if (!data) return;  // logged once by the loader; plays do nothing
  GameObject* obj = GameObject::Create(AssetName, gameObject());
  ClipRig* rig = obj->AddComponent<ClipRig>();
  // Sorting and tint go in before Build, which gives the sorting to the sprites it creates and
  // ends with a first pose that uses the tint.
  rig->SetSorting(SpriteLayerName, SpriteLayerValue);
  rig->SetTint(animColor);
  rig->Build(data);
  obj->SetLocalPosition(Position);
  obj->SetLocalScale(Scale);
  obj->SetLocalRotation(Rotation);
  // Has to be set before ChangeAnimationLayer below, which stops after storing the values when
  // there is no rig.
  rig_ = WeakRef<ClipRig>(rig);
  WeakRef<SkeletonClipCreator> self(this);
  // The rig keeps these callbacks, so they reach the player through a weak reference and do
  // nothing after it is destroyed.
  rig->onStart = [self](const std::string&) {
    if (auto* s = self.get()) s->OnSequenceStart();
  };
  rig->onComplete = [self](const std::string&) {
    if (auto* s = self.get()) s->OnSequenceComplete();
  };
  // A UI clip keeps its own sorting above the canvas it sits in.
  if (rig->isUi()) ChangeAnimationLayer(SpriteLayerName, SpriteLayerValue);
  // A player that does not play on load stays hidden until someone shows it.
  if (!_playOnLoad) gameObject()->SetActive(false);
}

void SkeletonClipCreator::PlayClipSeq(int actionID, const std::string& seq, bool destroyOnFinish, Callback callback,
                                      bool playImmediately, const std::string& skin) {
  // Loading may play the load sequence first; this request is remembered after that.
  LoadAnimation();
  _actionID = actionID;
  _seq = seq.empty() ? "default" : seq;
  _destroyOnFinish = destroyOnFinish;
  _playImmediately = playImmediately;
  _callback = std::move(callback);
  if (const ClipRig* rig = rig_.get(); rig && !skin.empty() && skin != _skin) {
    // Our clips have one skin each; an unknown one keeps the current look.
    const auto& skins = rig->data()->skins;
    if (std::find(skins.begin(), skins.end(), skin) != skins.end()) _skin = skin;
    else log::Warnf("SkeletonClipCreator:PlayClipSeq => {} has no skin '{}'", AssetName, skin);
  }
  PlayClip(0, destroyOnFinish, _callback, playImmediately, true);
}

// The sequence and the action come from _seq and _actionID, so PlayClipSeq must have stored them.
// The callback passed in is used only when the rig is absent or lacks the sequence; it then goes
// to CompleteMissing with the same destroy flag.
void SkeletonClipCreator::PlayClip(int, bool destroyOnFinish, Callback callback, bool, bool) {
  LoadAnimation();
  ClipRig* rig = rig_.get();
  const bool loop = Loop || _actionID == ActionPlayInLoop;
  // Play runs the start notice before it returns, so the OnAnimStartCBs have already been called
  // when this line is done.
  if (!rig || !rig->Play(_seq, loop)) {
    log::Warnf("SkeletonClipCreator:PlayClipSeq => {} cannot play '{}'", AssetName.empty() ? "(no asset)" : AssetName,
               _seq);
    CompleteMissing(_actionID, destroyOnFinish, std::move(callback));
  }
}

void SkeletonClipCreator::OnSequenceStart() {
  const auto callbacks = OnAnimStartCBs;  // a callback may add more
  for (const auto& cb : callbacks)
    if (cb) cb();
}

void SkeletonClipCreator::OnSequenceComplete() { Complete(); }

GameObject* SkeletonClipCreator::GetAnimationClipObj() const {
  ClipRig* rig = rig_.get();
  return rig ? rig->gameObject() : nullptr;
}

std::string SkeletonClipCreator::GetCurrentClipName() const {
  ClipRig* rig = rig_.get();
  return rig ? rig->currentSequence() : std::string();
}

void SkeletonClipCreator::ChangeAnimationLayer(const std::string& layerName) {
  ChangeAnimationLayer(layerName, SpriteLayerValue);
}

void SkeletonClipCreator::ChangeAnimationLayer(int layerValue) { ChangeAnimationLayer(SpriteLayerName, layerValue); }

// The values are stored even without a rig, and CreateClip applies them later. Under a canvas the
// rig has no sprites for SetSorting to change, so a Canvas on the clip object carries the sorting
// instead.
void SkeletonClipCreator::ChangeAnimationLayer(const std::string& layerName, int layerValue) {
  SpriteLayerName = layerName;
  SpriteLayerValue = layerValue;
  ClipRig* rig = rig_.get();
  if (!rig) return;
  rig->SetSorting(layerName, layerValue);
  if (rig->isUi()) {
    GameObject* obj = rig->gameObject();
    Canvas* c = obj->GetComponent<Canvas>();
    if (!c) {
      c = obj->AddComponent<Canvas>();
      c->overrideSorting = true;
    }
    c->sortingLayerName = layerName;
    c->sortingOrder = layerValue;
  }
}

void SkeletonClipCreator::DestroyAnimationClip() {
  if (GameObject* obj = GetAnimationClipObj()) GameObject::Destroy(obj);
  // Cleared at once, so the next LoadAnimation builds a new clip and does not return early on the
  // old one.
  rig_ = nullptr;
}

void SkeletonClipCreator::AttacheToBoundingBoxes(const std::vector<GameObject*>& tGos, GameObject* comAttachedTo,
                                                 int startIdx) {
  GameObject* where = comAttachedTo ? comAttachedTo : gameObject();
  const auto attachers = where->GetComponents<SkeletonBoundingBoxAttacher>();
  if (startIdx < 0) return;
  // Pairs attachers from 0 with objects from startIdx and stops at the shorter list. With startIdx
  // 1, three objects and three attachers, attachers 0 and 1 take objects 1 and 2. A null object
  // leaves its attacher without a rider but still uses up the place.
  for (size_t k = 0; k < attachers.size() && startIdx + k < tGos.size(); ++k)
    if (tGos[startIdx + k]) attachers[k]->AttacheToBoundingBox(tGos[startIdx + k]);
}

float SkeletonClipCreator::GetAnimationDuration(const std::string& seq) const {
  const ClipRig* rig = rig_.get();
  std::shared_ptr<const ClipData> loaded;
  // Works before the clip is created by loading the data just for this call; loaded keeps it alive
  // while the raw pointer is in use. An unknown sequence gives 0.
  const ClipData* data = rig ? rig->data() : (loaded = Data()).get();
  if (!data) return 0;
  const ClipSequence* s = data->FindSequence(seq.empty() ? "default" : seq);
  return s ? static_cast<float>(s->duration()) : 0.f;
}

}  // namespace qv
