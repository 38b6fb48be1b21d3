// Sizes a child of a layout group asks for, or keeps it out of the group.
#pragma once

#include "platform/core/component.h"

namespace qv {

class LayoutElement : public Component {
 public:
  bool ignoreLayout = false;
  float preferredWidth = -1;   // below 0: the child's own size
  float preferredHeight = -1;
};

}  // namespace qv
