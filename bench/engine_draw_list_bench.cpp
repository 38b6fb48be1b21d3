// Building the sorted draw list of a full board: 600 sprites on several layers and orders.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/renderer2d.h"
#include "platform/render/sort_key.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/texture.h"

namespace {

using namespace qv;

// The scene is built once before timing starts and is not changed inside the loop, so each
// iteration rebuilds the list from the same sprites. Engine::Step is not called, which keeps
// updates and physics out of the figure.
void BM_BuildDrawList(benchmark::State& state) {
  log::SetConsoleLevel(log::Level::Error);
  SortingLayers::Set({"Default", "Floor1", "Floor2", "Floor3", "Move", "UI"});
  Engine engine;
  auto tex = Texture::Solid(8, 8, 0xffffffff);
  // 300 tiles, each a background and an icon child: 600 sprites in tree order unlike draw order.
  GameObject* board = GameObject::Create("Board");
  for (int i = 0; i < 300; ++i) {
    GameObject* tile = GameObject::Create("tile", board);
    // Fifteen columns by twenty rows, 1.2 apart. Tile 16 is in column 1 of row 1, so it sits at x
    // -7.8, y -10.8, z 784.
    tile->SetLocalPosition({static_cast<float>(i % 15) * 1.2f - 9, static_cast<float>(i / 15) * 1.2f - 12,
                            static_cast<float>(800 - i)});
    auto* bg = tile->AddComponent<SpriteRenderer>(Sprite::Whole(tex, 8));
    bg->sortingLayerName = "Floor" + std::to_string(1 + (i * 7) % 3);
    // 37 and 400 share no factor, so the 300 backgrounds get distinct orders that jump about: tile
    // 10 gets 370 and tile 11 gets 7.
    bg->sortingOrder = (i * 37) % 400;
    GameObject* icon = GameObject::Create("icon", tile);
    auto* fg = icon->AddComponent<SpriteRenderer>(Sprite::Whole(tex, 10));
    fg->sortingLayerName = bg->sortingLayerName;
    // The icon stays directly above its own background in the same layer. A match with another
    // tile's background needs tile numbers 173 or 227 apart, and those fall on different layers,
    // so no two sprites of one layer share an order.
    fg->sortingOrder = bg->sortingOrder + 1;
  }
  Renderer2D& r = engine.renderer();
  for (auto _ : state) {
    const DrawList& list = r.BuildDrawList();
    benchmark::DoNotOptimize(list.size());
  }
  state.SetItemsProcessed(state.iterations() * 600);
  // The layer table is set through a static call and outlives the engine, so the floor layers are
  // taken out again for whatever runs next in the process.
  SortingLayers::Set({"Default"});
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMicrosecond);

}  // namespace
