// Base of every behaviour that lives on a GameObject: lifecycle hooks, routines, notices.
#pragma once

#include <memory>
#include <string>

#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace qv {

class GameObject;
class Collider2D;
class Routine;
using RoutineId = unsigned long long;

class Component {
 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // Owner and state
  GameObject* gameObject() const { return gameObject_; }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;
  bool destroyed() const { return !life_->alive; }
  const std::shared_ptr<LifeToken>& lifeToken() const { return life_; }

  // Routines run on this component: they end when it is destroyed or its object is deactivated.
  // The routine runs at once up to its first wait.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  // Lifecycle hooks, called by the engine in Unity's order.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update(float /*dt*/) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Trigger notices: an area of this object starts or stops overlapping another object's area.
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void OnTriggerExit2D(Collider2D& /*other*/) {}

  // Pointer notices for the touch areas of this object.
  virtual void OnPointerEnter() {}
  virtual void OnPointerExit() {}
  virtual void OnPointerDown() {}
  virtual void OnPointerUp() {}          // after a press on this object, released anywhere
  virtual void OnPointerUpAsButton() {}  // released over the object that was pressed

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* gameObject_ = nullptr;
  std::shared_ptr<LifeToken> life_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool startQueued_ = false;
  int updateSlot_ = -1;         // index in the engine's update list, -1 when not listed
};

}  // namespace qv
