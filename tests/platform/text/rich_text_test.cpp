// Colour tags: plain, nested, and malformed mark-up that stays in the text as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/rich_text.h"

namespace qv {
namespace {

const Color kBase = Color::White();
const Color kYellow{1, 1, 0, 1};
const Color kRed{1, 0, 0, 1};

TEST(RichTextTest, ColourTagsSplitTheText) {
  struct Case {
    const char* markup;
    std::vector<TextSpan> spans;
  };
  const Case cases[] = {
      {"plain", {{"plain", kBase, false}}},
      {"Get <color=#ffff00ff>500</color> coins",
       {{"Get ", kBase, false}, {"500", kYellow, true}, {" coins", kBase, false}}},
      {"<color=#ff0000>a<color=yellow>b</color>c</color>d",
       {{"a", kRed, true}, {"b", kYellow, true}, {"c", kRed, true}, {"d", kBase, false}}},
      {"<COLOR=\"#FF0000\">x</Color>", {{"x", kRed, true}}},
      {"<color=#ff0000>open to the end", {{"open to the end", kRed, true}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RichText::Parse(c.markup, kBase), c.spans) << c.markup;
}

TEST(RichTextTest, MalformedTagsAreShownLiterally) {
  const char* literal[] = {
      "a </color> b",         // nothing open
      "<color=#ggg>x",        // not hex
      "<color=#12345>x",      // wrong length
      "<colour=red>x",        // unknown tag
      "<color=red x",         // never closed
      "<b>bold</b> 3 < 4 > 2",
      "<color=>x",
  };
  for (const char* m : literal) {
    const auto spans = RichText::Parse(m, kBase);
    ASSERT_EQ(spans.size(), 1u) << m;
    EXPECT_EQ(spans[0].text, m);
    EXPECT_FALSE(spans[0].tagged);
  }
  // A stray closing tag after a good pair stays; the pair is applied.
  EXPECT_EQ(RichText::Strip("<color=red>1</color></color>2"), "1</color>2");
  // With rich text off the tags are text.
  EXPECT_EQ(RichText::Parse("<color=red>1</color>", kBase, false)[0].text, "<color=red>1</color>");
}

TEST(RichTextTest, ColourValues) {
  EXPECT_EQ(RichText::ParseColor("#ffff00ff"), kYellow);
  EXPECT_EQ(RichText::ParseColor("#f00"), kRed);
  EXPECT_EQ(RichText::ParseColor("'red'"), kRed);
  auto half = RichText::ParseColor("#00000080");
  ASSERT_TRUE(half);
  EXPECT_NEAR(half->a, 128 / 255.f, 1e-6);
  EXPECT_FALSE(RichText::ParseColor("#"));
  EXPECT_FALSE(RichText::ParseColor("chartreuse-ish"));
}

}  // namespace
}  // namespace qv
