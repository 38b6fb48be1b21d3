#include "platform/ui/canvas.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/renderer2d.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_mask.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/vertical_layout_group.h"

namespace qv {
namespace {
unsigned long long gVisitSequence = 0;

Rect Intersect(const Rect& a, const Rect& b) {
  if (a.w <= 0 || a.h <= 0) return b;
  if (b.w <= 0 || b.h <= 0) return a;
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  // Fully masked away: a tiny rectangle off every point, so nothing below draws or takes touches.
  if (x1 <= x0 || y1 <= y0) return {-1e9f, -1e9f, 1e-3f, 1e-3f};
  return {x0, y0, x1 - x0, y1 - y0};
}

// The parts of one object the layout pass cares about, found in one pass over its components.
struct NodeParts {
  RectTransform* rt = nullptr;
  Canvas* canvas = nullptr;
  CanvasGroup* group = nullptr;
  VerticalLayoutGroup* layout = nullptr;
  bool mask = false;
  Graphic* graphics[4] = {};
  int graphicCount = 0;
};

NodeParts PartsOf(const GameObject& node) {
  NodeParts p;
  for (const auto& c : node.components()) {
    Component* comp = c.get();
    if (comp->destroyed()) continue;
    if (auto* g = dynamic_cast<Graphic*>(comp)) {
      if (p.graphicCount < 4) p.graphics[p.graphicCount++] = g;
    } else if (auto* rt = dynamic_cast<RectTransform*>(comp)) {
      p.rt = rt;
    } else if (auto* cv = dynamic_cast<Canvas*>(comp)) {
      p.canvas = cv;
    } else if (auto* cg = dynamic_cast<CanvasGroup*>(comp)) {
      p.group = cg;
    } else if (auto* vl = dynamic_cast<VerticalLayoutGroup*>(comp)) {
      p.layout = vl;
    } else if (dynamic_cast<RectMask*>(comp)) {
      p.mask = true;
    }
  }
  return p;
}

// What one object adds to the pass before its children: group fade, its graphics, its mask and
// the layout of its children. `ctx` becomes the context the children inherit.
void VisitOwnParts(const NodeParts& parts, UiVisit& ctx, DrawList* list) {
  if (parts.group) {
    ctx.alpha *= parts.group->alpha;
    ctx.blocksRaycasts = ctx.blocksRaycasts && parts.group->blocksRaycasts;
  }
  for (int i = 0; i < parts.graphicCount; ++i) {
    UiVisit v = ctx;
    v.sequence = Canvas::NextVisitSequence();
    parts.graphics[i]->Visit(v, list);
  }
  if (parts.mask) ctx.clip = Intersect(ctx.clip, ctx.toScreen.ApplyRect(ctx.rect));
  if (parts.layout) parts.layout->Arrange(ctx.rect);
}
}  // namespace

Canvas* Canvas::CreateRoot(std::string name, GameObject* parent, float matchWidthOrHeight, int order) {
  GameObject* go = GameObject::Create(std::move(name), parent);
  go->AddComponent<RectTransform>();
  auto* scaler = go->AddComponent<CanvasScaler>();
  scaler->matchWidthOrHeight = matchWidthOrHeight;
  auto* canvas = go->AddComponent<Canvas>();
  canvas->sortingOrder = order;
  return canvas;
}

// Shape

bool Canvas::isRootCanvas() const {
  const GameObject* p = gameObject() ? gameObject()->parent() : nullptr;
  for (; p; p = p->parent())
    if (auto* c = p->GetComponent<Canvas>(); c && c->enabled()) return false;
  return true;
}

Canvas* Canvas::rootCanvas() const {
  Canvas* root = const_cast<Canvas*>(this);
  for (const GameObject* p = gameObject() ? gameObject()->parent() : nullptr; p; p = p->parent())
    if (auto* c = p->GetComponent<Canvas>(); c && c->enabled()) root = c;
  return root;
}

float Canvas::scaleFactor() const {
  const Canvas* root = rootCanvas();
  const Engine& e = Engine::Get();
  if (auto* scaler = root->gameObject()->GetComponent<CanvasScaler>())
    return scaler->ScaleFactorFor(e.screenWidth(), e.screenHeight());
  return 1;
}

Vec2 Canvas::size() const {
  const Engine& e = Engine::Get();
  const float s = scaleFactor();
  return {static_cast<float>(e.screenWidth()) / s, static_cast<float>(e.screenHeight()) / s};
}

Rect Canvas::canvasRect() const {
  const Vec2 s = size();
  return {-s.x / 2, -s.y / 2, s.x, s.y};
}

// Order

SortKey Canvas::sortKey() const {
  if (!overrideSorting && !isRootCanvas()) {
    for (const GameObject* p = gameObject()->parent(); p; p = p->parent())
      if (auto* c = p->GetComponent<Canvas>(); c && c->enabled()) return c->sortKey();
  }
  SortKey k;
  const Canvas* root = rootCanvas();
  k.layer = SortingLayers::IndexOf(sortingLayerName);
  if (root->renderMode == CanvasRenderMode::ScreenSpaceOverlay) k.layer += kOverlayLayerBase;
  k.order = sortingOrder;
  return k;
}

PointerPlane Canvas::plane() const {
  return rootCanvas()->renderMode == CanvasRenderMode::ScreenSpaceOverlay ? PointerPlane::Overlay
                                                                          : PointerPlane::World;
}

unsigned long long Canvas::NextVisitSequence() { return ++gVisitSequence; }

void Canvas::ForceUpdateCanvases() { Engine::Get().renderer().BuildDrawList(); }

// Layout and drawing

void Canvas::OnEnable() {
  DrawComponent::OnEnable();
  // Taps by object name and state dumps find UI elements by the rectangle they were laid out in.
  screenRectProvider_ = Engine::Get().renderer().AddScreenRectProvider([this](const GameObject& obj) {
    std::optional<Rect> out;
    auto* rt = obj.GetComponent<RectTransform>();
    if (!rt || !rt->laidOut()) return out;
    const Canvas* owner = obj.GetComponentInParent<Canvas>();
    if (owner && owner->rootCanvas() == this) out = rt->screenRect();
    return out;
  });
}

void Canvas::OnDisable() {
  DrawComponent::OnDisable();
  if (screenRectProvider_) Engine::Get().renderer().RemoveScreenRectProvider(screenRectProvider_);
  screenRectProvider_ = 0;
}

void Canvas::CollectDrawItems(DrawList& list) {
  if (isRootCanvas()) Rebuild(&list);
}

std::optional<Rect> Canvas::ScreenRect() const {
  if (auto* rt = gameObject()->GetComponent<RectTransform>(); rt && rt->laidOut()) return rt->screenRect();
  return std::nullopt;
}

void Canvas::Rebuild(DrawList* list) {
  GameObject* go = gameObject();
  if (!go || !go->activeInHierarchy()) return;
  const Engine& e = Engine::Get();
  const float s = scaleFactor();
  const Rect rect = canvasRect();
  // The screen places a root canvas; its object's own transform does not move it.
  const Affine2D toScreen{s, 0, 0, -s, static_cast<float>(e.screenWidth()) * 0.5f,
                          static_cast<float>(e.screenHeight()) * 0.5f};
  ++pass_;
  UiVisit ctx;
  ctx.root = this;
  ctx.pass = pass_;
  ctx.key = sortKey();
  ctx.plane = plane();
  ctx.canvas = this;
  ctx.toScreen = toScreen;
  ctx.rect = rect;

  const NodeParts parts = PartsOf(*go);
  if (parts.rt) {
    parts.rt->SetRootRect(rect);
    parts.rt->SetScreenMapping(toScreen);
  }
  VisitOwnParts(parts, ctx, list);
  for (const auto& ch : go->children()) Visit(*ch, rect, toScreen, ctx, list);
}

void Canvas::Visit(GameObject& node, const Rect& parentRect, const Affine2D& parentToScreen,
                   const UiVisit& parentCtx, DrawList* list) {
  if (!node.activeSelf() || node.destroyPending()) return;
  const NodeParts parts = PartsOf(node);

  Rect rect;
  if (parts.rt) {
    if (parts.layout) parts.layout->FitSelf(*parts.rt, parentRect);
    parts.rt->PlaceInParent(parentRect);
    rect = parts.rt->laidOutRect();
  }
  const Vec3 lp = node.localPosition();
  if (!parts.rt) rect = {parentRect.x - lp.x, parentRect.y - lp.y, parentRect.w, parentRect.h};
  const Affine2D toScreen = parentToScreen * Affine2D::TRS(lp.xy(), node.localRotation(), node.localScale());
  if (parts.rt) parts.rt->SetScreenMapping(toScreen);

  UiVisit ctx = parentCtx;
  ctx.toScreen = toScreen;
  ctx.rect = rect;
  if (parts.canvas && parts.canvas->enabled()) {
    ctx.canvas = parts.canvas;
    if (parts.canvas->overrideSorting) ctx.key = parts.canvas->sortKey();
  }
  VisitOwnParts(parts, ctx, list);
  for (const auto& ch : node.children()) Visit(*ch, rect, toScreen, ctx, list);
}

}  // namespace qv
