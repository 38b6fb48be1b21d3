/*
 * Moves objects under numbered slots of an animated template and puts them back where they were.
 * Awake fills a table with one entry per linked object; MoveToParent writes the child's old parent
 * and sibling index into the slot's entry, and RemoveFromParent reads them to restore the child. A
 * move must therefore come before its removal, and a slot remembers only the last child moved into
 * it.
 */
#include "frame/anim/animation_objects_linker.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace qv {

void AnimationObjectsLinker::Awake() {
  log::Info("AnimationObjectLinker.Awake()...");
  SaveLinkedObjects();
}

void AnimationObjectsLinker::SaveLinkedObjects() {
  log::Info("AnimationObjectLinker.saveLinkedObjects()...");
  table_.clear();
  for (size_t i = 0; i < linkedObjects.size(); ++i)
    table_[KPrefix + std::to_string(i + 1)] = Entry{WeakRef<GameObject>(linkedObjects[i]), nullptr, 0};
}

GameObject* AnimationObjectsLinker::GetLinkedObjectAtIdx(int idx) const {
  if (idx < 0 || idx >= static_cast<int>(linkedObjects.size())) return nullptr;
  // Index 0 is stored as "LinkedObject1". Until Awake has filled the table there is no entry, and
  // the list itself answers.
  const auto it = table_.find(KPrefix + std::to_string(idx + 1));
  if (it != table_.end()) return it->second.object.get();
  return linkedObjects[idx];
}

void AnimationObjectsLinker::MoveToParent(int idx, GameObject* newChild, bool worldPosiStays) {
  GameObject* target = GetLinkedObjectAtIdx(idx);
  if (!target || !newChild) return;
  Entry& e = table_[KPrefix + std::to_string(idx + 1)];
  e.object = WeakRef<GameObject>(target);
  // Saved before SetParent, which replaces the parent and the place being remembered.
  e.parent = WeakRef<GameObject>(newChild->parent());
  e.siblingIdx = newChild->siblingIndex();
  newChild->SetParent(target, worldPosiStays);
}

void AnimationObjectsLinker::RemoveFromParent(int idx, GameObject* childTnf, bool worldPosiStays) {
  if (!childTnf || idx < 0 || idx >= static_cast<int>(linkedObjects.size())) return;
  const auto it = table_.find(KPrefix + std::to_string(idx + 1));
  if (it == table_.end()) return;
  childTnf->SetParent(it->second.parent.get(), worldPosiStays);
  // Set after the parent, because the index counts among that parent's children.
  childTnf->SetSiblingIndex(it->second.siblingIdx);
}

}  // namespace qv
