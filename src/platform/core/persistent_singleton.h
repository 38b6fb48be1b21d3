// A component of which one instance lives for the whole run: the first is kept, later ones destroyed.
#pragma once

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace qv {

template <class T>
class PersistentSingleton : public Component {
 public:
  static T* Instance() { return instance_.get(); }

  void Awake() override {
    if (T* existing = instance_.get(); existing && existing != this) {
      GameObject::Destroy(gameObject());
      duplicate_ = true;
      return;
    }
    instance_ = static_cast<T*>(this);
    GameObject::DontDestroyOnLoad(gameObject());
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
