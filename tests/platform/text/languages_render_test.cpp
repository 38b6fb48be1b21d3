// Renders every offered language's name and sample sentence into one picture and checks that each
// character was drawn by a font that has it (no missing-glyph boxes). With QV_DOCS_DIR set, the
// picture is also written there as languages.png.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/assets/asset_paths.h"
#include "platform/l10n/localization.h"
#include "platform/text/font_library.h"
#include "platform/text/text_layout.h"
#include "platform/text/text_rasterizer.h"
#include "platform/text/utf8.h"

namespace qv {
namespace {

// Returns false if the surface can't be created or the PNG can't be written; the surface is freed
// in both save outcomes.
bool SavePng(const TextImage& img, const std::string& path) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, img.width, img.height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  // Copied row by row because the surface's pitch may be larger than width * 4, while the image's
  // rows are tightly packed.
  for (int y = 0; y < img.height; ++y)
    std::copy_n(img.rgba.data() + static_cast<size_t>(y) * img.width * 4, static_cast<size_t>(img.width) * 4,
                static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch);
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

// Each locale is selected in turn, its line laid out, checked and rasterized; the images are kept
// so the page can be sized from their summed heights before they are blitted onto it.
TEST(LanguagesRenderTest, EveryLanguageRendersWithoutMissingGlyphs) {
  FontLibrary& lib = FontLibrary::Get();
  Assets::SetRoot("");
  Localization& l10n = Localization::Get();
  l10n.Reset();
  l10n.Initialize();
  const auto locales = l10n.AvailableLocales();
  // An exact count, so adding or dropping a language means changing this number.
  ASSERT_EQ(locales.size(), 15u);

  constexpr int kPad = 24, kGap = 14, kWidth = 1100;
  const Color ink{0.16f, 0.12f, 0.30f, 1};
  std::vector<TextImage> lines;
  int height = kPad;
  for (size_t i = 0; i < locales.size(); ++i) {
    ASSERT_TRUE(l10n.SelectLocale(static_cast<int>(i)));
    const std::string sample = l10n.GetText("language_sample");
    // Getting the key itself back counts as a missing translation.
    ASSERT_NE(sample, "language_sample") << locales[i].code;
    const std::string markup = "<color=#8c33bfff>" + locales[i].name + "</color>  " + sample;
    TextSettings s;
    s.fontSize = 30;
    s.color = ink;
    s.locale = locales[i].code;
    // The wrap width is 1100 - 48 = 1052. The text must stay on one line, since the glyph check
    // below reads only lines[0].
    const TextLayout layout = TextLayouter::Layout(markup, s, kWidth - 2 * kPad, 0);
    ASSERT_EQ(layout.lines.size(), 1u) << locales[i].code;
    // Every character sits in a run whose font has its glyph.
    for (const PlacedRun& run : layout.lines[0].runs)
      for (size_t k = 0; k < run.text.size();) {
        // Next moves k past the character it decodes, which is why the loop has no step of its
        // own.
        const char32_t cp = utf8::Next(run.text, k);
        EXPECT_TRUE(utf8::IsJoiner(cp) || lib.Provides(run.face.slot, cp))
            << locales[i].code << ": U+" << std::hex << static_cast<unsigned>(cp) << " in '" << run.text << "'";
      }
    TextImage img = TextRasterizer::Render(layout);
    ASSERT_FALSE(img.empty()) << locales[i].code;
    EXPECT_GT(img.width, 200) << locales[i].code;
    // Read the height before the move below hands the image over.
    height += img.height + kGap;
    lines.push_back(std::move(img));
  }
  // Localization is a shared singleton, so the last selected locale must not carry over into other
  // tests.
  l10n.Reset();

  TextImage page;
  page.width = kWidth;
  // Swaps the gap after the last line for the bottom padding: three 40 px lines give 24 + 3 * 54 =
  // 186, then 186 + 24 - 14 = 196.
  page.height = height + kPad - kGap;
  page.rgba.assign(static_cast<size_t>(page.width) * page.height * 4, 0);
  for (size_t p = 0; p < page.rgba.size(); p += 4) {
    page.rgba[p] = 250, page.rgba[p + 1] = 248, page.rgba[p + 2] = 244, page.rgba[p + 3] = 255;
  }
  int y = kPad;
  for (const TextImage& img : lines) {
    TextRasterizer::Blit(page, img, kPad, y, Color::White(), true);
    y += img.height + kGap;
  }
  const auto out = std::filesystem::temp_directory_path() / "qv_languages.png";
  ASSERT_TRUE(SavePng(page, out.string()));
  if (const char* docs = std::getenv("QV_DOCS_DIR")) {
    EXPECT_TRUE(SavePng(page, (std::filesystem::path(docs) / "languages.png").string()));
  }
}

}  // namespace
}  // namespace qv
