// Font fallback per character across scripts, colour emoji, the run cache, and missing fonts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/log.h"
#include "platform/text/font_library.h"
#include "platform/text/text_layout.h"
#include "platform/text/text_rasterizer.h"
#include "platform/text/utf8.h"

namespace qv {
namespace {

const std::string kFonts = std::string(QV_BUILD_RESOURCES_DIR) + "/Fonts";

class FontLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lib.SetFontDirectory(kFonts);
    log::ClearRecent();
  }
  void TearDown() override { lib.SetFontDirectory(kFonts); }
  FontLibrary& lib = FontLibrary::Get();
};

TEST_F(FontLibraryTest, EachCharacterGetsTheFirstFontThatHasIt) {
  struct Case {
    char32_t cp;
    FontSlot slot;
  };
  const Case cases[] = {
      {U'A', FontSlot::Sans},    {U'ç', FontSlot::Sans},   {U'Ж', FontSlot::Sans},  {U'ệ', FontSlot::Sans},
      {U'ก', FontSlot::Thai},    {U'あ', FontSlot::Cjk},   {U'한', FontSlot::Cjk},  {U'中', FontSlot::Cjk},
      {U'！', FontSlot::Cjk},    {U'😀', FontSlot::Emoji},
  };
  for (const Case& c : cases) {
    const FontSlot got = lib.SlotFor(c.cp);
    EXPECT_EQ(got, c.slot) << "U+" << std::hex << static_cast<unsigned>(c.cp);
    EXPECT_TRUE(lib.Provides(got, c.cp));
  }
  EXPECT_EQ(lib.SlotFor(0x10FFFD), FontSlot::None);  // a private-use point nobody draws
}

TEST_F(FontLibraryTest, MixedLineIsSetInRunsPerFont) {
  TextSettings s;
  s.fontSize = 32;
  const TextLayout layout = TextLayouter::Layout("Hi ไทย 日本 😀", s, 0, 0);
  ASSERT_EQ(layout.lines.size(), 1u);
  std::vector<FontSlot> slots;
  for (const PlacedRun& run : layout.lines[0].runs) {
    slots.push_back(run.face.slot);
    for (size_t i = 0; i < run.text.size();) {
      const char32_t cp = utf8::Next(run.text, i);
      EXPECT_TRUE(utf8::IsJoiner(cp) || lib.Provides(run.face.slot, cp)) << run.text;
    }
  }
  // Spaces ride along with the run before them when its font has them.
  EXPECT_EQ(slots, (std::vector<FontSlot>{FontSlot::Sans, FontSlot::Thai, FontSlot::Cjk, FontSlot::Emoji}));
  EXPECT_GT(layout.width, 100);
}

TEST_F(FontLibraryTest, ColourEmojiKeepsItsColours) {
  ASSERT_TRUE(lib.SlotAvailable(FontSlot::Emoji));
  const TextImage* img = lib.RenderRun({FontSlot::Emoji}, 48, "Zyyy", "😀");
  ASSERT_NE(img, nullptr);
  bool coloured = false;
  for (size_t i = 0; i + 3 < img->rgba.size(); i += 4)
    if (img->rgba[i + 3] > 200 && (img->rgba[i] != img->rgba[i + 1] || img->rgba[i + 1] != img->rgba[i + 2]))
      coloured = true;
  EXPECT_TRUE(coloured);
  EXPECT_NEAR(img->height, lib.Metrics({FontSlot::Sans}, 48).height(), 8);  // scaled to the text size
}

TEST_F(FontLibraryTest, RenderedRunsAreCached) {
  lib.ClearCaches();
  const TextImage* first = lib.RenderRun({FontSlot::Sans}, 30, "Latn", "Coins");
  ASSERT_NE(first, nullptr);
  const size_t bytes = lib.runCacheBytes();
  EXPECT_GT(bytes, 0u);
  EXPECT_EQ(lib.RenderRun({FontSlot::Sans}, 30, "Latn", "Coins"), first);  // a hit: same bitmap, no growth
  EXPECT_EQ(lib.runCacheBytes(), bytes);
  EXPECT_NE(lib.RenderRun({FontSlot::Sans}, 31, "Latn", "Coins"), first);  // another size is another entry
  EXPECT_GT(lib.runCacheBytes(), bytes);

  // Over the limit the least recently used runs go, never the newest.
  lib.SetRunCacheLimit(1);
  EXPECT_NE(lib.RenderRun({FontSlot::Sans}, 30, "Latn", "Level"), nullptr);
  EXPECT_EQ(lib.runCacheBytes(), lib.RenderRun({FontSlot::Sans}, 30, "Latn", "Level")->bytes());
  lib.SetRunCacheLimit(16u << 20);
}

TEST_F(FontLibraryTest, MissingFontsFallBackToAnyLoadedFont) {
  // Only the Latin face is there: Thai falls back to it (boxes, but text), with a log line.
  const auto dir = std::filesystem::temp_directory_path() / "qv_fonts_latin_only";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(kFonts + "/NotoSans-Regular.ttf", dir / "NotoSans-Regular.ttf",
                             std::filesystem::copy_options::overwrite_existing);
  lib.SetFontDirectory(dir.string());
  TextSettings s;
  s.fontSize = 32;
  s.bold = true;  // the bold file is missing too: the regular weight stands in
  const TextLayout layout = TextLayouter::Layout("AB ภาษา", s, 0, 0);
  ASSERT_EQ(layout.lines.size(), 1u);
  for (const PlacedRun& run : layout.lines[0].runs) EXPECT_EQ(run.face.slot, FontSlot::Sans);
  EXPECT_FALSE(TextRasterizer::Render(layout).empty());
  EXPECT_TRUE(log::RecentContains("missing font"));
  EXPECT_TRUE(log::RecentContains("stands in for the missing weight"));

  // No font at all: nothing is drawn and nothing breaks.
  lib.SetFontDirectory((dir / "none").string());
  const TextLayout nothing = TextLayouter::Layout("AB", s, 0, 0);
  EXPECT_TRUE(TextRasterizer::Render(nothing).empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qv
