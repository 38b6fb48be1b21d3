#include "platform/ui/graphic.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/input/input_system.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace qv {

Color Graphic::drawColor() const {
  const float groupAlpha = visit_ ? visit_->alpha : 1.f;
  return {color.r * stateTint_.r, color.g * stateTint_.g, color.b * stateTint_.b,
          color.a * stateTint_.a * groupAlpha};
}

RectTransform* Graphic::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

void Graphic::Visit(const UiVisit& v, DrawList* list) {
  if (!isActiveAndEnabled()) return;
  visit_ = v;
  canvas_ = v.canvas;
  root_ = v.root;
  if (!list) return;
  if (drawColor().a <= 0 || v.rect.w <= 0 || v.rect.h <= 0) return;
  // Cull what lies wholly outside its mask.
  if (v.clip.w > 0 && v.clip.h > 0 && !v.toScreen.ApplyRect(v.rect).Overlaps(v.clip)) return;
  Emit(*list, v);
}

DrawItem Graphic::MakeItem(const UiVisit& v) const {
  DrawItem item;
  item.space = DrawSpace::Screen;
  item.color = drawColor();
  if (material == UiMaterial::GrayScale) {
    const float luma = 0.299f * item.color.r + 0.587f * item.color.g + 0.114f * item.color.b;
    item.color = {luma, luma, luma, item.color.a};
  }
  item.key = v.key;
  item.clip = v.clip;
  return item;
}

// Touches

bool Graphic::HitTest(Vec2 px) const {
  if (!visit_) return false;
  const UiVisit& v = *visit_;
  if (v.clip.w > 0 && v.clip.h > 0 && !v.clip.Contains(px)) return false;
  const float det = v.toScreen.a * v.toScreen.d - v.toScreen.b * v.toScreen.c;
  if (std::fabs(det) < 1e-9f) return false;  // scaled to nothing
  return v.rect.Contains(v.toScreen.Inverse().Apply(px));
}

SortKey Graphic::sortKey() const {
  if (!visit_) return {};
  SortKey k = visit_->key;
  k.sequence = visit_->sequence;
  return k;
}

PointerPlane Graphic::plane() const { return visit_ ? visit_->plane : PointerPlane::Overlay; }

GameObject* Graphic::pointerObject() const {
  // Presses on a button's icon or caption belong to the button, as a player expects.
  for (GameObject* o = gameObject(); o; o = o->parent()) {
    if (o->GetComponent<Button>()) return o;
    if (o->GetComponent<Canvas>()) break;
  }
  return gameObject();
}

bool Graphic::pointerEnabled() const {
  // Only what the last layout pass of its canvas reached: an element moved out of the canvas,
  // or under a canvas that stopped drawing, takes no touches where it used to be.
  return raycastTarget && visit_ && visit_->blocksRaycasts && canvas_.alive() && canvas_->isActiveAndEnabled() &&
         root_.alive() && root_->layoutPass() == visit_->pass && isActiveAndEnabled();
}

void Graphic::OnEnable() { Engine::Get().input().AddTarget(*this); }
void Graphic::OnDisable() { Engine::Get().input().RemoveTarget(*this); }

}  // namespace qv
