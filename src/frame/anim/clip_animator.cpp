/*
 * Presents the sequences of a keyframe clip as the states of an animator. SetClip loads the clip
 * data and builds it into a ClipRig on the same object; the other calls look that rig up each time
 * and answer false or 0 when it is absent, has no data or lacks the sequence. A clip must
 * therefore be set before anything can play.
 */
#include "frame/anim/clip_animator.h"

#include "frame/anim/clip_data.h"
#include "frame/anim/clip_rig.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace qv {

void ClipAnimator::RegisterComponentType() {
  ComponentFactory::Register("ClipAnimator", [](GameObject& obj, const nlohmann::json& data) {
    auto* a = obj.AddComponent<ClipAnimator>();
    if (data.contains("clip") && data["clip"].is_string()) a->SetClip(data["clip"].get<std::string>());
  });
}

bool ClipAnimator::SetClip(const std::string& assetName) {
  asset_ = assetName;
  std::shared_ptr<const ClipData> data = ClipData::Load(assetName);
  if (!data) return false;
  ClipRig* r = gameObject()->GetComponent<ClipRig>();
  // A rig already on the object is reused, so setting another clip rebuilds it and does not add a
  // second one.
  if (!r) r = gameObject()->AddComponent<ClipRig>();
  return r->Build(data);
}

ClipRig* ClipAnimator::rig() const { return gameObject()->GetComponent<ClipRig>(); }

bool ClipAnimator::Play(const std::string& state) {
  ClipRig* r = rig();
  if (!r || !r->data()) return false;
  const ClipSequence* s = r->data()->FindSequence(state);
  // Here the clip's own flag decides about looping, whereas AnimatorClipCreator calls the rig
  // directly with its own choice.
  return s && r->Play(state, s->loop);
}

bool ClipAnimator::HasClip(const std::string& state) const {
  ClipRig* r = rig();
  return r && r->data() && r->data()->FindSequence(state);
}

float ClipAnimator::ClipLength(const std::string& state) const {
  ClipRig* r = rig();
  const ClipSequence* s = r && r->data() ? r->data()->FindSequence(state) : nullptr;
  return s ? static_cast<float>(s->duration()) : 0.f;
}

}  // namespace qv
