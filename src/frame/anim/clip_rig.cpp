/*
 * Turns a clip into child objects and moves them by a sequence clock. Build makes an object for
 * each part that can show a picture; PoseAt samples the clip into poses_ and copies each pose to
 * the object with the same part index in views_. Play and Update only move the clock and pass
 * start_ + t_ to PoseAt, so position, picture and colour all change in that one place. Build has
 * to come first, because Play returns false without data. The notices run in the middle of Play
 * and Update and may call back into the rig.
 */
#include "frame/anim/clip_rig.h"

#include <algorithm>
#include <numeric>

#include "platform/assets/image_assets.h"
#include "platform/core/game_object.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace qv {

bool ClipRig::Build(std::shared_ptr<const ClipData> data) {
  // The old part objects go before the new data is looked at, so a rebuild with null data leaves
  // the rig empty. The pictures in sprites_ are kept for the next build.
  for (auto& v : views_)
    if (v.obj) GameObject::Destroy(v.obj);
  views_.clear();
  data_ = std::move(data);
  if (!data_) return false;

  GameObject* self = gameObject();
  ui_ = self->GetComponentInParent<RectTransform>() != nullptr ||
        (self->parent() && self->parent()->GetComponentInParent<RectTransform>() != nullptr);
  if (ui_ && !self->GetComponent<RectTransform>()) {
    RectTransform* rt = self->AddComponent<RectTransform>();
    rt->SetSizeDelta(data_->size);
  }
  // Factor from clip units to local units: a part at x = 250 sits at 250 under a canvas and at 2.5
  // in the world.
  unit_ = ui_ ? 1.0f : kWorldUnitsPerPixel;

  // Pictures drawn in clip order (equal orders in part order): siblings later draw on top.
  std::vector<size_t> order(data_->parts.size());
  // Sorts indices and leaves the parts in place, because tracks and boxes refer to parts by index.
  // Orders {2, 0, 2} create the objects of parts 1, 0, 2.
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return data_->parts[a].order < data_->parts[b].order; });
  views_.resize(data_->parts.size());
  for (size_t i : order) {
    const ClipPart& part = data_->parts[i];
    // A part with no picture of its own still needs an object if an Image track can give it one
    // later. A skipped part keeps a null obj in views_, while its entry in poses_ can still place
    // a box.
    if (part.image.empty() && !std::any_of(data_->tracks.begin(), data_->tracks.end(), [&](const ClipTrack& t) {
          return t.part == static_cast<int>(i) && t.property == ClipProperty::Image;
        }))
      continue;  // a bare joint
    PartView& v = views_[i];
    if (ui_) {
      RectLayout l;
      l.pivot = part.pivot;
      l.sizeDelta = {0, 0};
      RectTransform* rt = RectTransform::Create(part.name, self, l);
      v.obj = rt->gameObject();
      v.image = v.obj->AddComponent<Image>();
      v.image->raycastTarget = false;
    } else {
      v.obj = GameObject::Create(part.name, self);
      v.sprite = v.obj->AddComponent<SpriteRenderer>();
      v.sprite->sortingLayerName = layer_;
      v.sprite->sortingOrder = order_;
    }
  }
  const ClipSequence* first = data_->sequences.empty() ? nullptr : &data_->sequences.front();
  PoseAt(first ? first->start : 0);
  return true;
}

// Failed loads are cached too, as nullopt, so a missing picture is tried once and not on every
// frame. The returned reference stays valid because map inserts do not move elements.
const std::optional<Sprite>& ClipRig::SpriteOf(const std::string& picture) {
  auto it = sprites_.find(picture);
  if (it != sprites_.end()) return it->second;
  std::optional<Sprite> s = picture.empty() ? std::nullopt : ImageAssets::LoadSprite(picture);
  return sprites_.emplace(picture, std::move(s)).first->second;
}

void ClipRig::ShowPicture(size_t part, const std::string& picture) {
  PartView& v = views_[part];
  if (!v.obj || v.shown == picture) return;
  v.shown = picture;
  const std::optional<Sprite>& s = SpriteOf(picture);
  if (ui_) {
    v.image->sprite = s ? *s : Sprite{};
    const Rect src = s ? s->sourceRect() : Rect{};
    v.obj->GetComponent<RectTransform>()->SetSizeDelta({src.w, src.h});
  } else {
    // Works on a copy: the cached sprite may serve several parts with different pivots. At 0.01
    // units per pixel pixelsPerUnit is 100, so a 200 pixel picture spans 2 units, in step with
    // unit_.
    Sprite sp = s ? *s : Sprite{};
    sp.pixelsPerUnit = 1.0f / kWorldUnitsPerPixel;
    sp.pivot = data_->parts[part].pivot;
    v.sprite->sprite = sp;
    v.sprite->size.reset();
    if (!s) v.sprite->size = Vec2{0, 0};  // a missing picture draws nothing
  }
}

void ClipRig::PoseAt(double timelineTime) {
  if (!data_) return;
  data_->SampleWorld(timelineTime, poses_);
  for (size_t i = 0; i < views_.size(); ++i) {
    PartView& v = views_[i];
    if (!v.obj) continue;
    const ClipPose& p = poses_[i];
    ShowPicture(i, p.image);
    v.obj->SetLocalPosition({p.position.x * unit_, p.position.y * unit_, 0});
    v.obj->SetLocalRotation(p.rotation);
    v.obj->SetLocalScale(p.scale);
    // The part's alpha multiplies the tint's: 0.5 tint with 0.4 part gives 0.2.
    const Color c{tint_.r, tint_.g, tint_.b, tint_.a * p.alpha};
    const bool visible = p.alpha > 0 && !p.image.empty();
    if (v.image) {
      v.image->color = c;
      v.image->SetEnabled(visible);
    }
    if (v.sprite) {
      v.sprite->color = c;
      v.sprite->SetEnabled(visible);
    }
  }
}

bool ClipRig::Play(const std::string& sequence, bool loop) {
  const ClipSequence* seq = data_ ? data_->FindSequence(sequence) : nullptr;
  if (!seq) return false;
  current_ = seq->name;
  start_ = seq->start;
  duration_ = seq->duration();
  loop_ = loop;
  t_ = 0;
  playing_ = true;
  // Marks this play. A Play called from inside a notice raises the number, which tells the outer
  // call that its sequence was replaced.
  const int serial = ++playSerial_;
  PoseAt(start_);
  if (onStart) {
    const auto life = lifeToken();
    onStart(current_);
    if (!life->alive || serial != playSerial_) return true;
  }
  return true;
}

void ClipRig::Update(float dt) {
  if (!playing_ || !data_) return;
  t_ += std::max(0.0f, dt);
  const int serial = playSerial_;
  // Held locally so that it can still be read after a notice has destroyed the rig; alive is
  // tested before any member is touched.
  const auto life = lifeToken();
  auto complete = [&] {
    if (onComplete) onComplete(current_);
    return life->alive && serial == playSerial_;  // a notice may destroy the rig or start another sequence
  };
  // Handled apart because the loop below would subtract zero forever. Such a sequence completes
  // once, on its first Update, even when looping.
  if (duration_ <= 0) {
    PoseAt(start_);
    if (!loop_) playing_ = false;
    complete();
    if (life->alive && serial == playSerial_) playing_ = false;  // a zero-length loop would never end
    return;
  }
  if (loop_) {
    // A long frame may cover several passes, each with its end pose and its own notice: duration
    // 0.5 and t_ 1.2 give two notices and leave 0.2.
    while (t_ >= duration_) {
      t_ -= duration_;
      PoseAt(start_ + duration_);
      if (!complete()) return;
    }
    PoseAt(start_ + t_);
    return;
  }
  if (t_ >= duration_) {
    t_ = duration_;
    // Cleared before the notice, so a Play made inside onComplete stays running.
    playing_ = false;
    PoseAt(start_ + duration_);  // the pose stays at the end
    complete();
    return;
  }
  PoseAt(start_ + t_);
}

void ClipRig::SetSorting(const std::string& layerName, int order) {
  layer_ = layerName;
  order_ = order;
  for (auto& v : views_)
    if (v.sprite) {
      v.sprite->sortingLayerName = layerName;
      v.sprite->sortingOrder = order;
    }
}

void ClipRig::SetTint(Color tint) {
  tint_ = tint;
  // Colours are written only by PoseAt, so posing again at the same time shows the new tint even
  // on a stopped rig.
  if (data_) PoseAt(start_ + t_);
}

int ClipRig::FindBox(std::string_view name) const {
  if (!data_) return -1;
  for (size_t i = 0; i < data_->boxes.size(); ++i)
    if (data_->boxes[i].name == name) return static_cast<int>(i);
  return -1;
}

bool ClipRig::BoxPlacement(int box, Vec2& position, Vec2& scale, float& rotation) const {
  // Rejects the -1 that FindBox gives for an unknown name, and a rig not yet posed. The outputs
  // are left untouched on false.
  if (!data_ || box < 0 || box >= static_cast<int>(data_->boxes.size()) || poses_.empty()) return false;
  const ClipBox& b = data_->boxes[box];
  const ClipPose& part = poses_[b.part];
  const Vec2 c = ClipData::PartPointToClip(part, {b.rect.x, b.rect.y});
  position = {c.x * unit_, c.y * unit_};
  scale = part.scale;
  rotation = part.rotation;
  return true;
}

}  // namespace qv
