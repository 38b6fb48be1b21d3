#include "platform/render/draw_list.h"

#include <algorithm>

namespace qv {

void DrawList::Sort() {
  // Sequences are unique, so the order is total and a plain sort is stable enough.
  std::sort(items_.begin(), items_.end(),
            [](const DrawItem& a, const DrawItem& b) { return DrawsBefore(a.key, b.key); });
}

}  // namespace qv
