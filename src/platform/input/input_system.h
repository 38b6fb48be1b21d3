// Pointer input: queued touches are hit-tested topmost first and delivered to touch areas.
#pragma once

#include <vector>

#include "platform/core/math.h"

namespace qv {

enum class PointerPhase { Down, Move, Up };

struct PointerEvent {
  PointerPhase phase = PointerPhase::Down;
  Vec2 screen;  // pixels, origin top left
  int pointerId = 0;
};

class InputSystem {
 public:
  // Backends and the automation driver queue raw pointer events; they are delivered in Step.
  void Inject(const PointerEvent& e) { queue_.push_back(e); }
  void Step();

 private:
  std::vector<PointerEvent> queue_;
};

}  // namespace qv
