// Scene object: name, tag, active flag, ordered children, 2D transform with depth, components.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace qv {

class Engine;

class GameObject {
 public:
  // Makes an object under `parent`, or a root of the current scene when there is none.
  static GameObject* Create(std::string name, GameObject* parent = nullptr);
  // Marks the object (and its children) for destruction at the end of the frame.
  static void Destroy(GameObject* obj);
  static void Destroy(Component* c);
  // Keeps a root object alive across scene loads.
  static void DontDestroyOnLoad(GameObject* obj);

  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  // Identity
  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string t) { tag_ = std::move(t); }
  int layer() const { return layer_; }
  void SetLayer(int l) { layer_ = l; }
  bool destroyed() const { return !life_->alive; }
  bool destroyPending() const { return destroyPending_; }
  const std::shared_ptr<LifeToken>& lifeToken() const { return life_; }
  bool persistent() const;

  // Activity
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool on);

  // Hierarchy: children are owned by their parent and kept in order.
  GameObject* parent() const { return parent_; }
  size_t childCount() const { return children_.size(); }
  GameObject* child(size_t i) const { return children_[i].get(); }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  // Moves this object under another parent (nullptr: a root of its scene), keeping its local transform.
  void SetParent(GameObject* newParent, bool keepWorldPosition = false);
  int siblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  // Direct child by name, or a path "a/b/c" below this object.
  GameObject* Find(std::string_view path) const;
  // First descendant (depth first, this object excluded) with the name.
  GameObject* FindDeep(std::string_view name) const;
  // "Root/child/grandchild"
  std::string Path() const;
  // Visits this object and every descendant, depth first in child order.
  void Visit(const std::function<void(GameObject&)>& fn);

  // Transform (local): position with depth, scale, rotation about the view axis in degrees.
  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p);
  Vec2 localScale() const { return localScale_; }
  void SetLocalScale(Vec2 s);
  void SetLocalScale(float s) { SetLocalScale(Vec2{s, s}); }
  float localRotation() const { return localRotation_; }
  void SetLocalRotation(float degrees);

  // Transform (world)
  const Affine2D& localToWorld() const;
  Affine2D worldToLocal() const { return localToWorld().Inverse(); }
  Vec3 position() const;  // world position; z is the sum of the depths up the chain
  void SetPosition(Vec3 worldPos);
  Vec2 lossyScale() const { return localToWorld().Scale(); }
  float rotation() const { return localToWorld().RotationDeg(); }
  float worldDepth() const;

  // Components
  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !t->destroyed()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !t->destroyed()) out.push_back(t);
    return out;
  }
  // This object first, then descendants depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (auto* t = GetComponent<T>(); t && (includeInactive || activeInHierarchy_)) return t;
    for (const auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // For engine modules that cache world data (triggers): called when this object's world transform
  // goes stale; it is called again only after someone has read the world transform.
  using TransformListener = std::function<void(GameObject&)>;
  void SetTransformListener(TransformListener fn) { transformListener_ = std::move(fn); }

 private:
  friend class Engine;
  friend class SceneManager;
  explicit GameObject(std::string name);
  void AttachComponent(std::unique_ptr<Component> c);
  void UpdateActiveInHierarchy(bool parentActive);
  void InvalidateWorld();
  void MarkDestroy();
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !t->destroyed()) out.push_back(t);
    for (const auto& ch : children_) ch->CollectInChildren<T>(out, includeInactive);
  }

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  std::shared_ptr<LifeToken> life_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyPending_ = false;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;

  Vec3 localPosition_;
  Vec2 localScale_{1, 1};
  float localRotation_ = 0;
  mutable Affine2D world_;
  mutable bool worldDirty_ = true;
  TransformListener transformListener_;
};

}  // namespace qv
