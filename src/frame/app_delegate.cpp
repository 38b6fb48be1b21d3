/*
 * Hosts scene loads on one persistent object and forwards its waking, start and pause to the
 * functions in Hooks(). Empty hooks are skipped, so the awake hook must be filled before the
 * object is made to be called at all.
 */
#include "frame/app_delegate.h"

#include <memory>

#include "platform/core/app_pause.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"

namespace qv {
namespace {

Routine WaitForSceneLoad(std::shared_ptr<SceneLoad> load, std::function<void()> completion) {
  // The coroutine keeps its load parameter until it ends, so the raw pointer stays valid while it
  // is polled.
  SceneLoad* raw = load.get();
  auto done = Until([raw] { return raw->isDone; });
  co_await done;
  if (completion) completion();
}

}  // namespace

AppDelegateHooks& AppDelegate::Hooks() {
  static AppDelegateHooks hooks;
  return hooks;
}

AppDelegate& AppDelegate::Host() {
  if (AppDelegate* d = Instance()) return *d;
  GameObject* go = GameObject::Create(kObjectName);
  go->AddComponent<AppDelegate>();
  return *Instance();
}

void AppDelegate::AwakeSingleton() {
  AppPause::SetOnPause([](bool paused) {
    // Looked up at each call, so the handler holds no pointer to a destroyed object.
    AppDelegate* d = Instance();
    if (d && Hooks().applicationPause) Hooks().applicationPause(*d, paused);
  });
  if (Hooks().awake) Hooks().awake(*this);
}

void AppDelegate::Start() {
  if (isDuplicate()) return;
  if (Hooks().start) Hooks().start(*this);
}

void AppDelegate::OnDestroy() {
  // A duplicate being destroyed must not remove the kept instance's pause handler.
  if (Instance() == this) AppPause::SetOnPause(nullptr);
}

void AppDelegate::LoadScene(const std::string& sceneName, std::function<void()> completion) {
  SceneManager& scenes = Engine::Get().scenes();
  if (!scenes.Has(sceneName)) {
    log::Errorf("AppManager:LoadSceneHavingName => unknown scene '{}'", sceneName);
    return;
  }
  StartRoutine(WaitForSceneLoad(scenes.LoadScene(sceneName), std::move(completion)));
}

}  // namespace qv
