// ExtensionMethods: the parts that are not templates.
#include "state/extension_methods.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"

namespace qv {

std::string ExtensionMethods::Replace(std::string_view text, std::string_view oldValue, std::string_view newValue,
                                      size_t startIndex) {
  // An empty oldValue would match right at startIndex and turn the call into a plain insertion, so
  // it is refused. A startIndex equal to the size is allowed and finds nothing.
  if (startIndex > text.size() || oldValue.empty()) return std::string(text);
  const size_t at = text.find(oldValue, startIndex);
  if (at == std::string_view::npos) return std::string(text);
  std::string out(text);
  out.erase(at, oldValue.size());
  // The match lies at or after startIndex, so this position still exists after the erase.
  // Replacing "-" by "+" in "a-b-c" from 0 erases at 1, giving "ab-c", then inserts at 0: "+ab-c".
  out.insert(startIndex, newValue);
  return out;
}

void ExtensionMethods::ClearAllChildren(GameObject* parent) {
  if (!parent) return;
  // Counting down keeps the remaining indices right whether or not Destroy takes the child out of
  // the list at once. The test runs before the decrement, so the unsigned index stops cleanly at
  // 0.
  for (size_t i = parent->childCount(); i-- > 0;) GameObject::Destroy(parent->child(i));
}

void ExtensionMethods::SetActiveAllChildren(GameObject* parent, bool active) {
  if (!parent) return;
  for (size_t i = 0; i < parent->childCount(); ++i) parent->child(i)->SetActive(active);
}

void ExtensionMethods::SetParentWithPosition(GameObject* obj, GameObject* parent, Vec3 localPosition) {
  if (!obj) return;
  obj->SetParent(parent);
  // Set after the parent, because a local position is relative to the parent the object has by
  // then.
  obj->SetLocalPosition(localPosition);
}

// A null object gives the default snapshot. The parent is kept as a plain pointer that owns
// nothing, so it must not be used once that parent is destroyed.
TransformSnapshot ExtensionMethods::Clone(const GameObject* obj) {
  TransformSnapshot t;
  if (!obj) return t;
  t.position = obj->position();
  t.localPosition = obj->localPosition();
  t.rotation = obj->rotation();
  t.localRotation = obj->localRotation();
  t.localScale = obj->localScale();
  t.parent = obj->parent();
  return t;
}

// ---- buttons, labels, images ---------------------------------------------------------------------

namespace {

// Inactive labels must be included, or ToggleText could not find a label it had hidden in order to
// show it again.
Label* FirstLabel(const GameObject* obj) { return obj ? obj->GetComponentInChildren<Label>(true) : nullptr; }

// Out-of-range values are clamped before scaling: 300 gives 1, -5 gives 0 and 51 gives 0.2.
float Channel(int v) { return static_cast<float>(std::clamp(v, 0, 255)) / 255.f; }

}  // namespace

void ExtensionMethods::SetImage(Button* button, const Sprite& sprite) {
  if (!button) return;
  if (auto* image = button->gameObject()->GetComponent<Image>()) image->sprite = sprite;
}

void ExtensionMethods::SetText(Button* button, std::string_view text) {
  if (Label* label = button ? FirstLabel(button->gameObject()) : nullptr) label->SetText(text);
}

void ExtensionMethods::SetTextColor(Button* button, Color color) {
  if (Label* label = button ? FirstLabel(button->gameObject()) : nullptr) label->color = color;
}

void ExtensionMethods::ToggleText(Button* button, bool visible) {
  if (Label* label = button ? FirstLabel(button->gameObject()) : nullptr) label->gameObject()->SetActive(visible);
}

void ExtensionMethods::SetLabelText(Image* image, std::string_view text) {
  if (Label* label = image ? FirstLabel(image->gameObject()) : nullptr) label->SetText(text);
}

void ExtensionMethods::SetDisabledColor(Button* button, Color color) {
  if (!button) return;
  button->disabledTint = color;
  // Shown at once when the button is disabled now.
  if (!button->interactable())
    if (Graphic* g = button->targetGraphic()) g->SetStateTint(color);
}

void ExtensionMethods::SetColor(Label* label, int r, int g, int b, int a) {
  if (label) label->color = Color{Channel(r), Channel(g), Channel(b), Channel(a)};
}

void ExtensionMethods::SetColor(Image* image, int r, int g, int b, int a) {
  if (image) image->color = Color{Channel(r), Channel(g), Channel(b), Channel(a)};
}

void ExtensionMethods::SetImageAlpha(Image* image, int alpha) {
  if (!image) return;
  // When there is a group, the image's own colour alpha is left as it is.
  if (auto* group = image->gameObject()->GetComponent<CanvasGroup>())
    group->alpha = Channel(alpha);
  else
    image->color.a = Channel(alpha);
}

// ---- rectangles ----------------------------------------------------------------------------------

void ExtensionMethods::SetPivot(RectTransform* rt, Vec2 pivot) {
  if (!rt) return;
  const Rect r = rt->rect();
  const Vec2 old = rt->pivot();
  const Vec2 scale = rt->gameObject()->localScale();
  // The pivot moves by (new - old) of the size; the object follows it, turned and scaled as it is.
  const float dx = (pivot.x - old.x) * r.w * scale.x;
  // Worked example: a width of 200 at scale 1, with the pivot going from x 0 to 0.5, gives dx =
  // 100. Unrotated, the shift is (100, 0); turned by 90 degrees it is (0, 100).
  const float dy = (pivot.y - old.y) * r.h * scale.y;
  // The rotation is in degrees, while cos and sin take radians.
  const float rad = rt->gameObject()->localRotation() * 3.14159265358979f / 180.f;
  const Vec2 shift{dx * std::cos(rad) - dy * std::sin(rad), dx * std::sin(rad) + dy * std::cos(rad)};
  // The position, like the old pivot above, is read before SetPivot, so the sum below starts from
  // the values before the change.
  const Vec2 at = rt->anchoredPosition();
  rt->SetPivot(pivot);
  rt->SetAnchoredPosition(Vec2{at.x + shift.x, at.y + shift.y});
}

float ExtensionMethods::AnchoredToLocalPositionX(const RectTransform* rt, float anchoredX) {
  // With a parent 800 wide, -100 becomes 300. Without a rectangle the input comes back unchanged.
  return rt ? anchoredX + rt->parentRect().w / 2 : anchoredX;
}

float ExtensionMethods::AnchoredToLocalPositionY(const RectTransform* rt, float anchoredY) {
  return rt ? anchoredY + rt->parentRect().h / 2 : anchoredY;
}

void ExtensionMethods::SetLeft(RectTransform* rt, float left) {
  // Both coordinates are written together, so the current y is read back to leave the bottom inset
  // alone.
  if (rt) rt->SetOffsetMin(Vec2{left, rt->offsetMin().y});
}

void ExtensionMethods::SetRight(RectTransform* rt, float right) {
  // The sign flips because the upper corner's offset is negative when the edge lies inside its
  // anchor: an inset of 20 is stored as -20.
  if (rt) rt->SetOffsetMax(Vec2{-right, rt->offsetMax().y});
}

void ExtensionMethods::SetTop(RectTransform* rt, float top) {
  if (rt) rt->SetOffsetMax(Vec2{rt->offsetMax().x, -top});
}

void ExtensionMethods::SetBottom(RectTransform* rt, float bottom) {
  if (rt) rt->SetOffsetMin(Vec2{rt->offsetMin().x, bottom});
}

// The two calls write different corners, offsetMin and offsetMax, so neither undoes the other.
void ExtensionMethods::SetLeftRight(RectTransform* rt, float left, float right) {
  SetLeft(rt, left);
  SetRight(rt, right);
}

void ExtensionMethods::SetTopBottom(RectTransform* rt, float top, float bottom) {
  SetTop(rt, top);
  SetBottom(rt, bottom);
}

void ExtensionMethods::SetAnchorMin(RectTransform* rt, float value) {
  if (rt) rt->SetAnchorMin(Vec2{value, value});
}

void ExtensionMethods::SetAnchorMax(RectTransform* rt, float value) {
  if (rt) rt->SetAnchorMax(Vec2{value, value});
}

std::shared_ptr<Texture> ExtensionMethods::toTexture2D(const Texture* renderTarget) {
  if (!renderTarget || !renderTarget->surface()) return nullptr;
  // Dropping to RGB is the point: the copy has no alpha, as a 24-bit picture.
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(renderTarget->surface(), SDL_PIXELFORMAT_RGB24, 0);
  // SDL returns null when the conversion fails; the caller then gets nullptr, the same as for a
  // missing picture.
  if (!rgb) {
    log::Warnf("ExtensionMethods:toTexture2D => cannot copy {}: {}", renderTarget->name(), SDL_GetError());
    return nullptr;
  }
  return Texture::FromSurface(rgb, renderTarget->name() + "_copy");
}

std::optional<int> ExtensionMethods::Last(const IntRange& range) {
  if (range.count == 0) {
    log::Error("Range is invalid");
    return std::nullopt;
  }
  // The count includes the first number: first 5 and count 3 end at 7.
  return range.first + range.count - 1;
}

std::mt19937_64& ExtensionMethods::Random() {
  // Returned by reference so that every draw advances the one shared state; drawing from a copy
  // would repeat numbers.
  if (Engine* e = Engine::Current()) return e->random();
  // Seeded from the system's random device, so runs without an engine are not meant to repeat.
  static std::mt19937_64 own{std::random_device{}()};
  return own;
}

bool ExtensionMethods::Contains(const IntRange& range, int n) {
  // The upper bound is excluded: first 5 and count 3 hold 5, 6 and 7 but not 8, and a count of 0
  // holds nothing.
  return range.first <= n && n < range.first + range.count;
}

}  // namespace qv
