/*
 * Owns the root objects in two lists, one for the current scene and one that survives scene
 * changes. LoadScene only records a request, which ProcessPendingLoad later passes to Replace;
 * LoadSceneNow calls Replace directly. Replace tears the old roots down before it runs the new
 * scene's builder, so the two scenes' roots are not alive together.
 */
#include "platform/core/scene_manager.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace qv {

void SceneManager::Register(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }

std::shared_ptr<SceneLoad> SceneManager::LoadScene(const std::string& name) {
  auto load = std::make_shared<SceneLoad>();
  load->name = name;
  if (!Has(name)) {
    log::Errorf("SceneManager:LoadScene => unknown scene '{}'", name);
    // Marked done although nothing was loaded, so a caller waiting on isDone does not wait for
    // good.
    load->isDone = true;
    return load;
  }
  // The superseded load is released the same way, though its scene is never built.
  if (pending_) pending_->isDone = true;  // a later request wins
  pending_ = load;
  return load;
}

void SceneManager::LoadSceneNow(const std::string& name) {
  if (!Has(name)) {
    log::Errorf("SceneManager:LoadScene => unknown scene '{}'", name);
    return;
  }
  // A request already waiting in pending_ is left alone and still runs at the next
  // ProcessPendingLoad.
  Replace(name);
}

void SceneManager::ProcessPendingLoad() {
  if (!pending_) return;
  // Emptied before Replace runs, so a LoadScene call made during teardown or by the builder stays
  // queued for the next call.
  auto load = std::move(pending_);
  pending_.reset();
  Replace(load->name);
  load->isDone = true;
}

void SceneManager::Replace(const std::string& name) {
  Engine& engine = Engine::Get();
  // Take the old roots out first so that objects made while they are torn down land in the new scene.
  std::vector<std::unique_ptr<GameObject>> old;
  old.swap(sceneRoots_);
  for (auto& r : old) engine.DestroyNow(r.get());
  old.clear();
  // Set before the builder runs, so code in the builder already sees the new name.
  active_ = name;
  builders_[name]();
  // The old scene's memory is free now, scattered between the new scene's: hand whole free pages
  // back, or a long session's footprint creeps up scene after scene.
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

std::vector<GameObject*> SceneManager::roots() const {
  std::vector<GameObject*> out;
  for (const auto& r : sceneRoots_) out.push_back(r.get());
  for (const auto& r : persistentRoots_) out.push_back(r.get());
  return out;
}

GameObject* SceneManager::Find(const std::string& path) const {
  const size_t slash = path.find('/');
  // "Root/a/b" gives "Root" here and "a/b" below; without a slash, npos makes substr take the
  // whole path.
  const std::string root = path.substr(0, slash);
  for (const auto* list : {&sceneRoots_, &persistentRoots_})
    for (const auto& r : *list)
      if (r->name() == root && !r->destroyPending()) {
        if (slash == std::string::npos) return r.get();
        // A failed child lookup does not end the search: another root of the same name may hold
        // the path.
        if (GameObject* g = r->Find(std::string_view(path).substr(slash + 1))) return g;
      }
  return nullptr;
}

void SceneManager::AddRoot(std::unique_ptr<GameObject> obj, bool persistent) {
  (persistent ? persistentRoots_ : sceneRoots_).push_back(std::move(obj));
}

std::unique_ptr<GameObject> SceneManager::TakeRoot(GameObject* obj) {
  for (auto* list : {&sceneRoots_, &persistentRoots_}) {
    auto it = std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == obj; });
    if (it != list->end()) {
      // Ownership passes to the caller; the emptied slot is then erased.
      auto out = std::move(*it);
      list->erase(it);
      return out;
    }
  }
  return nullptr;
}

bool SceneManager::IsPersistent(const GameObject* root) const {
  return std::any_of(persistentRoots_.begin(), persistentRoots_.end(),
                     [&](const auto& p) { return p.get() == root; });
}

void SceneManager::MakePersistent(GameObject* root) {
  if (IsPersistent(root)) return;
  if (auto obj = TakeRoot(root)) persistentRoots_.push_back(std::move(obj));
}

void SceneManager::DestroyAll() {
  Engine& engine = Engine::Get();
  for (auto* list : {&sceneRoots_, &persistentRoots_}) {
    std::vector<std::unique_ptr<GameObject>> old;
    old.swap(*list);
    for (auto& r : old) engine.DestroyNow(r.get());
  }
}

}  // namespace qv
