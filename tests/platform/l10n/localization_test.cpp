// The locale list, texts with arguments, language changes with owned listeners, and broken tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/asset_paths.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"
#include "platform/core/log.h"
#include "platform/l10n/locale_list.h"
#include "platform/l10n/localization.h"
#include "platform/l10n/localized_string.h"
#include "platform/text/font_library.h"

namespace qv {
namespace {

// Holds one asset root per situation, such as "good" and "broken", which UseRoot selects.
const std::string kData = std::string(QV_TEST_DATA_DIR) + "/l10n";

// Counts log lines, not occurrences within a line, to check that a repeated lookup is logged once.
size_t CountRecent(std::string_view needle) {
  size_t n = 0;
  for (const auto& line : log::Recent())
    if (line.find(needle) != std::string::npos) ++n;
  return n;
}

class LocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These two variables take precedence over LANG, so they must be unset for a test to choose
    // the system language through LANG alone. The value C names no language.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "C", 1);
    UseRoot(kData + "/good");
    log::ClearRecent();
  }
  void TearDown() override {
    // The store callbacks of a test capture its local variables, so they are removed before
    // anything else touches the localization, which outlives the test.
    l10n.SetSelectionStore(nullptr, nullptr);
    Assets::SetRoot("");
    l10n.Reset();
  }
  // The root is changed before the reset, so whatever is loaded next comes from the new folder and
  // no table of the old one stays in use.
  void UseRoot(const std::string& root) {
    Assets::SetRoot(root);
    l10n.Reset();
  }
  Localization& l10n = Localization::Get();
};

TEST_F(LocalizationTest, ShippedListHasTheFifteenLanguagesInPopupOrder) {
  UseRoot("");  // the game's own assets
  const auto list = LocaleList::Load();
  // The list file and the built-in fallback must agree, or a missing file would change the order
  // and with it the meaning of a locale index.
  ASSERT_EQ(list, LocaleList::BuiltIn());
  const std::vector<std::string> names{"English", "Français", "Indonesia", "Polski",   "Русский",
                                       "Español", "Tiếng Việt", "Português", "Italiano", "Nederlands",
                                       "日本語",  "Filipino", "한국어",    "ไทย",    "中文"};
  ASSERT_EQ(list.size(), names.size());
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].name, names[i]);
    // Every shipped table reads and names its own language.
    ASSERT_TRUE(l10n.SelectLocale(static_cast<int>(i)));
    EXPECT_EQ(l10n.GetText("language_name"), names[i]) << list[i].code;
  }
  EXPECT_FALSE(log::RecentContains("Localization:LoadTables"));
}

TEST_F(LocalizationTest, ListSkipsBadEntriesAndFindsCodesByLanguage) {
  l10n.Initialize();
  const auto& list = l10n.AvailableLocales();
  ASSERT_EQ(list.size(), 4u);  // "../en" and the entry without a code are dropped
  EXPECT_EQ(list[3].code, "xx");
  EXPECT_EQ(LocaleList::IndexOf(list, "fr"), 1);
  // Case, separator and region do not matter when the exact code is missing: FR_ca is reduced to
  // fr, at index 1.
  EXPECT_EQ(LocaleList::IndexOf(list, "FR_ca"), 1);
  EXPECT_EQ(LocaleList::IndexOf(list, "de"), -1);
  EXPECT_EQ(LocaleList::IndexOf(LocaleList::BuiltIn(), "zh_CN"), 14);
  // tl also has to lead to Filipino, the entry at index 11 of the built-in list.
  EXPECT_EQ(LocaleList::IndexOf(LocaleList::BuiltIn(), "tl_PH"), 11);
}

TEST_F(LocalizationTest, PositionalArgumentsFillTheEntry) {
  struct Case {
    const char* pattern;
    std::vector<std::string> args;
    const char* expected;
  };
  // Besides plain filling, the rows fix what stays as it is: doubled braces become single ones,
  // and an index without an argument, a name, an empty pair and an unclosed brace are copied
  // unchanged. With x, "{{0}} and {0}" gives "{0} and x".
  const Case cases[] = {
      {"Level {0}", {"12"}, "Level 12"},
      {"{1} of {0}", {"3", "7"}, "7 of 3"},
      {"{0}{0}", {"a"}, "aa"},
      {"{{0}} and {0}", {"x"}, "{0} and x"},
      {"{2} stays", {"a"}, "{2} stays"},
      {"{x} {} {0", {"a"}, "{x} {} {0"},
      {"<color={0}>{1}</color>", {"#ffff00ff", "5"}, "<color=#ffff00ff>5</color>"},
  };
  for (const Case& c : cases) EXPECT_EQ(StringTable::Format(c.pattern, c.args), c.expected) << c.pattern;

  // Nobody has called Initialize in this test; the first lookup does it, as the last check
  // confirms.
  EXPECT_EQ(l10n.GetText("popup_win_title_", {"7"}), "Level 7");
  EXPECT_EQ(l10n.GetText("chest_progress", {"3", "10"}), "3/10");
  EXPECT_TRUE(l10n.IsInitialized());
}

TEST_F(LocalizationTest, MissingEntryShowsItsKeyAndLogsOnce) {
  EXPECT_EQ(l10n.GetText("no_such_key"), "no_such_key");
  EXPECT_EQ(l10n.GetText("no_such_key"), "no_such_key");
  EXPECT_EQ(l10n.GetText("not_text"), "not_text");  // a number is not a text entry
  // The entry exists in the default table, but not in the table named Other, so the key is shown.
  EXPECT_EQ(l10n.GetText("language_name", {}, "Other"), "language_name");
  EXPECT_EQ(CountRecent("missing entry 'no_such_key'"), 1u);
  // French has no "only_english" yet: the English text stands in, logged once.
  l10n.SelectLocale("fr");
  EXPECT_EQ(l10n.GetText("only_english"), "Only in English");
  EXPECT_EQ(l10n.GetText("only_english"), "Only in English");
  EXPECT_EQ(CountRecent("missing entry 'only_english' of table 'Texts' in 'fr', showing English"), 1u);
  EXPECT_EQ(l10n.GetText("no_such_key"), "no_such_key");
  EXPECT_FALSE(l10n.HasEntry("only_english"));
  EXPECT_TRUE(l10n.HasEntry("chest_progress"));
}

TEST_F(LocalizationTest, LanguageChangeTellsLiveListenersOnly) {
  std::vector<std::string> heard;
  auto alive = std::make_shared<LifeToken>();
  auto gone = std::make_shared<LifeToken>();
  // The token tells whether the owner still lives; the listener is skipped once it does not.
  l10n.AddLocaleChangedListener([&](const LocaleInfo& l) { heard.push_back("alive " + l.code); }, alive);
  l10n.AddLocaleChangedListener([&](const LocaleInfo& l) { heard.push_back("gone " + l.code); }, gone);
  // Without a token this listener stays until it is removed by the number returned here.
  const int plain = l10n.AddLocaleChangedListener([&](const LocaleInfo& l) { heard.push_back("plain " + l.code); });
  // The token object still exists, so this covers the flag. The reset of the other token further
  // down covers an owner that has gone away entirely.
  gone->alive = false;

  ASSERT_TRUE(l10n.SelectLocale(1));
  EXPECT_EQ(l10n.SelectedLocale().code, "fr");
  EXPECT_EQ(FontLibrary::Get().defaultLocale(), "fr");
  EXPECT_EQ(l10n.GetText("popup_win_title_", {"3"}), "Niveau 3");
  EXPECT_EQ(heard, (std::vector<std::string>{"alive fr", "plain fr"}));

  heard.clear();
  // Selecting the current language again counts as success but tells nobody; an unknown index or
  // code returns false and keeps the selection.
  EXPECT_TRUE(l10n.SelectLocale(1));  // already selected: no notice
  EXPECT_FALSE(l10n.SelectLocale(9));
  EXPECT_FALSE(l10n.SelectLocale("de"));
  EXPECT_TRUE(log::RecentContains("no locale at index 9"));
  EXPECT_EQ(l10n.SelectedLocaleIndex(), 1);
  EXPECT_TRUE(heard.empty());

  l10n.RemoveLocaleChangedListener(plain);
  alive.reset();
  l10n.SelectLocale("en");
  EXPECT_TRUE(heard.empty());
  // The change to English also removed the entries of dead owners, so they do not pile up.
  EXPECT_EQ(l10n.listenerCount(), 0u);
}

TEST_F(LocalizationTest, ListenerOfADestroyedObjectIsDropped) {
  Engine engine;
  GameObject* label = GameObject::Create("txtTitle");
  int heard = 0;
  // Here the game object itself is the owner, with no token to manage. It hears the change to
  // French and is destroyed before the one to English.
  l10n.AddLocaleChangedListener(label, [&](const LocaleInfo&) { ++heard; });
  l10n.SelectLocale("fr");
  GameObject::Destroy(label);
  engine.Step(0.01);  // destruction happens at the end of the frame
  l10n.SelectLocale("en");
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(l10n.listenerCount(), 0u);
}

TEST_F(LocalizationTest, FirstLanguageComesFromTheStoreThenTheSystem) {
  std::vector<std::string> saved;
  // The store is a pair of functions, one that reads the saved code and one that saves a new one.
  // The language read at the start is not written back, so saved holds just the later choice.
  l10n.SetSelectionStore([] { return std::string("fr"); }, [&](const std::string& c) { saved.push_back(c); });
  l10n.Initialize();
  EXPECT_EQ(l10n.SelectedLocale().code, "fr");
  l10n.SelectLocale("en");
  EXPECT_EQ(saved, std::vector<std::string>{"en"});

  l10n.Reset();
  // A saved code that is not in the list is passed over in favour of the system language:
  // ru_RU.UTF-8 gives ru. The save function may be null.
  l10n.SetSelectionStore([] { return std::string("klingon"); }, nullptr);
  setenv("LANG", "ru_RU.UTF-8", 1);
  l10n.Initialize();
  EXPECT_EQ(l10n.SelectedLocale().code, "ru");
  EXPECT_TRUE(log::RecentContains("saved locale 'klingon' is not offered"));

  l10n.Reset();
  // German is not offered either, so the first entry of the list is used.
  setenv("LANG", "de_DE.UTF-8", 1);
  l10n.Initialize();
  EXPECT_EQ(l10n.SelectedLocaleIndex(), 0);
}

TEST_F(LocalizationTest, BrokenTableFallsBackToEnglishThenToKeys) {
  // ru.json is cut short, xx.json does not exist: English stands in.
  for (const char* code : {"ru", "xx"}) {
    // Cleared for each code, so the line logged for ru cannot pass for that of xx.
    log::ClearRecent();
    // Selecting a language succeeds even if its table cannot be read; the trouble shows in the log
    // and in the texts.
    ASSERT_TRUE(l10n.SelectLocale(code));
    EXPECT_EQ(l10n.GetText("popup_win_title_", {"4"}), "Level 4") << code;
    EXPECT_TRUE(log::RecentContains("showing English")) << code;
  }
  // A broken list and a broken English table: the built-in list and the keys themselves.
  UseRoot(kData + "/broken");
  l10n.Initialize();
  EXPECT_EQ(l10n.AvailableLocales(), LocaleList::BuiltIn());
  EXPECT_TRUE(log::RecentContains("is not a locale list"));
  // With no table left the key is returned as it is, and the argument 4 is not used.
  EXPECT_EQ(l10n.GetText("popup_win_title_", {"4"}), "popup_win_title_");
  EXPECT_TRUE(log::RecentContains("showing entry keys"));
}

TEST_F(LocalizationTest, LocalizedStringFollowsArgumentsAndLanguage) {
  LocalizedString title("Texts", "popup_win_title_");
  title.SetArguments({"1"});
  std::vector<std::string> shown;
  auto owner = std::make_shared<LifeToken>();
  // Subscribing delivers the current text at once, which is why Level 1 is the first entry. The
  // argument and then the language each add one more.
  title.Subscribe([&](const std::string& t) { shown.push_back(t); }, owner);
  title.SetArgument(0, "2");
  l10n.SelectLocale("fr");
  EXPECT_EQ(shown, (std::vector<std::string>{"Level 1", "Level 2", "Niveau 2"}));
  EXPECT_EQ(title.GetLocalizedString(), "Niveau 2");

  owner->alive = false;  // the text's object was destroyed
  title.SetArgument(0, "3");
  l10n.SelectLocale("en");
  // Still the three texts from before: neither the new argument nor the new language reached the
  // dead owner, and both the subscriber and the string's own listener are gone.
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_EQ(title.subscriberCount(), 0u);
  EXPECT_EQ(l10n.listenerCount(), 0u);

  {
    LocalizedString temp("Texts", "chest_progress");
    // No owner is given, so this subscription lives as long as the string, which is registered as
    // a listener while it has a subscriber.
    temp.Subscribe([](const std::string&) {});
    EXPECT_EQ(l10n.listenerCount(), 1u);
  }
  EXPECT_EQ(l10n.listenerCount(), 0u);  // a destroyed string leaves no listener behind
}

}  // namespace
}  // namespace qv
