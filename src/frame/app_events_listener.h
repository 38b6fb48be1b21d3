// The event hub: typed events that announce shared changes to whoever shows them.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "state/app_default.h"
#include "state/app_default_enums.h"

namespace qv {

// One event with its payload. Listeners are called in registration order; a listener whose owner
// component was destroyed is skipped (and forgotten). A raise calls the listeners registered when
// it began, so a listener may add or remove listeners, itself included, without disturbing it;
// the change counts from the next raise.
template <class... Args>
class AppEvent {
 public:
  using Callback = std::function<void(Args...)>;

  // Registration
  // A method of a component; removed again by the same owner and method.
  template <class T>
  void AddListener(T* owner, void (T::*method)(Args...)) {
    if (!owner || !method) return;
    Add(owner, [owner, method](Args... args) { (owner->*method)(std::forward<Args>(args)...); }, KeyOf(method));
  }
  template <class T>
  void RemoveListener(T* owner, void (T::*method)(Args...)) {
    if (!owner || !method) return;
    Remove(owner, KeyOf(method));
  }
  // Any callable, owned by a component (none: lives as long as the process). The returned id
  // removes it again.
  uint64_t AddListener(Component* owner, Callback callback) {
    if (!callback) return 0;
    const uint64_t id = ++lastId_;
    Add(owner, std::move(callback), Key{}, id);
    return id;
  }
  void RemoveListener(uint64_t id) {
    if (id == 0) return;
    std::erase_if(listeners_, [id](const std::shared_ptr<Entry>& e) { return e->id == id; });
  }

  // Calls every listener with the payload, before returning.
  void Raise(Args... args) {
    const std::vector<std::shared_ptr<Entry>> snapshot = listeners_;
    bool pruned = false;
    for (const auto& e : snapshot) {
      if (e->owned && !e->owner) {
        pruned = true;
        continue;
      }
      e->callback(args...);
    }
    if (pruned) Prune();
  }

  // Live registrations (dead owners not counted).
  size_t ListenerCount() const {
    size_t n = 0;
    for (const auto& e : listeners_)
      if (!e->owned || e->owner) ++n;
    return n;
  }
  void Clear() { listeners_.clear(); }

 private:
  // Identifies the operation of a registration: the method pointer's bytes and its class.
  struct Key {
    std::type_index type = typeid(void);
    std::array<unsigned char, 2 * sizeof(void*)> bytes{};
    bool operator==(const Key& o) const { return type == o.type && bytes == o.bytes; }
  };
  struct Entry {
    WeakRef<Component> owner;
    Component* ownerPtr = nullptr;
    bool owned = false;
    uint64_t id = 0;  // callables only
    Key key;
    Callback callback;
  };

  template <class T>
  static Key KeyOf(void (T::*method)(Args...)) {
    static_assert(sizeof(method) <= sizeof(Key::bytes), "method pointer larger than expected");
    Key key{};
    key.type = typeid(T);
    std::memcpy(key.bytes.data(), &method, sizeof(method));
    return key;
  }

  void Add(Component* owner, Callback callback, const Key& key, uint64_t id = 0) {
    Prune();
    auto e = std::make_shared<Entry>();
    e->owner = owner;
    e->ownerPtr = owner;
    e->owned = owner != nullptr;
    e->key = key;
    e->id = id;
    e->callback = std::move(callback);
    listeners_.push_back(std::move(e));
  }

  void Remove(Component* owner, const Key& key) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
      if ((*it)->id == 0 && (*it)->ownerPtr == owner && (*it)->key == key && (*it)->owner) {
        listeners_.erase(it);
        return;
      }
  }

  // Forgets the listeners of destroyed owners: scenes never remove theirs.
  void Prune() {
    std::erase_if(listeners_, [](const std::shared_ptr<Entry>& e) { return e->owned && !e->owner; });
  }

  std::vector<std::shared_ptr<Entry>> listeners_;
  uint64_t lastId_ = 0;
};

using EventNoPayload = AppEvent<>;
using EventBoolOne = AppEvent<bool>;
using EventUlongTwo = AppEvent<uint64_t, uint64_t>;
using EventInAppSuccessful = AppEvent<const AppDefault::BuyPackData&, PackKind>;

// The game's events, one of each, living for the whole process. Main thread only.
class AppEventsListener {
 public:
  // The chosen theme was stored.
  static EventNoPayload eventThemeUpdated;
  // Old and new coin balance, after the new one is stored (also when they are equal).
  static EventUlongTwo eventTotalCoinsUpdated;
  // A banner was shown, hidden or destroyed.
  static EventNoPayload eventBannerAdDisplayStatusUpdate;
  // Whether a banner is loaded.
  static EventBoolOne eventBannerAdLoadStatus;
  static EventNoPayload eventRemoveAdsPurchased;
  // A shop pack was chosen, with its kind.
  static EventInAppSuccessful eventInAppSuccessful;
};

}  // namespace qv
