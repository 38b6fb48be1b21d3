// Named scenes: loading one replaces the previous scene's objects; persistent objects survive.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class GameObject;

// Reports a scene load; done once the new scene's objects exist.
struct SceneLoad {
  std::string name;
  bool isDone = false;
};

class SceneManager {
 public:
  using Builder = std::function<void()>;

  // Scene builders create the scene's root objects; they run after the previous scene is gone.
  void Register(const std::string& name, Builder builder);
  bool Has(const std::string& name) const { return builders_.count(name) != 0; }

  // Replaces the current scene at the end of this frame. Unknown names log and are ignored.
  std::shared_ptr<SceneLoad> LoadScene(const std::string& name);
  // Replaces the current scene at once (start-up and tests).
  void LoadSceneNow(const std::string& name);

  const std::string& activeSceneName() const { return active_; }
  // Root objects of the current scene, then the persistent ones.
  std::vector<GameObject*> roots() const;
  const std::vector<std::unique_ptr<GameObject>>& sceneRoots() const { return sceneRoots_; }
  const std::vector<std::unique_ptr<GameObject>>& persistentRoots() const { return persistentRoots_; }
  // Finds a root by name, or a path "Root/child/…"; inactive objects included.
  GameObject* Find(const std::string& path) const;

  // Engine side
  void ProcessPendingLoad();
  void AddRoot(std::unique_ptr<GameObject> obj, bool persistent);
  std::unique_ptr<GameObject> TakeRoot(GameObject* obj);
  bool IsPersistent(const GameObject* root) const;
  void MakePersistent(GameObject* root);
  void DestroyAll();

 private:
  void Replace(const std::string& name);

  std::map<std::string, Builder> builders_;
  std::string active_;
  std::vector<std::unique_ptr<GameObject>> sceneRoots_;
  std::vector<std::unique_ptr<GameObject>> persistentRoots_;
  std::shared_ptr<SceneLoad> pending_;
};

}  // namespace qv
