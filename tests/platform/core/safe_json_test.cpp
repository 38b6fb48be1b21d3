// JSON from outside: nesting refused before it can exhaust the stack, bad UTF-8 replaced on output.
#include "platform/core/safe_json.h"

#include <gtest/gtest.h>

#include <string>

#include "board/model/level_template.h"
#include "frame/anim/clip_data.h"
#include "platform/core/log.h"
#include "platform/l10n/locale_list.h"
#include "platform/l10n/string_table.h"
#include "state/app_default.h"

namespace qv {
namespace {

std::string Nested(int depth, const std::string& inner = "") {
  return std::string(static_cast<size_t>(depth), '[') + inner + std::string(static_cast<size_t>(depth), ']');
}

TEST(SafeJsonTest, DepthIsCountedOutsideStrings) {
  const struct {
    std::string text;
    int limit;
    bool within;
  } cases[] = {
      {Nested(3), 3, true},
      {Nested(4), 3, false},
      {R"({"a":{"b":[1]}})", 3, true},
      {R"({"a":{"b":[[1]]}})", 3, false},
      {R"(["[[[[[[", "\"[[[["])", 1, true},  // brackets inside strings, escaped quotes
      {"]]]]" + Nested(2), 2, true},          // stray closers never lower the count below zero
  };
  for (const auto& c : cases) EXPECT_EQ(SafeJson::DepthWithin(c.text, c.limit), c.within) << c.text;
}

TEST(SafeJsonTest, DeepInputIsRefusedWithALogLineAndShallowInputParses) {
  log::ClearRecent();
  EXPECT_TRUE(SafeJson::Parse(Nested(65000), "the test input").is_discarded());
  EXPECT_TRUE(log::RecentContains("SafeJson:Parse => the test input (130000 characters) is nested deeper than 128 levels"));
  EXPECT_EQ(SafeJson::Parse(Nested(SafeJson::kMaxDepth, "7"), "x").dump().size(), 2u * SafeJson::kMaxDepth + 1);
  EXPECT_TRUE(SafeJson::Parse("{", "x").is_discarded());
}

// Every reader of outside JSON goes through the limit: records, string tables, locale lists, level
// templates, animation clips.
TEST(SafeJsonTest, ReadersRefuseDeepInput) {
  AppDefault::UserData user;
  EXPECT_FALSE(user.FromJsonText(R"({"coins":5,"x":)" + Nested(65000) + "}"));
  EXPECT_FALSE(StringTable::Parse(R"({"Texts":)" + Nested(65000) + "}", "t.json"));
  EXPECT_TRUE(LocaleList::Parse(R"({"locales":)" + Nested(65000) + "}", "l.json").empty());
  model::LevelTemplate level;
  std::vector<model::TemplateIssue> issues;
  EXPECT_FALSE(model::ParseLevelTemplate(R"({"floors":)" + Nested(65000) + "}", level, issues));
  std::string error;
  EXPECT_EQ(ClipData::Parse(R"({"parts":)" + Nested(65000) + "}", &error), nullptr);
}

TEST(SafeJsonTest, BadUtf8IsReplacedNotThrown) {
  nlohmann::ordered_json j = {{"name", std::string("a\xff\xfe") + "b"}};
  std::string text;
  EXPECT_NO_THROW(text = SafeJson::Dump(j));
  EXPECT_EQ(text, "{\"name\":\"a\xEF\xBF\xBD\xEF\xBF\xBD" "b\"}");
  AppDefault::UserData user;
  user.player_name = "\xff";
  EXPECT_NO_THROW(text = user.ToJsonText());
}

}  // namespace
}  // namespace qv
