// Opening the shop page: its twelve cells built, laid out and drawn once (the work of the tap on
// the coin button).
#include <benchmark/benchmark.h>

#include <memory>

#include "board/board_templates.h"
#include "frame/frame_boot.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/localized_text.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/prefs/memory_pref_store.h"
#include "platform/render/renderer2d.h"
#include "platform/text/font_library.h"
#include "platform/ui/canvas.h"
#include "services/ads/ads_boot.h"
#include "services/shop/buy_page_popup.h"
#include "services/shop/shop_boot.h"
#include "state/game_helper.h"

namespace {

using namespace qv;

// The engine is a member, so it exists before the constructor body installs templates, ads and
// shop and loads the scene.
struct Game {
  Engine engine;

  Game() {
    log::SetConsoleLevel(log::Level::Error);
    FontLibrary::Get().SetFontDirectory(std::string(QV_BUILD_RESOURCES_DIR) + "/Fonts");
    GameHelper::UseStore(std::make_shared<MemoryPrefStore>());
    GameHelper::LoadRecordsAtLaunch();
    SetFrameSortingLayers();
    LocalizedText::InstallHook();
    RegisterFrameTemplates();
    BoardTemplates::EnsureSortingLayers();
    InstallAds();
    InstallShop();
    AppDefault::InAppData packs;
    // Empties the list first, so the page gets exactly the twelve packs added below, whatever the
    // default holds.
    packs.buy_page_packs = {};
    for (int i = 0; i < 12; ++i) {
      AppDefault::BuyPackData p;
      p._id = "com.quorvel.app.product_bench_" + std::to_string(i);
      p.name = i < 4 ? "Deluxe Bundle" : "Coins";
      p.type = i < 4 ? "multi" : "single";
      // Packs 0 to 3 are bundles with three of each booster, and 4 to 11 are coins only. Price and
      // coins rise with the index: pack 0 costs 0.99 for 100 coins, pack 11 costs 11.99 for 1200.
      p.price = 0.99f + i;
      p.coins = 100 * (i + 1);
      p.undo = p.hint = p.shuffle = i < 4 ? 3 : 0;
      packs.buy_page_packs.push_back(p);
    }
    // Set after LoadRecordsAtLaunch, so that loading can't replace these packs, and before any
    // page is opened.
    GameHelper::BuyPacks = packs;
    engine.scenes().Register("Bench", [] { Canvas::CreateRoot("SceneCanvas"); });
    engine.scenes().LoadSceneNow("Bench");
    // Lets the new scene run and draw twice, so its first-frame work is not charged to the first
    // opening.
    Frames(2);
  }
  void Frame() {
    engine.Step(1.0 / 60);
    engine.renderer().BuildDrawList();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
};

// The timed part is getting the page, showing it, ShowMore and one frame with its draw list.
// Everything between PauseTiming and ResumeTiming only brings the scene back to a closed page.
void BM_ShopPageOpen(benchmark::State& state) {
  Game g;
  for (auto _ : state) {
    BuyPagePopup* page = BuyPagePopup::Get();
    page->ShowPopup(nullptr);
    page->ShowMore();
    g.Frame();
    state.PauseTiming();
    // Read before the further frames, because each of them builds the draw list again; this is the
    // size for the frame that was timed.
    state.counters["drawItems"] = static_cast<double>(g.engine.renderer().drawList().size());
    // Twenty frames are a third of a second for the page to settle before it is closed, and the
    // eight after the close give it about 0.13 s to go away before the next opening.
    g.Frames(20);
    page->ClosePopup(nullptr);
    g.Frames(8);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShopPageOpen)->Unit(benchmark::kMicrosecond);


}  // namespace
