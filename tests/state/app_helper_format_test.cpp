// Number, duration and text formatting as the screens show them.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "state/app_helper.h"

namespace qv {
namespace {

// Checks AppHelper's formatting functions, mostly with tables that pair an input with the exact
// text expected. The functions are called directly, with no engine, files or clock, so the tests
// can run in any order. The failure messages in the loops print the input, because the line number
// alone would not tell which row failed. The constants here are seconds and keep the duration
// tables readable.
constexpr int64_t D = 86400, H = 3600, M = 60;

TEST(AppHelperFormat, Currency) {
  EXPECT_EQ(AppHelper::GetCurrencyFormatOfValue(uint64_t{1234567}, false), "1,234,567");
  // The flag puts the general currency sign U+00A4 in front, not the sign of a particular
  // currency.
  EXPECT_EQ(AppHelper::GetCurrencyFormatOfValue(uint64_t{1234567}, true), "\u00A41,234,567");
  EXPECT_EQ(AppHelper::GetCurrencyFormatOfValue(uint64_t{0}, false), "0");
  EXPECT_EQ(AppHelper::GetCurrencyFormatOfValue(uint64_t{999}, false), "999");
  EXPECT_EQ(AppHelper::GetCurrencyFormatOfValue(uint64_t{1000}, false), "1,000");
  // The largest value shows that the number is not passed through a signed type, which would give
  // -1, or a double, which would round it up to end in 616.
  EXPECT_EQ(AppHelper::GetCurrencyFormatOfValue(UINT64_MAX, false), "18,446,744,073,709,551,615");

  // 2.5 and -1234.25 are exact in binary, so they are true halves and must round away from zero,
  // to 3 and -1,234.3. Plain printf rounding goes to the even digit and would give 2 and -1234.2.
  const struct {
    float value;
    int decimals;
    const char* text;
  } floats[] = {{1234.5f, 2, "1,234.50"}, {0.99f, 2, "0.99"}, {1234567.0f, 0, "1,234,567"},
                {2.5f, 0, "3"},           {-1234.25f, 1, "-1,234.3"}};
  for (const auto& c : floats) EXPECT_EQ(AppHelper::GetCurrencyFormatOfValue(c.value, c.decimals), c.text) << c.value;
}

TEST(AppHelperFormat, AbbreviateNumber) {
  // The unit is chosen before rounding: 999999 is 999.999 thousand, which rounds to 1000K and does
  // not move up to 1M. Halves go up, so 1.25 thousand with one decimal is 1.3K. Q is the largest
  // unit, which leaves UINT64_MAX with 18446 in front of the point.
  const struct {
    uint64_t n;
    unsigned decimals;
    bool trim;
    const char* text;
  } cases[] = {
      {999, 1, true, "999"},          {1000, 1, true, "1K"},       {1500, 1, true, "1.5K"},
      {2000, 1, true, "2K"},          {2000, 1, false, "2.0K"},    {1250000, 2, false, "1.25M"},
      {1250, 1, false, "1.3K"},       {999999, 1, true, "1000K"},  {1234, 0, true, "1K"},
      {3000000000, 2, true, "3B"},    {4500000000000, 1, true, "4.5T"},
      {1500000000000000, 1, true, "1.5Q"}, {UINT64_MAX, 2, false, "18446.74Q"},
  };
  for (const auto& c : cases) EXPECT_EQ(AppHelper::AbbreviateNumber(c.n, c.decimals, c.trim), c.text) << c.n;

  EXPECT_DOUBLE_EQ(AppHelper::AbbreviationToNumber(999, 1), 999.0);
  EXPECT_DOUBLE_EQ(AppHelper::AbbreviationToNumber(1250000, 2), 1250000.0);
  // Gives the value that the short form stands for: 1234 with one decimal reads 1.2K, which is
  // 1200. In the same way 999999 reads 1000K and comes back as 1000000.
  EXPECT_DOUBLE_EQ(AppHelper::AbbreviationToNumber(1234, 1), 1200.0);
  EXPECT_DOUBLE_EQ(AppHelper::AbbreviationToNumber(999999, 1), 1000000.0);
}

TEST(AppHelperFormat, TrimZerosAfterDecimalPoint) {
  // Zeros go only after a decimal point, so "10" keeps its zero. A point left with nothing behind
  // it goes too, commas between thousands are dropped, and text that is no number comes back as it
  // was.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"1.50", "1.5"}, {"2.0", "2"}, {"2.", "2"}, {"10", "10"}, {"0.000", "0"},
               {"-3.10", "-3.1"}, {"1,234.50", "1234.5"}, {"abc", "abc"}};
  for (const auto& c : cases) EXPECT_EQ(AppHelper::TrimZerosAfterDecimalPoint(c.in), c.out) << c.in;
}

TEST(AppHelperFormat, Durations) {
  // Without D in the pattern the whole day is left out and not added to the hours: 26 hours show
  // as 02.
  EXPECT_EQ(AppHelper::FormattedTimer(D + 2 * H + 3 * M + 4, "H:M:S"), "02:03:04");
  EXPECT_EQ(AppHelper::FormattedTimer(D + 2 * H + 3 * M + 4, "D:H:M:S"), "01:02:03:04");

  // "-" is the text for no time left, and "<" and ">" are the prefix and suffix, chosen to make
  // every space visible. The short forms keep only the largest unit and drop the rest, so 2 h 3
  // min 4 s becomes 2 hours. GetDaysFormattedTimer shows a clock below one day and whole days from
  // there on.
  const struct {
    int64_t seconds;
    const char *days, *shortTime, *abbreviated, *remaining;
  } cases[] = {
      {D + 2 * H, "<1 Day >", "<1 Day >", "<1d>", "<1 Day >"},
      {3 * D, "<3 Days >", "<3 Days >", "<3d>", "<3 Days >"},
      {2 * H + 3 * M + 4, "<02:03:04", "<2 Hours >", "<2h>", "<2 Hours >"},
      {H, "<01:00:00", "<1 Hour >", "<1h>", "<1 Hour >"},
      {M + 5, "<00:01:05", "<1 Minute >", "<1min>", "<1 Minute >"},
      {5 * M, "<00:05:00", "<5 Minutes >", "<5min>", "<5 Minutes >"},
      {30, "<00:00:30", "< Few Seconds >", "<30sec>", "<Few Seconds >"},
      {0, "-", "-", "-", "-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppHelper::GetDaysFormattedTimer(c.seconds, "-", "<", ">"), c.days) << c.seconds;
    EXPECT_EQ(AppHelper::GetShortTime(c.seconds, "-", "<", ">"), c.shortTime) << c.seconds;
    EXPECT_EQ(AppHelper::GetShortTimeAbbreviated(c.seconds, "-", "<", ">"), c.abbreviated) << c.seconds;
    EXPECT_EQ(AppHelper::GetRemainingTime(c.seconds, "-", "<", ">"), c.remaining) << c.seconds;
  }
  // From one day up only days and hours are shown, so the 3 minutes are lost. Below a day the full
  // clock is used, as in the next line.
  EXPECT_EQ(AppHelper::GetDayTimeString(D + 2 * H + 3 * M), "1d 2H");
  EXPECT_EQ(AppHelper::GetDayTimeString(H + 2 * M + 3), "01:02:03");
}

TEST(AppHelperFormat, TextHelpers) {
  const std::pair<int, const char*> superscripts[] = {{1, "ST"},  {2, "ND"},  {3, "RD"},  {4, "TH"},
                                                      {11, "TH"}, {12, "TH"}, {13, "TH"}, {21, "ST"},
                                                      {22, "ND"}, {23, "RD"}, {111, "ST"}, {112, "ND"}};
  for (const auto& [n, s] : superscripts) EXPECT_EQ(AppHelper::SuperscriptOfNum(n), s) << n;

  // Numbers from 1 to 3999 can be written; zero, negative numbers and 4000 give an empty text.
  // 1994 splits into M, CM, XC and IV, that is 1000 + 900 + 90 + 4.
  const std::pair<int, const char*> romans[] = {{1994, "MCMXCIV"}, {4000, ""}, {0, ""}, {-5, ""},
                                                {3999, "MMMCMXCIX"}, {4, "IV"}, {40, "XL"}, {2730, "MMDCCXXX"}};
  for (const auto& [n, s] : romans) EXPECT_EQ(AppHelper::ConvertToRoman(n), s) << n;

  // Counting starts at 1, not 0, so 26 is the last letter.
  EXPECT_EQ(AppHelper::NumToAlphabate(1), "A");
  EXPECT_EQ(AppHelper::NumToAlphabate(26), "Z");

  // The entries with escapes hold letters of two bytes in UTF-8, so changing case byte by byte
  // would fail. One literal is split before COLE because its C would otherwise be read as another
  // hex digit of the escape.
  const std::pair<const char*, const char*> firstUpper[] = {
      {"hELLO", "Hello"}, {"a", "a"}, {"", ""}, {"\xC3\xA9" "COLE", "\xC3\x89" "cole"}, {"\xD0\xBF\xD0\xA0", "\xD0\x9F\xD1\x80"}};
  for (const auto& [in, out] : firstUpper) EXPECT_EQ(AppHelper::FirstCharToUpper(in), out) << in;

  // A word of mixed case such as bROWN is lowered after its first letter, unlike a word written
  // wholly in capitals.
  EXPECT_EQ(AppHelper::TitleCaseString("the quick bROWN fox"), "The Quick Brown Fox");
  EXPECT_EQ(AppHelper::TitleCaseString("level UP now"), "Level UP Now");  // capitals kept as an acronym
  EXPECT_EQ(AppHelper::TitleCaseString("don't stop-me"), "Don't Stop-Me");
  // A letter after a digit or a sign starts a new word, so "2night" becomes "2Night". An
  // apostrophe in front of a word does not get in the way, while the one inside "don't" above
  // starts no new word.
  const std::pair<const char*, const char*> titles[] = {
      {"1st place", "1St Place"}, {"'tis 2night", "'Tis 2Night"}, {"level 10a", "Level 10A"},
      {"x2 BONUS", "X2 BONUS"},   {"$5 deal", "$5 Deal"},         {"\u20AC5 off", "\u20AC5 Off"}};
  for (const auto& [in, out] : titles) EXPECT_EQ(AppHelper::TitleCaseString(in), out) << in;

  // Both functions split at the first delimiter. If there is none, the part before is the whole
  // text and the part after is empty, so an empty second part does not tell "abc" from "abc:".
  EXPECT_EQ(AppHelper::GetSubstringBeforeDelimiter("a:b:c", ":"), "a");
  EXPECT_EQ(AppHelper::GetSubstringBeforeDelimiter("abc", ":"), "abc");
  EXPECT_EQ(AppHelper::GetSubstringAfterDelimiter("a:b:c", ":"), "b:c");
  EXPECT_EQ(AppHelper::GetSubstringAfterDelimiter("abc", ":"), "");
  EXPECT_EQ(AppHelper::GetSubstringAfterDelimiter("abc:", ":"), "");

  // The list is read as keys and values in turn, and the values stay strings, as "1" shows. No
  // list or an odd number of entries gives an empty text, while an empty list gives an empty
  // object.
  EXPECT_EQ(AppHelper::ConvertArrayToJSONString(std::nullopt), "");
  EXPECT_EQ(AppHelper::ConvertArrayToJSONString(std::vector<std::string>{"a"}), "");
  EXPECT_EQ(AppHelper::ConvertArrayToJSONString(std::vector<std::string>{}), "{}");
  EXPECT_EQ(AppHelper::ConvertArrayToJSONString(std::vector<std::string>{"k", "v", "x", "1"}),
            R"({"k":"v","x":"1"})");
}

TEST(AppHelperFormat, WeightedChoice) {
  const std::vector<int> weights{5, 0, 5};
  EXPECT_EQ(AppHelper::SumOfProbabilities(weights), 10);
  // The answer is the first index whose running sum is greater than the number. The sums here are
  // 5, 5 and 10, so 5 passes over the first two entries and lands on 2.
  EXPECT_EQ(AppHelper::FallingIndexOfNumber(weights, 5), 2);
  EXPECT_EQ(AppHelper::FallingIndexOfNumber(weights, 0), 0);
  // A number equal to the sum falls past the last entry and gives the size of the list, which is
  // no valid index. Callers have to draw from 0 up to sum - 1.
  EXPECT_EQ(AppHelper::FallingIndexOfNumber(weights, 10), 3);
  EXPECT_EQ(AppHelper::FallingIndexOfNumber({}, 0), 0);
  // Every number of [0, sum) lands on an entry in proportion to its weight; weight 0 never.
  const std::vector<int> w{3, 0, 1, 6};
  std::vector<int> counts(w.size(), 0);
  // Tries each number from 0 to 9 once. The running sums are 3, 3, 4 and 10, so 0 to 2 land on
  // entry 0, 3 on entry 2 and 4 to 9 on entry 3, which gives back the weights themselves.
  for (int n = 0; n < AppHelper::SumOfProbabilities(w); ++n) ++counts[AppHelper::FallingIndexOfNumber(w, n)];
  EXPECT_EQ(counts, w);
}

}  // namespace
}  // namespace qv
