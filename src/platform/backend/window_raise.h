// Brings the game's window to the front (restored when minimised); filled by the window backend.
#pragma once

#include <functional>

namespace qv {

inline std::function<void()>& RaiseWindowSlot() {
  static std::function<void()> slot;
  return slot;
}

}  // namespace qv
