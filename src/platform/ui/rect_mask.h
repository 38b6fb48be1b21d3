// Clips everything below this object to its rectangle, for drawing and for touches (scroll viewports).
#pragma once

#include "platform/core/component.h"

namespace qv {

class RectMask : public Component {};

}  // namespace qv
