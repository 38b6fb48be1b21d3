/*
 * Drives each frame in a fixed order and manages when components start, update and die. Enabling a
 * component puts it in the update list and, the first time, in the start queue; Step then runs
 * starts, input, updates, routines, tweens and physics. Queued destruction waits for
 * FlushDestroyed near the end of the frame, so objects are not freed by it in the middle of the
 * update loop. The start and destroy queues hold weak references, because an entry may die before
 * its turn.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <chrono>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/input/input_system.h"
#include "platform/physics/physics2d.h"
#include "platform/render/renderer2d.h"
#include "platform/time/game_clock.h"
#include "platform/time/routine.h"
#include "platform/time/wall_clock.h"
#include "platform/tween/tween_manager.h"

namespace qv {
namespace {
Engine* gCurrent = nullptr;
}

Engine::Engine(const EngineConfig& config)
    : config_(config), screenWidth_(config.screenWidth), screenHeight_(config.screenHeight) {
  if (gCurrent) log::Error("Engine:Engine => a second engine replaces the first as current");
  gCurrent = this;
  // Stores the seed really used, so seed() can report it even when the config asked for 0.
  seed_ = config.seed ? config.seed
                      : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  random_.seed(seed_);
  gameClock_ = std::make_unique<GameClock>();
  wallClock_ = std::make_unique<WallClock>();
  scenes_ = std::make_unique<SceneManager>();
  routines_ = std::make_unique<RoutineRunner>();
  tweens_ = std::make_unique<TweenManager>();
  physics_ = std::make_unique<Physics2D>();
  input_ = std::make_unique<InputSystem>();
  renderer_ = std::make_unique<Renderer2D>();
}

Engine::~Engine() {
  // Scenes are emptied while the modules still exist, since DestroyNow needs routines_ to stop a
  // component's routines.
  scenes_->DestroyAll();
  destroyObjects_.clear();
  destroyComponents_.clear();
  routines_.reset();
  tweens_.reset();
  input_.reset();
  physics_.reset();
  renderer_.reset();
  // An older engine destroyed late must not clear the newer one that replaced it.
  if (gCurrent == this) gCurrent = nullptr;
}

// Needs a living engine; use Current() where there may be none.
Engine& Engine::Get() { return *gCurrent; }
Engine* Engine::Current() { return gCurrent; }

float Engine::RandomRange(float min, float max) {
  return std::uniform_real_distribution<float>(min, max)(random_);
}

int Engine::RandomRange(int min, int max) {
  // An empty range returns min without drawing, so the random sequence does not advance. For (0,
  // 6) the draw below gives 0 to 5.
  if (max <= min) return min;
  return std::uniform_int_distribution<int>(min, max - 1)(random_);
}

void Engine::SetScreenSize(int w, int h) {
  screenWidth_ = std::max(1, w);
  screenHeight_ = std::max(1, h);
}

void Engine::Step(double dt) {
  ++frameCount_;
  gameClock_->Advance(dt);
  // A hook may add hooks: call a copy, so growing the list never moves the one running.
  for (size_t i = 0; i < preFrameHooks_.size(); ++i) {
    const FrameHook hook = preFrameHooks_[i];
    hook();
  }
  // Start before input (a screen wires its buttons in Start, and a touch in its first frame must find
  // them) and again after it, for what the touches made.
  RunStarts();
  input_->Step();
  RunStarts();
  RunUpdates(static_cast<float>(gameClock_->deltaTime()));
  routines_->Step();
  tweens_->Step(static_cast<float>(gameClock_->deltaTime()), static_cast<float>(gameClock_->unscaledDeltaTime()));
  physics_->Step();
  FlushDestroyed();
  scenes_->ProcessPendingLoad();
  // The second flush handles what the scene change queued, rather than leaving it for the next
  // frame.
  FlushDestroyed();
}

// Components

void Engine::ComponentEnabled(Component* c) {
  if (c->enabledCalled_) return;
  // Set before OnEnable, so a nested call from the hook cannot list the component twice.
  c->enabledCalled_ = true;
  c->updateSlot_ = static_cast<int>(updateList_.size());
  updateList_.push_back(c);
  c->OnEnable();
  if (!c->started_ && !c->startQueued_) QueueStart(c);
}

void Engine::ComponentDisabled(Component* c) {
  if (!c->enabledCalled_) return;
  c->enabledCalled_ = false;
  if (c->updateSlot_ >= 0) {
    // Leaves a hole instead of erasing: RunUpdates may be walking the list, and erasing would
    // shift the entries behind it.
    updateList_[static_cast<size_t>(c->updateSlot_)] = nullptr;
    updateListHoles_ = true;
    c->updateSlot_ = -1;
  }
  c->OnDisable();
}

void Engine::QueueStart(Component* c) {
  c->startQueued_ = true;
  startQueue_.push_back(c);
}

void Engine::RunStarts() {
  // A component disabled before its first frame keeps waiting for its Start.
  std::vector<WeakRef<Component>> queue;
  // Starts queued while this batch runs go into the emptied queue and wait for the next RunStarts
  // call.
  queue.swap(startQueue_);
  for (auto& ref : queue) {
    Component* c = ref.get();
    if (!c) continue;
    if (!c->isActiveAndEnabled()) {
      startQueue_.push_back(c);
      continue;
    }
    c->startQueued_ = false;
    c->started_ = true;
    c->Start();
  }
}

void Engine::RunUpdates(float dt) {
  const size_t n = updateList_.size();  // components enabled during Update start next frame
  for (size_t i = 0; i < n; ++i) {
    Component* c = updateList_[i];
    // Index access stays valid when Update grows the list. A component enabled but not yet started
    // is skipped until its Start has run.
    if (c && c->started_) c->Update(dt);
  }
  if (updateListHoles_) {
    updateList_.erase(std::remove(updateList_.begin(), updateList_.end(), nullptr), updateList_.end());
    // Closing holes moves entries, so slots are renumbered: [A, null, C] becomes [A, C], and C's
    // slot goes from 2 to 1.
    for (size_t i = 0; i < updateList_.size(); ++i) updateList_[i]->updateSlot_ = static_cast<int>(i);
    updateListHoles_ = false;
  }
}

// Destruction

void Engine::QueueDestroy(GameObject* obj) { destroyObjects_.push_back(obj); }
void Engine::QueueDestroy(Component* c) { destroyComponents_.push_back(c); }

void Engine::DestroyNow(Component* c) {
  if (c->destroyed()) return;
  if (c->enabledCalled_) ComponentDisabled(c);
  if (c->awoken_) c->OnDestroy();
  routines_->StopAll(c);
  // Cleared last, so OnDisable and OnDestroy still see destroyed() as false; a second call then
  // returns at the top.
  c->life_->alive = false;
}

void Engine::DestroyNow(GameObject* obj) {
  if (obj->destroyed()) return;
  obj->destroyPending_ = true;
  // Everything below goes inactive first, then each object is told it is destroyed.
  std::vector<GameObject*> subtree;
  // Collected before any hook runs, so hooks that change the hierarchy do not disturb the loops
  // below.
  obj->Visit([&](GameObject& o) { subtree.push_back(&o); });
  for (GameObject* o : subtree)
    for (auto& c : o->components_)
      if (c->enabledCalled_) ComponentDisabled(c.get());
  for (GameObject* o : subtree) {
    o->activeInHierarchy_ = false;
    for (auto& c : o->components_) DestroyNow(c.get());
    o->life_->alive = false;
  }
}

void Engine::FlushDestroyed() {
  // Destruction hooks may queue more destruction, so this repeats until both queues stay empty.
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    std::vector<WeakRef<Component>> comps;
    comps.swap(destroyComponents_);
    for (auto& ref : comps) {
      Component* c = ref.get();
      if (!c) continue;
      GameObject* owner = c->gameObject();
      DestroyNow(c);
      auto& list = owner->components_;
      list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == c; }), list.end());
    }
    std::vector<WeakRef<GameObject>> objs;
    objs.swap(destroyObjects_);
    for (auto& ref : objs) {
      GameObject* o = ref.get();
      if (!o) continue;
      DestroyNow(o);
      if (GameObject* p = o->parent()) {
        auto& sib = p->children_;
        sib.erase(std::remove_if(sib.begin(), sib.end(), [&](const auto& q) { return q.get() == o; }), sib.end());
      } else {
        scenes_->TakeRoot(o);  // freed here
      }
    }
  }
}

}  // namespace qv
