// Speed of text: layout with font fallback, rendering with a warm and a cold run cache, and lookups.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/l10n/localization.h"
#include "platform/text/font_library.h"
#include "platform/text/text_layout.h"
#include "platform/text/text_rasterizer.h"

namespace {

// Several scripts, an emoji and a colour tag in one line, so that a single layout has to switch
// fonts and read mark-up.
const std::string kMixed = "Level <color=#ffff00ff>12</color> ไทย 日本語 한국어 Русский 😀";

qv::TextSettings Settings() {
  qv::TextSettings s;
  s.fontSize = 36;
  return s;
}

void BM_LayoutMixedScripts(benchmark::State& state) {
  const qv::TextSettings s = Settings();
  for (auto _ : state) benchmark::DoNotOptimize(qv::TextLayouter::Layout(kMixed, s, 600, 0));
}
BENCHMARK(BM_LayoutMixedScripts);

// Auto-size shrinks text to fit its box, so the box here is narrower than in the other layouts and
// has a height to fit. Settings() returns a copy, so turning autoSize on affects this benchmark
// alone.
void BM_LayoutAutoSize(benchmark::State& state) {
  qv::TextSettings s = Settings();
  s.autoSize = true;
  for (auto _ : state) benchmark::DoNotOptimize(qv::TextLayouter::Layout(kMixed, s, 300, 80));
}
BENCHMARK(BM_LayoutAutoSize);

// Layout stays outside the loop, so only rendering is timed. Nothing clears the caches between
// passes, so what the first pass draws can serve the later ones.
void BM_RenderWarmCache(benchmark::State& state) {
  const qv::TextLayout layout = qv::TextLayouter::Layout(kMixed, Settings(), 600, 0);
  for (auto _ : state) benchmark::DoNotOptimize(qv::TextRasterizer::Render(layout));
}
BENCHMARK(BM_RenderWarmCache);

void BM_RenderColdCache(benchmark::State& state) {
  const qv::TextLayout layout = qv::TextLayouter::Layout(kMixed, Settings(), 600, 0);
  for (auto _ : state) {
    // Clearing is inside the timed loop, so its own cost is part of the figure. The layout is
    // reused after each clear, so ClearCaches must leave a finished layout usable.
    qv::FontLibrary::Get().ClearCaches();
    benchmark::DoNotOptimize(qv::TextRasterizer::Render(layout));
  }
}
BENCHMARK(BM_RenderColdCache);

void BM_LocalizedText(benchmark::State& state) {
  qv::Localization& l10n = qv::Localization::Get();
  // Loading the tables is kept out of the timing; building the argument list on each pass is not.
  l10n.Initialize();
  for (auto _ : state) benchmark::DoNotOptimize(l10n.GetText("language_name", {"1", "2"}));
}
BENCHMARK(BM_LocalizedText);

}  // namespace
