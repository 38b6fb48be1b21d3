/*
 * Keeps track of which draw sources belong to which game object and gathers their items into one
 * sorted list per frame. DrawComponent registers itself when enabled and leaves when disabled.
 * BuildDrawList walks the object tree, then the sources without an owner; adds and removes that
 * arrive meanwhile are queued and applied afterwards. The same registry, together with provider
 * callbacks, answers which screen rectangle an object covers.
 */
#include "platform/render/renderer2d.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene_manager.h"

namespace qv {
namespace {
Rect Union(const Rect& a, const Rect& b) {
  const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const float x1 = std::max(a.xMax(), b.xMax()), y1 = std::max(a.yMax(), b.yMax());
  return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

// DrawComponent

void DrawComponent::OnEnable() { Engine::Get().renderer().AddSource(this, gameObject()); }
void DrawComponent::OnDisable() { Engine::Get().renderer().RemoveSource(this); }

// Sources

void Renderer2D::AddSource(DrawSource* source, const GameObject* owner) {
  if (!source) return;
  // The source lists are being iterated now, and growing one could invalidate the iterators, so
  // the change waits for ApplyPending.
  if (building_) {
    pendingAdd_.emplace_back(source, owner);
    return;
  }
  if (owners_.count(source)) return;
  owners_[source] = owner;
  if (owner) {
    byOwner_[owner].push_back(source);
  } else {
    ownerless_.push_back(source);
  }
}

void Renderer2D::RemoveSource(DrawSource* source) {
  if (building_) {
    pendingRemove_.push_back(source);
    return;
  }
  auto it = owners_.find(source);
  if (it == owners_.end()) return;
  const GameObject* owner = it->second;
  owners_.erase(it);
  auto& list = owner ? byOwner_[owner] : ownerless_;
  list.erase(std::remove(list.begin(), list.end(), source), list.end());
  // Dropping empty lists lets BuildDrawList skip the tree walk when no object owns a source.
  if (owner && list.empty()) byOwner_.erase(owner);
}

void Renderer2D::ApplyPending() {
  auto adds = std::move(pendingAdd_);
  auto removes = std::move(pendingRemove_);
  pendingAdd_.clear();
  pendingRemove_.clear();
  // building_ must be false by now, or these calls would queue themselves again. Adds run first,
  // so a source added and then removed within one build ends up unregistered.
  for (auto& [s, o] : adds) AddSource(s, o);
  for (DrawSource* s : removes) RemoveSource(s);
}

// Draw list

void Renderer2D::Collect(const GameObject& obj) {
  // An inactive object hides its whole subtree. A parent's sources come before its children's, so
  // at equal layer, order and depth the children draw on top.
  if (!obj.activeInHierarchy()) return;
  if (auto it = byOwner_.find(&obj); it != byOwner_.end())
    for (DrawSource* s : it->second) s->CollectDrawItems(list_);
  for (const auto& ch : obj.children()) Collect(*ch);
}

const DrawList& Renderer2D::BuildDrawList() {
  list_.Clear();
  building_ = true;
  if (!byOwner_.empty()) {
    const SceneManager& scenes = Engine::Get().scenes();
    for (const auto& r : scenes.sceneRoots()) Collect(*r);
    for (const auto& r : scenes.persistentRoots()) Collect(*r);
  }
  // Collected last, these get the highest sequence numbers and so draw above the objects' items on
  // a tie.
  for (DrawSource* s : ownerless_) s->CollectDrawItems(list_);
  building_ = false;
  ApplyPending();
  list_.Sort();
  return list_;
}

// Coordinates

Vec2 Renderer2D::WorldToScreen(Vec2 world) const {
  const Engine& e = Engine::Get();
  return camera_.WorldToScreen(world, e.screenWidth(), e.screenHeight());
}

Vec2 Renderer2D::ScreenToWorld(Vec2 px) const {
  const Engine& e = Engine::Get();
  return camera_.ScreenToWorld(px, e.screenWidth(), e.screenHeight());
}

Rect Renderer2D::LocalRectToScreen(const Affine2D& localToWorld, const Rect& local) const {
  const Engine& e = Engine::Get();
  return camera_.LocalRectToScreen(localToWorld, local, e.screenWidth(), e.screenHeight());
}

// Screen rectangles

int Renderer2D::AddScreenRectProvider(ScreenRectProvider provider) {
  const int id = nextProviderId_++;
  providers_.emplace_back(id, std::move(provider));
  return id;
}

void Renderer2D::RemoveScreenRectProvider(int id) {
  providers_.erase(std::remove_if(providers_.begin(), providers_.end(), [&](const auto& p) { return p.first == id; }),
                   providers_.end());
}

std::optional<Rect> Renderer2D::ScreenRectOf(const GameObject& obj) const {
  // Stays empty for an inactive object, or when neither a source nor a provider reports a
  // rectangle.
  std::optional<Rect> out;
  auto add = [&](const std::optional<Rect>& r) {
    if (r) out = out ? Union(*out, *r) : *r;
  };
  if (!obj.activeInHierarchy()) return out;
  if (auto it = byOwner_.find(&obj); it != byOwner_.end())
    for (const DrawSource* s : it->second) add(s->ScreenRect());
  for (const auto& [id, provider] : providers_) add(provider(obj));
  return out;
}

}  // namespace qv
