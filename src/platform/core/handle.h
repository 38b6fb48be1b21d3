// Weak handles: tell whether an engine object still exists without owning it.
#pragma once

#include <memory>

namespace qv {

// Shared by an object and every handle to it; `alive` drops to false when the object is destroyed.
struct LifeToken {
  bool alive = true;
};

template <class T>
class WeakRef {
 public:
  WeakRef() = default;
  WeakRef(std::nullptr_t) {}
  WeakRef(T* obj) : ptr_(obj), life_(obj ? obj->lifeToken() : nullptr) {}
  template <class U>
  WeakRef(const WeakRef<U>& o) : ptr_(o.getUnchecked()), life_(o.token()) {}

  // The object, or nullptr once it has been destroyed.
  T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool alive() const { return get() != nullptr; }
  bool operator==(const WeakRef& o) const { return ptr_ == o.ptr_; }

  T* getUnchecked() const { return ptr_; }
  const std::shared_ptr<LifeToken>& token() const { return life_; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<LifeToken> life_;
};

}  // namespace qv
