// The shipped text tables: every language has every English key with the same arguments and
// colour tags, reads as UTF-8 through the engine's own parser, draws with the game's fonts, stays
// within the lengths docs/text_keys.md gives, and is really translated.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/assets/asset_paths.h"
#include "platform/l10n/locale_list.h"
#include "platform/l10n/string_table.h"
#include "platform/text/font_library.h"
#include "platform/text/rich_text.h"
#include "platform/text/text_layout.h"
#include "platform/text/utf8.h"

namespace qv {
namespace {

using Texts = std::map<std::string, std::string>;

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += "\n  " + l;
  return out;
}

// The table "Texts" as the engine reads it; empty (with a problem noted) when the file is unusable.
Texts ReadTexts(const std::string& code, std::vector<std::string>& problems) {
  const auto text = Assets::LoadText("Localization/" + code);
  if (!text) {
    problems.push_back(code + ": no table file");
    return {};
  }
  for (size_t i = 0; i < text->size();)
    if (utf8::Next(*text, i) == 0xFFFD) {
      problems.push_back(code + ": not valid UTF-8 near byte " + std::to_string(i));
      return {};
    }
  const auto doc = nlohmann::json::parse(*text, nullptr, false);
  const auto table = StringTable::Parse(*text, code);
  if (doc.is_discarded() || !table || !doc.contains("Texts") || !doc["Texts"].is_object()) {
    problems.push_back(code + ": not a table of texts");
    return {};
  }
  Texts out;
  for (const auto& [key, value] : doc["Texts"].items()) {
    if (!value.is_string()) {
      problems.push_back(code + "/" + key + ": not text");
      continue;
    }
    out[key] = value.get<std::string>();
    if (table->Find("Texts", key) != out[key]) problems.push_back(code + "/" + key + ": the engine reads it differently");
  }
  return out;
}

// "{0}", "{1}" … in order of appearance, sorted; literal "{{" and "}}" are skipped. A lone brace
// (a typo such as "{0" or "0}") is reported as "stray".
std::vector<std::string> Arguments(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((s[i] == '{' || s[i] == '}') && i + 1 < s.size() && s[i + 1] == s[i]) {
      ++i;
      continue;
    }
    if (s[i] == '}') {
      out.push_back("stray }");
      continue;
    }
    if (s[i] != '{') continue;
    size_t j = i + 1;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
    if (j > i + 1 && j < s.size() && s[j] == '}') {
      out.push_back(s.substr(i, j - i + 1));
      i = j;
    } else {
      out.push_back("stray {");
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> ColourTags(const std::string& s) {
  static const std::regex tag(R"(</?color[^>]*>)");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(s.begin(), s.end(), tag); it != std::sregex_iterator(); ++it)
    out.push_back(it->str());
  return out;
}

// Screen columns: CJK and Hangul characters take two, combining marks none.
size_t Columns(std::string_view line) {
  size_t n = 0;
  for (size_t i = 0; i < line.size();) {
    const char32_t cp = utf8::Next(line, i);
    if (utf8::IsJoiner(cp)) continue;
    n += (utf8::IsCjk(cp) || utf8::IsHangul(cp)) ? 2 : 1;
  }
  return n;
}

// Key -> max columns, from the tables of docs/text_keys.md ("| `key` | where | arguments | max |").
std::map<std::string, size_t> DocumentedLengths() {
  const auto doc = Assets::ReadFile(Assets::Root().parent_path() / "docs" / "text_keys.md");
  std::map<std::string, size_t> out;
  if (!doc) return out;
  static const std::regex row(R"(^\| `([a-z0-9_]+)` \|.*\| (\d+) \|\s*$)");
  std::istringstream in(*doc);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, row)) out[m[1]] = std::stoul(m[2]);
  }
  return out;
}

class LocalizationTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Assets::SetRoot("");
    locales = LocaleList::Load();
    english = ReadTexts("en", problems);
    for (const auto& l : locales) tables[l.code] = ReadTexts(l.code, problems);
  }
  std::vector<LocaleInfo> locales;
  Texts english;
  std::map<std::string, Texts> tables;
  std::vector<std::string> problems;  // reading problems, reported by the first check
};

TEST_F(LocalizationTablesTest, FifteenTablesAllReadAsUtf8Json) {
  EXPECT_EQ(locales, LocaleList::BuiltIn());  // the shipped list and the built-in copy agree
  ASSERT_EQ(locales.size(), 15u);
  EXPECT_GT(english.size(), 100u);
  // No table file lies about outside the list.
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(Assets::ResourcesDir() / "Localization"))
    if (entry.path().extension() == ".json" && entry.path().stem() != "locales") files.insert(entry.path().stem());
  std::set<std::string> codes;
  for (const auto& l : locales) codes.insert(l.code);
  EXPECT_EQ(files, codes);
  EXPECT_TRUE(problems.empty()) << Join(problems);
}

TEST_F(LocalizationTablesTest, EveryTableHasEveryEnglishKeyWithItsArgumentsAndTags) {
  std::vector<std::string> bad;
  for (const auto& l : locales) {
    const Texts& t = tables[l.code];
    for (const auto& [key, en] : english) {
      const auto it = t.find(key);
      if (it == t.end()) {
        bad.push_back(l.code + "/" + key + ": missing");
        continue;
      }
      const std::string& v = it->second;
      if (v.find_first_not_of(" \t\n") == std::string::npos) bad.push_back(l.code + "/" + key + ": empty");
      if (Arguments(v) != Arguments(en)) bad.push_back(l.code + "/" + key + ": arguments differ from English: " + v);
      if (ColourTags(v) != ColourTags(en)) bad.push_back(l.code + "/" + key + ": colour tags differ from English: " + v);
    }
    for (const auto& [key, v] : t)
      if (!english.count(key)) bad.push_back(l.code + "/" + key + ": not in the English table");
    // The language popup shows the list's name; the table agrees with it.
    if (t.count("language_name") && t.at("language_name") != l.name)
      bad.push_back(l.code + "/language_name: '" + t.at("language_name") + "' but the list says '" + l.name + "'");
  }
  EXPECT_TRUE(bad.empty()) << Join(bad);
}

TEST_F(LocalizationTablesTest, EveryCharacterHasAGlyphInTheGameFonts) {
  FontLibrary& fonts = FontLibrary::Get();
  std::vector<std::string> bad;
  for (const auto& [code, t] : tables)
    for (const auto& [key, v] : t) {
      const std::string shown = RichText::Strip(v);
      for (size_t i = 0; i < shown.size();) {
        const char32_t cp = utf8::Next(shown, i);
        if (cp == '\n' || utf8::IsJoiner(cp)) continue;
        if (fonts.SlotFor(cp) == FontSlot::None) {
          std::ostringstream s;
          s << code << "/" << key << ": no font has U+" << std::hex << std::uppercase << static_cast<unsigned>(cp);
          bad.push_back(s.str());
        }
      }
    }
  EXPECT_TRUE(bad.empty()) << Join(bad);
}

TEST_F(LocalizationTablesTest, EveryKeyIsDocumentedAndEveryTextFitsItsLength) {
  const auto lengths = DocumentedLengths();
  ASSERT_FALSE(lengths.empty()) << "docs/text_keys.md has no key table";
  std::vector<std::string> bad;
  for (const auto& [key, en] : english)
    if (!lengths.count(key)) bad.push_back(key + ": not in docs/text_keys.md");
  for (const auto& [key, max] : lengths)
    if (!english.count(key)) bad.push_back(key + ": documented but not in the English table");
  for (const auto& [code, t] : tables)
    for (const auto& [key, v] : t) {
      const auto max = lengths.find(key);
      if (max == lengths.end()) continue;
      std::istringstream lines(RichText::Strip(v));
      for (std::string line; std::getline(lines, line);)
        if (Columns(line) > max->second)
          bad.push_back(code + "/" + key + ": " + std::to_string(Columns(line)) + " columns, at most " +
                        std::to_string(max->second) + ": " + line);
    }
  EXPECT_TRUE(bad.empty()) << Join(bad);
}

TEST_F(LocalizationTablesTest, TablesInOtherScriptsCarryNoEnglishLeftOver) {
  // In Cyrillic, CJK, Hangul and Thai tables a Latin word is an untranslated text (the game's name
  // and a few signs such as OK aside); Latin tables may share words with English ("Menu", "Level"),
  // so they are not checked this way.
  static const std::regex latinWord("[A-Za-z]{2,}");
  static const std::set<std::string> allowed = {"OK", "Lv", "BGM", "QC", "Quorvel"};
  std::vector<std::string> bad;
  for (const std::string code : {"ru", "ja", "ko", "zh-Hans", "th"}) {
    for (const auto& [key, v] : tables[code]) {
      const std::string shown = RichText::Strip(v);
      for (auto it = std::sregex_iterator(shown.begin(), shown.end(), latinWord); it != std::sregex_iterator(); ++it)
        if (!allowed.count(it->str())) bad.push_back(code + "/" + key + ": '" + it->str() + "' in " + v);
    }
  }
  EXPECT_TRUE(bad.empty()) << Join(bad);
}

TEST_F(LocalizationTablesTest, ThaiTextsWrapBetweenSyllables) {
  // Thai runs its words together; wrapped in a narrow box, no line may begin with a vowel that
  // follows its consonant (ะ า ำ ๆ) or end with one that precedes it (เ แ โ ใ ไ).
  auto follows = [](char32_t c) { return c == 0x0E30 || c == 0x0E32 || c == 0x0E33 || c == 0x0E45 || c == 0x0E46; };
  auto precedes = [](char32_t c) { return c >= 0x0E40 && c <= 0x0E44; };
  std::vector<std::string> bad;
  for (const auto& [key, v] : tables["th"]) {
    TextSettings settings;
    settings.fontSize = 30;
    settings.locale = "th";
    for (const TextLine& line : TextLayouter::Layout(v, settings, 260, 0).lines) {
      std::string t;
      for (const PlacedRun& r : line.runs) t += r.text;
      if (t.empty()) continue;
      size_t i = 0;
      const char32_t first = utf8::Next(t, i);
      char32_t last = 0;
      for (size_t k = 0; k < t.size();) last = utf8::Next(t, k);
      if (follows(first) || utf8::IsJoiner(first) || precedes(last)) bad.push_back(key + ": line '" + t + "'");
    }
  }
  EXPECT_TRUE(bad.empty()) << Join(bad);
}

// The checks above must catch what they look for.
TEST(LocalizationTableChecks, FindArgumentTyposAndMeasureWideScripts) {
  EXPECT_EQ(Arguments("Level {0} of {1}"), (std::vector<std::string>{"{0}", "{1}"}));
  EXPECT_EQ(Arguments("{1} von {0}"), Arguments("{0} of {1}"));
  EXPECT_EQ(Arguments("{{0}} braces"), std::vector<std::string>{});
  EXPECT_NE(Arguments("Level {0"), Arguments("Level {0}"));
  EXPECT_NE(Arguments("Level 0}"), Arguments("Level"));
  EXPECT_NE(Arguments("{0} {0}"), Arguments("{0}"));
  EXPECT_EQ(ColourTags("a <color=#ffff00ff>b</color>"), (std::vector<std::string>{"<color=#ffff00ff>", "</color>"}));
  EXPECT_EQ(Columns("Level"), 5u);
  EXPECT_EQ(Columns("第{0}关"), 7u);
  EXPECT_EQ(Columns("레벨"), 4u);
  EXPECT_EQ(Columns("ด่าน"), 3u);  // the tone mark takes no column
  EXPECT_EQ(Columns("Tiếng"), 5u);
}

}  // namespace
}  // namespace qv
