/*
 * Turns queued pointer events into enter, exit, down, up and click notices for the object under
 * each pointer. Step first refreshes the hover of known pointers, then passes each queued event to
 * Process, which finds the pointer's slot, runs the hit test and sends the notices. The hit test
 * ranks registered targets and physics colliders together and picks one winner. Handlers may
 * change or destroy objects, so targets are held as TargetRef and resolved again before each
 * notice. Registered targets are raw pointers, paired with a registry_ back pointer that must be
 * kept in step.
 */
#include "platform/input/input_system.h"

#include <algorithm>
#include <optional>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics2d.h"
#include "platform/render/renderer2d.h"
#include "platform/render/sprite_renderer.h"

namespace qv {

InputSystem::InputSystem() : ownCamera_(std::make_unique<Camera>()) {}

InputSystem::~InputSystem() {
  // Targets may outlive this system, so their back pointers are cleared before they dangle.
  for (PointerTarget* t : targets_) t->registry_ = nullptr;
}

// Events

void InputSystem::Tap(Vec2 screenPx, int pointerId) {
  // Down has to come first: an Up for an unknown pointer is dropped by SlotFor.
  Inject({PointerPhase::Down, screenPx, pointerId});
  Inject({PointerPhase::Up, screenPx, pointerId});
}

void InputSystem::Step() {
  // HadPhase therefore answers only for events handled in the latest Step.
  frameEvents_.clear();
  // The world moved since the last frame: a finger held still may now be over something else.
  for (size_t i = 0; i < pointers_.size(); ++i) UpdateHover(i, Hit(pointers_[i].state.screen));
  std::vector<PointerEvent> events;
  events.swap(queue_);  // events queued by handlers wait for the next frame
  for (const PointerEvent& e : events) Process(e);
}

// Finds or creates the slot for an event's pointer; null means the event is to be ignored. The
// result points into pointers_, so it is valid only until that vector changes.
InputSystem::Pointer* InputSystem::SlotFor(const PointerEvent& e) {
  auto it = std::find_if(pointers_.begin(), pointers_.end(),
                         [&](const Pointer& p) { return p.state.id == e.pointerId; });
  if (!multiTouchEnabled_) {
    // One pointer at a time: another finger is ignored while the first is down.
    for (const Pointer& p : pointers_)
      if (p.state.pressed && p.state.id != e.pointerId) return nullptr;
    if (it != pointers_.end()) return &*it;
    if (!pointers_.empty()) {
      // The idle slot is reused under the new id and keeps its hovered target, so UpdateHover can
      // still send that target its Exit.
      pointers_.resize(1);
      pointers_[0].state.id = e.pointerId;
      return &pointers_[0];
    }
  } else if (it != pointers_.end()) {
    return &*it;
  }
  if (e.phase == PointerPhase::Up) return nullptr;  // the release of a press we never saw
  Pointer p;
  p.state.id = e.pointerId;
  p.state.screen = e.screen;
  pointers_.push_back(p);
  return &pointers_.back();
}

void InputSystem::Process(const PointerEvent& e) {
  Pointer* slot = SlotFor(e);
  if (!slot) return;
  // Handlers never add or remove pointers, so the index stays valid while notices go out.
  const size_t i = static_cast<size_t>(slot - pointers_.data());
  frameEvents_.push_back(e);
  lastScreen_ = e.screen;
  pointers_[i].state.screen = e.screen;
  // Tested before any notice goes out, so the handlers run below cannot change what this event
  // hit.
  const TargetRef hit = Hit(e.screen);
  const bool wasPressed = pointers_[i].state.pressed;

  // A second Down for a pointer already pressed falls through and acts as a plain move.
  if (e.phase == PointerPhase::Down && !wasPressed) {
    pointers_[i].state.pressed = true;
    pointers_[i].state.downScreen = e.screen;
    UpdateHover(i, hit);
    pointers_[i].pressedOn = hit;
    Send(hit, Notice::Down);
    return;
  }
  UpdateHover(i, hit);
  if (e.phase != PointerPhase::Up || !wasPressed) return;

  pointers_[i].state.pressed = false;
  // Copied and cleared before the notices, so the press is already over when the handlers run.
  const TargetRef pressedOn = pointers_[i].pressedOn;
  pointers_[i].pressedOn = {};
  // Both notices are decided at the release: the up handler may disable the area (a tile that moves off).
  const PointerTarget* pt = pressedOn.get();
  const bool toPressed = pt && pt->pointerEnabled() && pressedOn.object.get();
  // A press on A released over B gives A an Up but no UpAsButton. Objects are compared, not
  // targets, so releasing over another target of the same object still counts.
  const bool asButton = toPressed && pressedOn.liveObject() == hit.liveObject();
  // The enabled check is skipped because toPressed already made it, and the Up handler may disable
  // the target before UpAsButton is sent.
  if (toPressed) Send(pressedOn, Notice::Up, false);
  if (asButton) Send(pressedOn, Notice::UpAsButton, false);
  // A lifted finger is over nothing any more.
  const TargetRef hovered = pointers_[i].hovered;
  pointers_.erase(pointers_.begin() + static_cast<std::ptrdiff_t>(i));
  Send(hovered, Notice::Exit);
}

void InputSystem::UpdateHover(size_t i, const TargetRef& hit) {
  GameObject* now = hit.liveObject();
  // Two targets on one object count as the same hover: the reference is refreshed but no notice is
  // sent. Moving from nothing to nothing also ends here.
  if (now == pointers_[i].hovered.liveObject()) {
    pointers_[i].hovered = hit;
    return;
  }
  const TargetRef old = pointers_[i].hovered;
  // The new hover is stored before the notices, and the old object hears Exit before the new one
  // hears Enter.
  pointers_[i].hovered = hit;
  Send(old, Notice::Exit);
  Send(hit, Notice::Enter);
}

// Delivers one notice to each active and enabled component of the target's object. If the target
// or the object is gone, nothing is sent.
void InputSystem::Send(const TargetRef& ref, Notice n, bool checkEnabled) {
  const PointerTarget* t = ref.get();
  GameObject* obj = ref.object.get();
  if (!t || !obj || (checkEnabled && !t->pointerEnabled())) return;
  // By index: a handler may add components to its object.
  for (size_t i = 0; i < obj->components().size(); ++i) {
    Component* c = obj->components()[i].get();
    if (!c->isActiveAndEnabled()) continue;
    switch (n) {
      case Notice::Enter: c->OnPointerEnter(); break;
      case Notice::Exit: c->OnPointerExit(); break;
      case Notice::Down: c->OnPointerDown(); break;
      case Notice::Up: c->OnPointerUp(); break;
      case Notice::UpAsButton: c->OnPointerUpAsButton(); break;
    }
  }
}

// Touches

int InputSystem::touchCount() const {
  return static_cast<int>(std::count_if(pointers_.begin(), pointers_.end(),
                                        [](const Pointer& p) { return p.state.pressed; }));
}

bool InputSystem::HadPhase(PointerPhase phase) const {
  return std::any_of(frameEvents_.begin(), frameEvents_.end(), [&](const PointerEvent& e) { return e.phase == phase; });
}

// The first pressed pointer in slot order, else the first hovering one, else null. The result
// points into pointers_, so it should not be kept across a Step.
const PointerState* InputSystem::primaryPointer() const {
  for (const Pointer& p : pointers_)
    if (p.state.pressed) return &p.state;
  return pointers_.empty() ? nullptr : &pointers_.front().state;
}

// Hit test

void InputSystem::AddTarget(PointerTarget& target) {
  // Adding a target twice changes nothing, so the list holds no duplicates.
  if (target.registry_ == this) return;
  // A target belongs to one system at a time; adding it here takes it out of the other.
  if (target.registry_) target.registry_->RemoveTarget(target);
  targets_.push_back(&target);
  target.registry_ = this;
  target.BumpPointerSerial();
}

void InputSystem::RemoveTarget(PointerTarget& target) {
  if (target.registry_ != this) return;
  targets_.erase(std::remove(targets_.begin(), targets_.end(), &target), targets_.end());
  target.registry_ = nullptr;
}

PointerTarget* InputSystem::HitTest(Vec2 screenPx) {
  PointerTarget* best = nullptr;
  auto consider = [&](PointerTarget* t) {
    // The current best stays unless RanksAbove puts the newcomer over it.
    if (!best || RanksAbove(*t, *best)) best = t;
  };
  for (PointerTarget* t : targets_)
    if (t->pointerEnabled() && t->HitTest(screenPx)) consider(t);
  // Without an engine there is no physics world, and only registered targets can be hit.
  if (Engine* engine = Engine::Current()) {
    engine->physics().OverlapPoint(ScreenToWorld(screenPx), worldHits_);
    for (Collider2D* c : worldHits_)
      if (c->pointerEnabled()) consider(c);
  }
  return best;
}

GameObject* InputSystem::HitObject(Vec2 screenPx) {
  PointerTarget* t = HitTest(screenPx);
  return t ? t->pointerObject() : nullptr;
}

InputSystem::TargetRef InputSystem::Hit(Vec2 screenPx) {
  TargetRef ref;
  if (PointerTarget* t = HitTest(screenPx)) {
    ref.target = t;
    ref.life = t->pointerLife();
    ref.object = t->pointerObject();
  }
  return ref;
}

void InputSystem::SetWorldSortKeyProvider(SortKeyProvider provider) { sortKeyProvider_ = std::move(provider); }

SortKey InputSystem::WorldSortKey(const GameObject& obj) const {
  if (sortKeyProvider_) return sortKeyProvider_(obj);
  // What the object shows: its own sprites, else those below it (a tile draws on its content child).
  std::vector<SpriteRenderer*> sprites = obj.GetComponents<SpriteRenderer>();
  // Children count only when the object has no sprite of its own; if its own sprites are all
  // disabled, the depth fallback below applies instead.
  if (sprites.empty()) sprites = obj.GetComponentsInChildren<SpriteRenderer>();
  std::optional<SortKey> top;
  for (const SpriteRenderer* s : sprites) {
    if (!s->isActiveAndEnabled()) continue;
    const SortKey k = s->sortKey();
    // Keeps the key that draws last, since what is drawn last is seen on top.
    if (!top || DrawsBefore(*top, k)) top = k;
  }
  if (top) return *top;
  // With no enabled sprite to go by, the object's depth alone sets its rank.
  SortKey key;
  key.depth = obj.worldDepth();
  return key;
}

// Screen and world

void InputSystem::SetCameraProvider(CameraProvider provider) { cameraProvider_ = std::move(provider); }

// A provider wins over the engine's camera, and the system's own camera serves only when there is
// neither.
Camera& InputSystem::camera() const {
  if (cameraProvider_) return cameraProvider_();
  if (Engine* e = Engine::Current()) return e->renderer().camera();
  return *ownCamera_;
}

namespace {
void ScreenSize(int& w, int& h) {
  const Engine* e = Engine::Current();
  // Without an engine, a 540 by 960 screen is assumed so that conversions still work.
  w = e ? e->screenWidth() : 540;
  h = e ? e->screenHeight() : 960;
}
}  // namespace

Vec2 InputSystem::ScreenToWorld(Vec2 screenPx) const {
  int w = 0, h = 0;
  // The size is read on each call, so a conversion uses the engine's current screen.
  ScreenSize(w, h);
  return camera().ScreenToWorld(screenPx, w, h);
}

Vec2 InputSystem::WorldToScreen(Vec2 world) const {
  int w = 0, h = 0;
  ScreenSize(w, h);
  return camera().WorldToScreen(world, w, h);
}

}  // namespace qv
