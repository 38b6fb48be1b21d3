#include "platform/physics/physics2d.h"

namespace qv {
void Physics2D::Step() {}
}  // namespace qv
