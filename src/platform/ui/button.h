// A pressable UI element: click listeners, interactable state, a dimmed look and a press scale.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace qv {

class Graphic;

class Button : public Component {
 public:
  using Listener = std::function<void()>;

  // Clicks: a press and a release over this button, while it is interactable.
  int AddListener(Listener fn);
  void RemoveListener(int id);
  void RemoveAllListeners() { listeners_.clear(); }
  // Calls the listeners as a click would (automation, keyboard back).
  void Click();

  // State: a button that is not interactable takes no clicks and shows dimmed.
  bool interactable() const { return interactable_; }
  void SetInteractable(bool on);
  bool pressed() const { return pressed_; }

  // Look
  // The graphic tinted by the state; by default the first graphic on this object.
  void SetTargetGraphic(Graphic* g);
  Graphic* targetGraphic() const;
  Color normalTint = Color::White();
  Color pressedTint{0.85f, 0.85f, 0.85f, 1};
  Color disabledTint{0.6f, 0.6f, 0.6f, 0.5f};
  // While pressed the object's scale is multiplied by this; back on release.
  bool pressEffect = true;
  Vec2 pressScale{0.95f, 0.95f};

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnPointerDown() override;
  void OnPointerUp() override;
  void OnPointerUpAsButton() override;

 private:
  void ApplyTint();
  void Release();
  // A press that became a drag of a scroll list above is not a click.
  bool DraggedAway() const;

  bool interactable_ = true;
  bool pressed_ = false;
  std::optional<Vec2> scaleBeforePress_;
  WeakRef<Graphic> target_;
  bool targetSet_ = false;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextListener_ = 1;
};

}  // namespace qv
