// Start-up of the home and meta-game layer: popup templates, the home scene, the board's meta
// slots and the dump sections.
#pragma once

#include <nlohmann/json.hpp>

namespace qv {

class MetaBoot {
 public:
  static void Boot();
  // The "popups" section: the frame's popup layer and what the meta screens changed.
  static nlohmann::ordered_json DumpPopups();
};

}  // namespace qv
