// Layout grids: markers, the rectangle they use, and grids carried by object templates.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/assets/templates.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/tilemap.h"

namespace qv {
namespace {

// The bounds are worked out from the markers present, so they hold negative cells, grow and shrink
// with SetTile, and equal a default CellBounds when nothing is set.
TEST(TilemapTest, BoundsCoverTheMarkersAndAnEmptyGridHasNone) {
  Engine engine;
  auto* grid = GameObject::Create("Floor0")->AddComponent<Tilemap>();
  EXPECT_EQ(grid->cellBounds(), CellBounds{});
  for (auto [x, y] : {std::pair{-2, 1}, {3, -1}, {0, 4}}) grid->SetTile(x, y);
  // Markers span x -2..3 and y -1..4, so both sizes are 6; xMax and yMax name the last marked
  // cell, not one past it.
  EXPECT_EQ(grid->cellBounds(), (CellBounds{-2, -1, 6, 6}));
  EXPECT_EQ(grid->cellBounds().xMax(), 3);
  EXPECT_EQ(grid->cellBounds().yMax(), 4);
  EXPECT_TRUE(grid->HasTile(3, -1));
  EXPECT_FALSE(grid->HasTile(0, 0)) << "inside the bounds but without a marker";
  // This was the only marker at x 3 and at y -1, so both sides shrink: x -2..0 is 3 wide, y 1..4
  // is 4 high.
  grid->SetTile(3, -1, false);
  EXPECT_EQ(grid->cellBounds(), (CellBounds{-2, 1, 3, 4}));
  EXPECT_EQ(grid->tileCount(), 2u);
}

TEST(TilemapTest, TemplatesCarryGridsAndSkipBadCells) {
  Engine engine;
  // Must come before InstantiateJson, which needs the factory to turn the "Tilemap" type name into
  // a component.
  Tilemap::RegisterFactory();
  const nlohmann::json node = {
      {"name", "Level"},
      {"children",
       {{{"name", "Grid0"},
         {"components", {{{"type", "Tilemap"}, {"cells", {{0, 0}, {1, 0}, {"x", 2}, {2}, {1, 1}}}}}}}}}};
  GameObject* level = Templates::InstantiateJson(node, nullptr, "test level");
  ASSERT_NE(level, nullptr);
  auto* grid = level->Find("Grid0")->GetComponent<Tilemap>();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->tileCount(), 3u);
  EXPECT_EQ(grid->cellBounds(), (CellBounds{0, 0, 2, 2}));
  EXPECT_FALSE(grid->LoadJson(nlohmann::json::object(), "no cells"));
  ComponentFactory::Unregister("Tilemap");
}

}  // namespace
}  // namespace qv
