/*
 * Keeps the marked cells of a grid as a set of coordinate pairs, fills it from template data, and
 * works out the rectangle that the marks cover.
 */
#include "platform/render/tilemap.h"

#include <algorithm>
#include <climits>

#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace qv {

void Tilemap::SetTile(int x, int y, bool marker) {
  if (marker) cells_.insert({x, y});
  else cells_.erase({x, y});
}

CellBounds Tilemap::cellBounds() const {
  if (cells_.empty()) return {};
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
  for (const auto& [x, y] : cells_) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  // Both ends count, hence the + 1: marks at (-1, 0) and (2, 3) give x -1, y 0, width 4, height 4.
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Cells add to the marks already present, and a repeated pair changes nothing; skipped entries do
// not turn the result false.
bool Tilemap::LoadJson(const nlohmann::json& data, std::string_view source) {
  if (!data.is_object() || !data.contains("cells") || !data["cells"].is_array()) {
    log::Errorf("Tilemap:LoadJson => '{}' has no cell list", source);
    return false;
  }
  for (const auto& cell : data["cells"]) {
    if (!cell.is_array() || cell.size() != 2 || !cell[0].is_number_integer() || !cell[1].is_number_integer()) {
      log::Warnf("Tilemap:LoadJson => '{}': skipped a cell that is not [x, y]", source);
      continue;
    }
    SetTile(cell[0].get<int>(), cell[1].get<int>());
  }
  return true;
}

void Tilemap::RegisterFactory() {
  ComponentFactory::Register("Tilemap", [](GameObject& obj, const nlohmann::json& data) {
    obj.AddComponent<Tilemap>()->LoadJson(data, obj.Path());
  });
}

}  // namespace qv
