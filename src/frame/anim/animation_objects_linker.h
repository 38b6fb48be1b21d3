// Lets code put objects into an animated template (under one of its linked objects) and back.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"

namespace qv {

// Callers count slots from 0 in the order of linkedObjects, while the table's keys count from 1.
// Changing linkedObjects after Awake leaves the table with the old objects.
class AnimationObjectsLinker : public Component {
 public:
  static constexpr const char* KPrefix = "LinkedObject";
  static constexpr const char* KObject = "Object";
  static constexpr const char* KParent = "Parent";
  static constexpr const char* KSibling = "SiblingIdx";

  std::vector<GameObject*> linkedObjects;

  void MoveToParent(int idx, GameObject* newChild, bool worldPosiStays);
  void RemoveFromParent(int idx, GameObject* childTnf, bool worldPosiStays);
  GameObject* GetLinkedObjectAtIdx(int idx) const;
  GameObject* GetLinkedTransformAtIdx(int idx) const { return GetLinkedObjectAtIdx(idx); }
  template <class T>
  T* GetLinkedComponentAtIdx(int idx) const {
    // Gives nullptr both for an index out of range and for an object without a T, so callers need
    // only one check.
    GameObject* o = GetLinkedObjectAtIdx(idx);
    return o ? o->GetComponent<T>() : nullptr;
  }

  void Awake() override;

 private:
  // A slot's object together with the place its moved child came from. The parent and index mean
  // something only after MoveToParent has filled them.
  struct Entry {
    WeakRef<GameObject> object;
    WeakRef<GameObject> parent;
    int siblingIdx = 0;
  };
  void SaveLinkedObjects();
  std::map<std::string, Entry> table_;
};

}  // namespace qv
