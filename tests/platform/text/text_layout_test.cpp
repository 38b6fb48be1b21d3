// Wrapping inside a box (at spaces, between CJK characters, never before closing punctuation),
// alignment and auto-size.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/text_layout.h"
#include "platform/text/utf8.h"

namespace qv {
namespace {

std::string LineText(const TextLine& line) {
  std::string s;
  for (const PlacedRun& r : line.runs) s += r.text;
  return s;
}

TextSettings Size(float px) {
  TextSettings s;
  s.fontSize = px;
  return s;
}

TEST(TextLayoutTest, WrapsAtSpacesWithinTheBox) {
  const TextLayout l = TextLayouter::Layout("Match three tiles to clear the board", Size(30), 220, 0);
  ASSERT_GT(l.lines.size(), 1u);
  for (const TextLine& line : l.lines) {
    EXPECT_LE(line.width, 220);
    const std::string t = LineText(line);
    EXPECT_NE(t.front(), ' ');
    EXPECT_NE(t.back(), ' ');
  }
  EXPECT_TRUE(l.fits);
  // An explicit newline always breaks; an unbounded box never wraps.
  EXPECT_EQ(TextLayouter::Layout("a\nb", Size(30), 0, 0).lines.size(), 2u);
  EXPECT_EQ(TextLayouter::Layout("Match three tiles to clear the board", Size(30), 0, 0).lines.size(), 1u);
}

TEST(TextLayoutTest, NoBreakSpaceKeepsThePunctuationWithItsWord) {
  // The box holds "Niveau 12 terminé" and no more: the sign after a no-break space moves down
  // with the word before it instead of starting a line of its own.
  const float box = TextLayouter::Layout("Niveau 12 terminé", Size(30), 0, 0).lines[0].width;
  for (const char* space : {"\u00a0", "\u202f"}) {
    const TextLayout l = TextLayouter::Layout(std::string("Niveau 12 terminé") + space + "!", Size(30), box, 0);
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(LineText(l.lines[0]), "Niveau 12");
    EXPECT_EQ(LineText(l.lines[1]), std::string("terminé") + space + "!");
  }
}

TEST(TextLayoutTest, CjkBreaksBetweenCharactersButNotBeforeClosingMarks) {
  const TextLayout l = TextLayouter::Layout("同じタイルを3つそろえて盤面をクリアしよう！", Size(30), 200, 0);
  ASSERT_GT(l.lines.size(), 1u);
  for (const TextLine& line : l.lines) {
    EXPECT_LE(line.width, 200);
    const std::string t = LineText(line);
    size_t i = 0;
    EXPECT_FALSE(utf8::IsNoBreakBefore(utf8::Next(t, i))) << t;
  }
}

TEST(TextLayoutTest, AlignmentAndAutoSize) {
  TextSettings s = Size(30);
  s.alignment = TextAnchor::UpperRight;
  const TextLayout right = TextLayouter::Layout("wide line here\nnarrow", s, 0, 0);
  ASSERT_EQ(right.lines.size(), 2u);
  EXPECT_EQ(right.lines[1].x + right.lines[1].width, right.width);

  s.autoSize = true;
  s.minSize = 10;
  s.maxSize = 80;
  const TextLayout fit = TextLayouter::Layout("Coins 1,234,567", s, 200, 60);
  EXPECT_TRUE(fit.fits);
  EXPECT_LT(fit.fontSize, 80);
  EXPECT_GE(fit.fontSize, 10);
  EXPECT_FALSE(TextLayouter::LayoutAtSize("Coins 1,234,567", s, fit.fontSize + 1, 200, 60).fits);
}

}  // namespace
}  // namespace qv
