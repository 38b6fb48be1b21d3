#include "platform/tween/tween_manager.h"

namespace qv {
void TweenManager::Step(float, float) {}
}  // namespace qv
