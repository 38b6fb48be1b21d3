// Draw and hit-test order shared by sprites, UI canvases and touch areas.
#pragma once

#include <string>
#include <tuple>
#include <vector>

namespace qv {

// The game defines the ordered list of sorting layers once at start-up; earlier layers draw first.
class SortingLayers {
 public:
  static void Set(std::vector<std::string> names) { Names() = std::move(names); }
  static const std::vector<std::string>& All() { return Names(); }
  // Unknown names fall back to the first layer ("Default").
  static int IndexOf(const std::string& name) {
    const auto& n = Names();
    for (size_t i = 0; i < n.size(); ++i)
      if (n[i] == name) return static_cast<int>(i);
    return 0;
  }

 private:
  static std::vector<std::string>& Names() {
    static std::vector<std::string> names{"Default"};
    return names;
  }
};

// Things drawn later are on top; the hit test asks the topmost first.
struct SortKey {
  int layer = 0;       // index in SortingLayers
  int order = 0;       // sorting order within the layer
  float depth = 0;     // world z: larger z is farther, so it draws first
  unsigned long long sequence = 0;  // tree order as a tie-break

  // True when `a` draws before (below) `b`.
  friend bool DrawsBefore(const SortKey& a, const SortKey& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.sequence < b.sequence;
  }
};

}  // namespace qv
