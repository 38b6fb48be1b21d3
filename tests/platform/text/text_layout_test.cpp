// Wrapping inside a box (at spaces, between CJK characters, never before closing punctuation),
// alignment and auto-size.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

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

TEST(TextLayoutTest, ThaiBreaksBetweenWordsNotInsideThem) {
  // "Please check your internet connection" runs its words together; at every width each line
  // begins where a word begins, never inside "อินเทอร์เน็ต" (internet) or a syllable.
  const std::vector<std::string> words{"โปรด", "ตรวจ", "สอบ", "การ", "เชื่อม", "ต่อ", "อินเทอร์เน็ต"};
  std::string text;
  std::set<size_t> wordStarts;
  for (const std::string& w : words) {
    wordStarts.insert(text.size());
    text += w;
  }
  for (float box = 140; box <= 460; box += 20) {
    const TextLayout l = TextLayouter::Layout(text, Size(30), box, 0);
    size_t at = 0;
    for (const TextLine& line : l.lines) {
      const std::string t = LineText(line);
      EXPECT_LE(line.width, box) << t;
      EXPECT_TRUE(wordStarts.count(at)) << "box " << box << ": line '" << t << "' begins inside a word";
      EXPECT_EQ(text.compare(at, t.size(), t), 0) << t;
      at += t.size();
    }
    EXPECT_EQ(at, text.size()) << "box " << box;
  }
  EXPECT_GT(TextLayouter::Layout(text, Size(30), 200, 0).lines.size(), 1u);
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
  // Quotes stay with the word they enclose: no line begins with a closing quote or ends with an
  // opening one, at any width.
  const std::string quoted = "卡住了？“提示”帮你凑齐三个，“洗牌”帮你重新打乱方块！";
  for (float box = 120; box <= 420; box += 13) {
    for (const TextLine& line : TextLayouter::Layout(quoted, Size(30), box, 0).lines) {
      const std::string t = LineText(line);
      EXPECT_NE(t.rfind("”", 0), 0u) << box << ": " << t;
      EXPECT_FALSE(t.size() >= 3 && t.compare(t.size() - 3, 3, "“") == 0) << box << ": " << t;
    }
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
