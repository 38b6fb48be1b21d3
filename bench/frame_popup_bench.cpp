// Opening and closing a popup built from its template: the first time (built, laid out, its texts
// rendered) and from the cache (a kept popup shown again).
#include <benchmark/benchmark.h>

#include <memory>

#include "frame/frame_boot.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/alert_popup.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/ui_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/prefs/memory_pref_store.h"
#include "platform/render/renderer2d.h"
#include "platform/text/font_library.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "state/game_helper.h"

namespace {

using namespace qv;

// A popup kept hidden on close, like the level list or the settings.
struct KeptPopup : AppPopup {
  void Open() { ShowPopup([this] { RecordShowing(); }); }
  void ClosePopup(std::function<void()> c) override {
    AppPopup::ClosePopup([this, c] {
      ForgetShowing();
      if (c) c();
    });
  }
};

struct Game {
  Engine engine;
  AppPopupsManager* m = nullptr;

  Game() {
    log::SetConsoleLevel(log::Level::Error);
    FontLibrary::Get().SetFontDirectory(std::string(QV_BUILD_RESOURCES_DIR) + "/Fonts");
    GameHelper::UseStore(std::make_shared<MemoryPrefStore>());
    GameHelper::LoadRecordsAtLaunch();
    SetFrameSortingLayers();
    LocalizedText::InstallHook();
    RegisterFrameTemplates();
    Templates::Register("Popups/KeptPopup", [](GameObject* parent) {
      GameObject* root = UiSkin::Stretched("KeptPopup", parent)->gameObject();
      auto* p = root->AddComponent<KeptPopup>();
      Image* panel = UiSkin::Picture("goPopupView", root, "Images/UI/panel", {0, 0}, {900, 1100});
      p->goPopupView = panel->gameObject();
      UiSkin::Text("txtTitle", panel->gameObject(), "Settings", {0, 420}, {700, 100}, 64);
      for (int i = 0; i < 4; ++i)
        UiSkin::CaptionButton("btnRow" + std::to_string(i), panel->gameObject(), "Images/UI/btn_primary",
                              {0, 200.f - i * 180.f}, {600, 150}, "Option " + std::to_string(i + 1));
      return root;
    });
    engine.scenes().Register("Bench", [] { Canvas::CreateRoot("SceneCanvas"); });
    engine.scenes().LoadSceneNow("Bench");
    m = &AppPopupsManager::Ensure();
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

// Built from the template, shown and drawn once (the work of the tap that opens it).
void BM_PopupFirstOpen(benchmark::State& state) {
  Game g;
  for (auto _ : state) {
    AlertPopup* alert = AlertPopup::Get();
    alert->ShowWithOkButton("No Internet", "Please check your internet connection and try again.", nullptr);
    g.Frame();
    state.PauseTiming();
    state.counters["drawItems"] = static_cast<double>(g.engine.renderer().drawList().size());
    g.Frames(20);
    alert->ClosePopup(nullptr);
    g.Frames(8);  // closed and destroyed: the next one is built again
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PopupFirstOpen)->Unit(benchmark::kMicrosecond);

// The cached popup shown again and drawn once.
void BM_PopupCachedOpen(benchmark::State& state) {
  Game g;
  KeptPopup* p = g.m->GetPopup<KeptPopup>("KeptPopup");
  p->Open();
  g.Frames(20);
  p->ClosePopup(nullptr);
  g.Frames(8);
  for (auto _ : state) {
    KeptPopup* again = g.m->GetPopup<KeptPopup>("KeptPopup");
    again->Open();
    g.Frame();
    state.PauseTiming();
    state.counters["drawItems"] = static_cast<double>(g.engine.renderer().drawList().size());
    g.Frames(20);
    again->ClosePopup(nullptr);
    g.Frames(8);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PopupCachedOpen)->Unit(benchmark::kMicrosecond);

// Whole cycles on the game clock: open, 0.3 s in, close, 0.1 s out (26 frames), per frame cost.
void BM_PopupCycleFirst(benchmark::State& state) {
  Game g;
  for (auto _ : state) {
    AlertPopup* alert = AlertPopup::Get();
    alert->ShowWithOkButton("No Internet", "Please check your internet connection and try again.", nullptr);
    g.Frames(19);
    alert->ClosePopup(nullptr);
    g.Frames(7);
  }
  state.counters["frames"] = benchmark::Counter(26, benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_PopupCycleFirst)->Unit(benchmark::kMillisecond);

void BM_PopupCycleCached(benchmark::State& state) {
  Game g;
  KeptPopup* p = g.m->GetPopup<KeptPopup>("KeptPopup");
  for (auto _ : state) {
    p->Open();
    g.Frames(19);
    p->ClosePopup(nullptr);
    g.Frames(7);
  }
  state.counters["frames"] = benchmark::Counter(26, benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_PopupCycleCached)->Unit(benchmark::kMillisecond);

}  // namespace
