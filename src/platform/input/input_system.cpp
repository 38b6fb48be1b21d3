#include "platform/input/input_system.h"

namespace qv {
void InputSystem::Step() { queue_.clear(); }
}  // namespace qv
