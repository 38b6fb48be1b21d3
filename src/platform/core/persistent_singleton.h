// A component of which one instance lives for the whole run: the first that wakes is kept and
// survives scene loads; any later one destroys its own object. `Base` lets game bases (AppManager)
// take the same rule.
#pragma once

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"

namespace qv {

template <class T, class Base = Component>
class PersistentSingleton : public Base {
 public:
  static T* Instance() { return instance_.get(); }

  void Awake() override {
    if (T* existing = instance_.get(); existing && existing != this) {
      duplicate_ = true;
      GameObject::Destroy(this->gameObject());
      return;
    }
    instance_ = static_cast<T*>(this);
    // Only a root can outlive its scene; a nested instance lives with its root.
    if (!this->gameObject()->parent()) GameObject::DontDestroyOnLoad(this->gameObject());
    AwakeSingleton();
  }

 protected:
  // Awake of the kept instance only.
  virtual void AwakeSingleton() {}
  bool isDuplicate() const { return duplicate_; }

 private:
  static inline WeakRef<T> instance_;
  bool duplicate_ = false;
};

}  // namespace qv
