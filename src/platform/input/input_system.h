// Pointer input: queued touches are hit-tested topmost first and delivered to touch areas.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/input/pointer_target.h"
#include "platform/render/camera.h"
#include "platform/render/sort_key.h"

namespace qv {

class Collider2D;
class GameObject;

enum class PointerPhase { Down, Move, Up };

struct PointerEvent {
  PointerPhase phase = PointerPhase::Down;
  Vec2 screen;  // pixels, origin top left
  int pointerId = 0;
};

// What is known of one pointer (a finger, or the mouse).
struct PointerState {
  int id = 0;
  Vec2 screen;      // last position
  Vec2 downScreen;  // where the current press began
  bool pressed = false;
};

class InputSystem {
 public:
  InputSystem();
  ~InputSystem();
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  // Events: backends and the automation driver queue raw events; Step delivers them in order at the
  // start of the frame. Components of the hit object get OnPointerEnter / Exit / Down / Up / UpAsButton.
  void Inject(const PointerEvent& e) { queue_.push_back(e); }
  // A press and release at one point, delivered in the next step.
  void Tap(Vec2 screenPx, int pointerId = 0);
  void Step();
  // The events delivered by this frame's step, for widgets that follow a drag.
  const std::vector<PointerEvent>& frameEvents() const { return frameEvents_; }

  // Touches
  // Pointers pressed now; with multi-touch off, at most one.
  int touchCount() const;
  // Off (the default): only the first pointer pressed is followed; others are ignored until it lifts.
  bool multiTouchEnabled() const { return multiTouchEnabled_; }
  void SetMultiTouchEnabled(bool on) { multiTouchEnabled_ = on; }
  // The first pressed pointer, else the last hovering one; nullptr when none is known.
  const PointerState* primaryPointer() const;
  // Mouse-style queries for widgets that follow the pointer themselves (a carousel): where a pointer
  // was last seen (kept after it lifts, like a mouse position), whether one went down or up during
  // this frame's step, and whether one is held now.
  Vec2 pointerScreen() const { return lastScreen_; }
  bool pointerWentDown() const { return HadPhase(PointerPhase::Down); }
  bool pointerWentUp() const { return HadPhase(PointerPhase::Up); }
  bool pointerHeld() const { return touchCount() > 0; }

  // Hit test over UI targets and world touch areas, topmost first.
  // Registered targets stay until removed or destroyed; the UI kit registers its elements here.
  void AddTarget(PointerTarget& target);
  void RemoveTarget(PointerTarget& target);
  // The topmost enabled target under the point, or nullptr.
  PointerTarget* HitTest(Vec2 screenPx);
  GameObject* HitObject(Vec2 screenPx);

  // Rank of world touch areas: the render order of their object, that is the topmost sprite on it
  // (or, when it has none, below it); an object that shows nothing ranks by world depth (smaller z
  // nearer) in the first layer. A provider replaces this rule.
  using SortKeyProvider = std::function<SortKey(const GameObject&)>;
  void SetWorldSortKeyProvider(SortKeyProvider provider);
  SortKey WorldSortKey(const GameObject& obj) const;

  // Screen and world: the renderer's main camera, unless a provider names another; without an
  // engine the input system falls back to a camera of its own.
  using CameraProvider = std::function<Camera&()>;
  void SetCameraProvider(CameraProvider provider);
  Camera& camera() const;
  Vec2 ScreenToWorld(Vec2 screenPx) const;
  Vec2 WorldToScreen(Vec2 world) const;

 private:
  // What a pointer is over or pressed on: the target and the object it reports to.
  struct TargetRef {
    PointerTarget* target = nullptr;
    std::shared_ptr<LifeToken> life;
    WeakRef<GameObject> object;
    PointerTarget* get() const { return life && life->alive ? target : nullptr; }
    GameObject* liveObject() const { return get() ? object.get() : nullptr; }
  };
  struct Pointer {
    PointerState state;
    TargetRef hovered;
    TargetRef pressedOn;
  };
  enum class Notice { Enter, Exit, Down, Up, UpAsButton };

  void Process(const PointerEvent& e);
  bool HadPhase(PointerPhase phase) const;
  Pointer* SlotFor(const PointerEvent& e);
  TargetRef Hit(Vec2 screenPx);
  void UpdateHover(size_t slot, const TargetRef& hit);
  void Send(const TargetRef& ref, Notice n, bool checkEnabled = true);

  std::vector<PointerEvent> queue_;
  std::vector<PointerEvent> frameEvents_;
  Vec2 lastScreen_;
  std::vector<Pointer> pointers_;
  std::vector<PointerTarget*> targets_;
  std::vector<Collider2D*> worldHits_;
  bool multiTouchEnabled_ = false;
  SortKeyProvider sortKeyProvider_;
  CameraProvider cameraProvider_;
  std::unique_ptr<Camera> ownCamera_;
};

}  // namespace qv
