/*
 * Runs the object tree: a parent owns its children, and the scene manager takes the roots. Active
 * state flows down from parent to child, waking components and telling the engine which ones to
 * enable or disable. World transforms are lazy: a setter marks the subtree dirty, and the next
 * read rebuilds the matrix from the parents down. Destroy only marks and queues; the engine
 * receives the object to finish the work.
 */
#include "platform/core/game_object.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/time/routine.h"

namespace qv {

GameObject::GameObject(std::string name) : name_(std::move(name)), life_(std::make_shared<LifeToken>()) {}

GameObject::~GameObject() {
  life_->alive = false;
  // All component tokens drop before the first component is freed, so a destructor that checks a
  // sibling's token already finds it dead.
  for (auto& c : components_) c->life_->alive = false;
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
  std::unique_ptr<GameObject> obj(new GameObject(std::move(name)));
  GameObject* raw = obj.get();
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(std::move(obj));
    // A new object has activeSelf_ true and no components, so the parent's state can be copied
    // without any wake calls.
    raw->activeInHierarchy_ = parent->activeInHierarchy_;
  } else {
    raw->activeInHierarchy_ = true;
    Engine::Get().scenes().AddRoot(std::move(obj), false);
  }
  return raw;
}

void GameObject::Destroy(GameObject* obj) {
  // MarkDestroy flags the whole subtree, so a later Destroy on a child returns here and only the
  // top object is queued.
  if (!obj || obj->destroyed() || obj->destroyPending_) return;
  obj->MarkDestroy();
  Engine::Get().QueueDestroy(obj);
}

void GameObject::MarkDestroy() {
  destroyPending_ = true;
  for (auto& ch : children_) ch->MarkDestroy();
}

void GameObject::Destroy(Component* c) {
  if (!c || c->destroyed()) return;
  Engine::Get().QueueDestroy(c);
}

void GameObject::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  GameObject* root = obj;
  while (root->parent_) root = root->parent_;
  Engine::Get().scenes().MakePersistent(root);
}

bool GameObject::persistent() const {
  const GameObject* root = this;
  while (root->parent_) root = root->parent_;
  return Engine::Get().scenes().IsPersistent(root);
}

// Activity

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  // The object's own switch is only half the answer: switched on under an inactive parent, it
  // stays inactive until that parent wakes.
  UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  // An unchanged result ends the walk, so a child that is switched off itself keeps its subtree
  // asleep when the parent wakes.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  Engine& engine = Engine::Get();
  if (now) {
    // Parents wake before children; a component may add siblings, so iterate by index.
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (c->destroyed()) continue;
      // Awake runs once, the first time the object is active; later activations only enable.
      if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
      }
      // Both flags are read after Awake, which may have disabled the component or switched off the
      // object.
      if (c->enabled_ && activeInHierarchy_) engine.ComponentEnabled(c);
    }
    // Passes the current flag rather than `now`, since a component above may have deactivated this
    // object.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy(activeInHierarchy_);
  } else {
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (!c->destroyed() && c->enabledCalled_) engine.ComponentDisabled(c);
      // Routines end at once: a quick off-and-on in one frame must not let them run on.
      if (!c->destroyed()) engine.routines().StopAll(c);
    }
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy(false);
  }
}

// The component is linked and stored before Awake, so Awake can reach its object and find itself
// there. On an inactive object Awake waits for UpdateActiveInHierarchy.
void GameObject::AttachComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(c));
  if (activeInHierarchy_) {
    raw->awoken_ = true;
    raw->Awake();
    if (raw->enabled_ && activeInHierarchy_ && !raw->destroyed()) Engine::Get().ComponentEnabled(raw);
  }
}

// Hierarchy

void GameObject::SetParent(GameObject* newParent, bool keepWorldPosition) {
  if (newParent == parent_) return;
  // A cycle would make the object own itself, and the loops that climb parent_ would never end.
  for (GameObject* p = newParent; p; p = p->parent_)
    if (p == this) {
      log::Error("GameObject:SetParent => an object cannot become its own descendant");
      return;
    }
  // Read while the old parent is still linked, because the world position is computed through it.
  const Vec3 worldPos = position();
  SceneManager& scenes = Engine::Get().scenes();
  std::unique_ptr<GameObject> self;
  bool wasPersistent = false;
  if (parent_) {
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [&](const auto& p) { return p.get() == this; });
    self = std::move(*it);
    sib.erase(it);
    wasPersistent = parent_->persistent();
  } else {
    // Asked before TakeRoot hands the object over; the answer matters only if it becomes a root
    // again.
    wasPersistent = scenes.IsPersistent(this);
    self = scenes.TakeRoot(this);
  }
  parent_ = newParent;
  if (newParent) {
    newParent->children_.push_back(std::move(self));
  } else {
    scenes.AddRoot(std::move(self), wasPersistent);
  }
  // The cached matrix came from the old parent. It must be dropped here, since SetPosition changes
  // nothing when the local position comes out equal. Only the position is kept; rotation and scale
  // stay local and follow the new parent.
  InvalidateWorld();
  if (keepWorldPosition) SetPosition(worldPos);
  UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

int GameObject::siblingIndex() const {
  if (!parent_) return 0;
  const auto& sib = parent_->children_;
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return static_cast<int>(i);
  return 0;
}

void GameObject::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  const int from = siblingIndex();
  // Out-of-range requests land on the nearest end, which is how SetAsLastSibling works: with 4
  // siblings, 1 << 30 becomes 3.
  index = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
  if (from == index) return;
  auto self = std::move(sib[from]);
  sib.erase(sib.begin() + from);
  // The index is the final place, counted after removal: moving A to 2 in A B C D gives B C A D.
  sib.insert(sib.begin() + index, std::move(self));
}

void GameObject::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void GameObject::SetAsFirstSibling() { SetSiblingIndex(0); }

// Takes one path part per round and follows the first child that matches, without going back to
// try a later sibling of the same name. An empty path gives nullptr, and objects marked for
// destruction are passed over.
GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty() && cur) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (const auto& ch : cur->children_)
      if (ch->name_ == part && !ch->destroyPending_) {
        next = ch.get();
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(cur == this ? nullptr : cur);
}

GameObject* GameObject::FindDeep(std::string_view name) const {
  for (const auto& ch : children_) {
    if (ch->name_ == name && !ch->destroyPending_) return ch.get();
    if (GameObject* g = ch->FindDeep(name)) return g;
  }
  return nullptr;
}

std::string GameObject::Path() const {
  return parent_ ? parent_->Path() + "/" + name_ : name_;
}

void GameObject::Visit(const std::function<void(GameObject&)>& fn) {
  fn(*this);
  // Iterates by index, so the callback may append children; those are visited too.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->Visit(fn);
}

// Transform

void GameObject::SetLocalPosition(Vec3 p) {
  if (p == localPosition_) return;
  localPosition_ = p;
  InvalidateWorld();
}

void GameObject::SetLocalScale(Vec2 s) {
  if (s == localScale_) return;
  localScale_ = s;
  InvalidateWorld();
}

void GameObject::SetLocalRotation(float degrees) {
  if (degrees == localRotation_) return;
  localRotation_ = degrees;
  InvalidateWorld();
}

void GameObject::InvalidateWorld() {
  // A dirty object's descendants are dirty and already notified: a clean child implies a clean parent.
  if (worldDirty_) return;
  worldDirty_ = true;
  if (transformListener_) transformListener_(*this);
  for (auto& ch : children_) ch->InvalidateWorld();
}

// Rebuilds through the parent first, so a clean object has only clean ancestors. InvalidateWorld
// relies on this to stop at the first dirty object.
const Affine2D& GameObject::localToWorld() const {
  if (worldDirty_) {
    const Affine2D local = Affine2D::TRS(localPosition_.xy(), localRotation_, localScale_);
    world_ = parent_ ? parent_->localToWorld() * local : local;
    worldDirty_ = false;
  }
  return world_;
}

// Depth is a plain sum, untouched by rotation or scale, and is computed on each call rather than
// cached.
float GameObject::worldDepth() const {
  float z = 0;
  for (const GameObject* o = this; o; o = o->parent_) z += o->localPosition_.z;
  return z;
}

Vec3 GameObject::position() const {
  const Affine2D& m = localToWorld();
  return {m.tx, m.ty, worldDepth()};
}

// Converts to the parent's space first: under an unrotated root at (10, 0, 2) with scale 2, world
// (14, 0, 5) becomes local (2, 0, 3).
void GameObject::SetPosition(Vec3 worldPos) {
  Vec2 local = worldPos.xy();
  float z = worldPos.z;
  if (parent_) {
    local = parent_->worldToLocal().Apply(worldPos.xy());
    z -= parent_->worldDepth();
  }
  SetLocalPosition({local, z});
}

}  // namespace qv
