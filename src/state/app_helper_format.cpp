// AppHelper: number, time and text formatting, exactly as the screens show them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/text/utf8.h"
#include "platform/time/wall_clock.h"
#include "state/app_helper.h"
#include "state/app_helper_text_case.h"

namespace qv {
namespace {

// The invariant culture the launch selects.
constexpr std::string_view kCurrencySymbol = "\u00A4";
constexpr char kGroupSeparator = ',';

// Expects bare digits with no sign or point. A separator goes before a digit when the count of
// digits left, that one included, is a multiple of three: in "1234567" that is at index 1 (six
// left) and index 4 (three left), giving "1,234,567".
std::string GroupDigits(std::string_view digits) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += kGroupSeparator;
    out += digits[i];
  }
  return out;
}

// Strips spaces and tabs only. The result is a view into the caller's text, so that text must
// outlive it.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}


// The components of a duration, truncated toward zero like a count-down's parts.
struct TimeParts {
  int64_t days, hours, minutes, seconds;
};
TimeParts Split(int64_t total) {
  // 93784 seconds split into 1 day, 2 hours, 3 minutes and 4 seconds. For a negative total each
  // part is zero or negative, so the "> 0" tests in the label methods all fail and the default
  // text is used.
  return {total / 86400, (total / 3600) % 24, (total / 60) % 60, total % 60};
}

// Two digits at least, the sign before the zeros ("-05").
std::string D2(int64_t v) {
  // The width of {:02} would count the minus sign, so the magnitude is padded alone and the sign
  // is put in front.
  const int64_t a = v < 0 ? -v : v;
  return (v < 0 ? "-" : "") + fmt::format("{:02}", a);
}

// Takes views, so callers may pass std::to_string(...) directly: such temporaries live until the
// end of the full expression, and the joined copy is complete by then.
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) out += p;
  return out;
}

// Scales of AbbreviateNumber, largest first, with their number of zeros.
struct Scale {
  uint64_t value;
  // Must be the power of ten of `value`, because ScaledFixed uses it as the width of the padded
  // remainder.
  int zeros;
  const char* letter;
};
constexpr std::array<Scale, 5> kScales{{{1000000000000000ULL, 15, "Q"},
                                        {1000000000000ULL, 12, "T"},
                                        {1000000000ULL, 9, "B"},
                                        {1000000ULL, 6, "M"},
                                        {1000ULL, 3, "K"}}};
// Returns the first scale that is not above the number, which is the right one only because the
// table runs from largest to smallest: 1500000 meets "M" before "K". Below 1000 it returns
// nullptr, and callers treat the number as plain digits.
const Scale* ScaleOf(uint64_t number) {
  for (const auto& s : kScales)
    if (number >= s.value) return &s;
  return nullptr;
}

// A decimal written as whole and fraction digits, cut to `decimals` digits with a half rounding
// away from zero, as the screens have always shown numbers (1.25 with one decimal is 1.3).
std::string RoundDecimal(std::string whole, std::string frac, unsigned decimals) {
  // With at least as many decimals wanted as there are digits, nothing is cut, so zeros are added
  // and no rounding takes place.
  if (decimals >= frac.size()) {
    frac.append(decimals - frac.size(), '0');
  } else {
    // The first dropped digit alone decides, since 5 or more there means at least half. Callers
    // pass magnitudes without a sign, which is what makes this round away from zero.
    const bool up = frac[decimals] >= '5';
    frac.resize(decimals);
    if (up) {
      // Carry through the kept fraction digits, then into the whole part.
      int i = static_cast<int>(frac.size()) - 1;
      // Rounding "9" and "96" to one decimal shows the full carry: the kept 9 becomes 0, i runs to
      // -1, the whole 9 becomes 0 as well, and a 1 is put in front, giving "10.0".
      for (; i >= 0 && frac[i] == '9'; --i) frac[i] = '0';
      if (i >= 0) {
        ++frac[i];
      } else {
        // Also reached when no decimals are kept, as the fraction is then empty and i starts at
        // -1: "1" and "5" become "2".
        int k = static_cast<int>(whole.size()) - 1;
        for (; k >= 0 && whole[k] == '9'; --k) whole[k] = '0';
        if (k >= 0)
          ++whole[k];
        else
          whole.insert(whole.begin(), '1');
      }
    }
  }
  return decimals == 0 ? whole : whole + "." + frac;
}

// number / scale, worked out in decimal digits so no binary fraction error creeps in.
std::string ScaledFixed(uint64_t number, const Scale& scale, unsigned decimals) {
  // The remainder is padded to the scale's zeros, or its place value would be lost. For 1050000 in
  // "M" the remainder 50000 becomes "050000", so two decimals give "1.05"; unpadded it would read
  // as 1.50.
  return RoundDecimal(std::to_string(number / scale.value), fmt::format("{:0{}}", number % scale.value, scale.zeros),
                      decimals);
}

// A float with exactly `decimals` digits; its exact binary value is written out first, then rounded.
std::string Fixed(float value, int decimals) {
  // Infinity and NaN have no digits to round, so they come back as words. GetCurrencyFormatOfValue
  // recognises them by their letters and skips the grouping.
  if (!std::isfinite(value)) return fmt::format("{}", value);
  // The smallest float step is 2^-149, which ends after 149 decimals, so 160 digits write any
  // finite float exactly and RoundDecimal is the only rounding. 0.125 with two decimals gives
  // "0.13". The sign is left off here because RoundDecimal works on magnitudes.
  const std::string exact = fmt::format("{:.160f}", std::fabs(static_cast<double>(value)));
  const size_t dot = exact.find('.');
  std::string out = RoundDecimal(exact.substr(0, dot), exact.substr(dot + 1), static_cast<unsigned>(std::max(0, decimals)));
  // A small negative value can round to nothing, and the minus sign is then dropped: -0.001 with
  // two decimals gives "0.00".
  const bool zero = out.find_first_not_of("0.") == std::string::npos;
  return (value < 0 && !zero ? "-" : "") + out;
}

}  // namespace

// ---- numbers -------------------------------------------------------------------------------------

std::string AppHelper::GetCurrencyFormatOfValue(uint64_t value, bool withSymbol) {
  // The symbol is put in front in both cases, so 1234567 becomes "¤1,234,567" and the other branch
  // only has to cut it off again.
  const std::string formatted = std::string(kCurrencySymbol) + GroupDigits(std::to_string(value));
  if (withSymbol) return std::string(TrimBlanks(formatted));
  // Without the symbol: drop the first character (one code point, however many bytes it takes).
  size_t i = 0;
  utf8::Next(formatted, i);
  return std::string(TrimBlanks(std::string_view(formatted).substr(i)));
}

std::string AppHelper::GetCurrencyFormatOfValue(float value, int decimals) {
  const std::string text = Fixed(value, decimals);
  // With zero decimals there is no point; dot is then npos, and substr takes the whole text as the
  // integer part.
  const size_t dot = text.find('.');
  std::string_view whole = std::string_view(text).substr(0, dot);
  const bool negative = !whole.empty() && whole.front() == '-';
  // The sign must go before grouping, because GroupDigits counts characters and would place a
  // separator after the minus in "-123456". It is put back in front below: -1234.5 with two
  // decimals gives "-1,234.50".
  if (negative) whole.remove_prefix(1);
  if (whole.empty() || !std::all_of(whole.begin(), whole.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return text;  // not a finite number: shown as it is
  std::string out = negative ? "-" : "";
  out += GroupDigits(whole);
  if (dot != std::string::npos) out += text.substr(dot);
  return out;
}

std::string AppHelper::AbbreviateNumber(uint64_t number, unsigned decimals, bool trimZeros) {
  const Scale* s = ScaleOf(number);
  // Numbers below 1000 are shown in full, with no letter and no decimals whatever `decimals` asks
  // for.
  if (!s) return std::to_string(number);
  std::string text = ScaledFixed(number, *s, decimals);
  // Trimming comes before the letter is added, because "1.50M" is not a number to
  // TrimZerosAfterDecimalPoint and would come back unchanged. 1500000 with two decimals goes from
  // "1.50" to "1.5" and ends as "1.5M"; 2000000 ends as "2M".
  if (decimals > 0 && trimZeros) text = TrimZerosAfterDecimalPoint(text);
  return text + s->letter;
}

std::string AppHelper::TrimZerosAfterDecimalPoint(std::string_view text) {
  // Read as a decimal number: optional sign, digits with optional group separators, optional
  // fraction. Text that is not a number is returned unchanged.
  std::string_view s = TrimBlanks(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  const size_t dot = s.find('.');
  std::string whole;
  for (char c : s.substr(0, dot)) {
    // Group separators are skipped wherever they stand and are not put back, so "1,200.50" gives
    // "1200.5".
    if (c == kGroupSeparator) continue;
    if (c < '0' || c > '9') return std::string(text);
    whole += c;
  }
  std::string frac(dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1));
  // A second point lands in the fraction and fails the digit test, so "1.2.3" is returned as it
  // came. A lone sign, a lone point or an empty text has no digits at all and is returned
  // unchanged too.
  if (!std::all_of(frac.begin(), frac.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      (whole.empty() && frac.empty()))
    return std::string(text);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  const size_t firstNonZero = whole.find_first_not_of('0');
  // Leading zeros go, but one digit stays in front of the point: "007.10" gives "7.1" and ".50"
  // gives "0.5".
  whole = firstNonZero == std::string::npos ? "0" : whole.substr(firstNonZero);
  // Zero is written without a sign, so "-0.00" gives "0".
  const bool zero = whole == "0" && frac.empty();
  return (negative && !zero ? "-" : "") + whole + (frac.empty() ? "" : "." + frac);
}

double AppHelper::AbbreviationToNumber(uint64_t number, unsigned decimals) {
  const Scale* s = ScaleOf(number);
  if (!s) return static_cast<double>(number);
  // Goes through the same rounded digits as AbbreviateNumber, so the result is the value the label
  // stands for and not the original number. 1234567 with one decimal is shown as 1.2, which gives
  // 1.2 times 1000000.
  const std::string shown = ScaledFixed(number, *s, decimals);
  return static_cast<double>(s->value) * std::strtod(shown.c_str(), nullptr);
}

// ---- durations -----------------------------------------------------------------------------------

std::string AppHelper::FormattedTimer(int64_t seconds, std::string_view format) {
  const TimeParts t = Split(seconds);
  // This format leaves the days out, so 90000 seconds give "01:00:00". Any other format text takes
  // the line below and gives "01:01:00:00".
  if (format == "H:M:S") return D2(t.hours) + ":" + D2(t.minutes) + ":" + D2(t.seconds);
  return D2(t.days) + ":" + D2(t.hours) + ":" + D2(t.minutes) + ":" + D2(t.seconds);
}

std::string AppHelper::GetDaysFormattedTimer(int64_t seconds, std::string_view defaultText,
                                             std::string_view prefix, std::string_view suffix) {
  const TimeParts t = Split(seconds);
  if (t.days > 0)
    return Cat({prefix, std::to_string(t.days), t.days > 1 ? " Days " : " Day ", suffix});
  // No days are left at this point, so the "H:M:S" form, which leaves days out, loses nothing.
  // Zero and negative durations fall through to the default text.
  if (t.hours > 0 || t.minutes > 0 || t.seconds > 0) return std::string(prefix) + FormattedTimer(seconds, "H:M:S");
  return std::string(defaultText);
}

std::string AppHelper::GetShortTime(int64_t seconds, std::string_view defaultText, std::string_view prefix,
                                    std::string_view suffix) {
  // Only the largest unit that is not zero is shown and the rest is cut, not rounded: 7300 seconds
  // give "2 Hours " when prefix and suffix are empty. The tests must therefore run from days down
  // to seconds.
  const TimeParts t = Split(seconds);
  if (t.days > 0) return Cat({prefix, std::to_string(t.days), t.days > 1 ? " Days " : " Day ", suffix});
  if (t.hours > 0) return Cat({prefix, std::to_string(t.hours), t.hours >= 2 ? " Hours " : " Hour ", suffix});
  if (t.minutes > 0)
    return Cat({prefix, std::to_string(t.minutes), t.minutes >= 2 ? " Minutes " : " Minute ", suffix});
  if (t.seconds > 0) return Cat({prefix, " Few Seconds ", suffix});
  return std::string(defaultText);
}

std::string AppHelper::GetShortTimeAbbreviated(int64_t seconds, std::string_view defaultText,
                                               std::string_view prefix, std::string_view suffix) {
  // Uses the same largest-unit rule with short names and no blanks of its own: 5400 seconds give
  // "1h", and the remaining 30 minutes are dropped.
  const TimeParts t = Split(seconds);
  if (t.days > 0) return Cat({prefix, std::to_string(t.days), "d", suffix});
  if (t.hours > 0) return Cat({prefix, std::to_string(t.hours), "h", suffix});
  if (t.minutes > 0) return Cat({prefix, std::to_string(t.minutes), "min", suffix});
  if (t.seconds > 0) return Cat({prefix, std::to_string(t.seconds), "sec", suffix});
  return std::string(defaultText);
}

std::string AppHelper::GetRemainingTime(int64_t seconds, std::string_view defaultText, std::string_view prefix,
                                        std::string_view suffix) {
  const TimeParts t = Split(seconds);
  // `name` brings its own leading blank and is singular; the plural "s" is added here. Two days
  // give "2 Days " and one day gives "1 Day ", each followed by the suffix.
  auto unit = [&](int64_t n, std::string_view name) {
    return Cat({prefix, std::to_string(n), name, n > 1 ? "s " : " ", suffix});
  };
  if (t.days > 0) return unit(t.days, " Day");
  if (t.hours > 0) return unit(t.hours, " Hour");
  if (t.minutes > 0) return unit(t.minutes, " Minute");
  if (t.seconds > 0) return Cat({prefix, "Few Seconds ", suffix});
  return std::string(defaultText);
}

std::string AppHelper::GetDayTimeString(int64_t seconds) {
  const TimeParts t = Split(seconds);
  // From one day up, minutes and seconds are dropped: 93784 seconds give "1d 2H". Shorter
  // durations show the clock form, and zero gives "00:00:00", as this method has no default text.
  if (t.days > 0) return std::to_string(t.days) + "d " + std::to_string(t.hours) + "H";
  return D2(t.hours) + ":" + D2(t.minutes) + ":" + D2(t.seconds);
}

int32_t AppHelper::CurrentTimeStamp() {
  // Tools run without an engine; they read the system clock.
  if (Engine* e = Engine::Current()) return static_cast<int32_t>(e->wallClock().NowUnixSeconds());
  return static_cast<int32_t>(WallClock().NowUnixSeconds());
}

// ---- text ------------------------------------------------------------------------------------------

std::string AppHelper::SuperscriptOfNum(int n) {
  const std::string s = std::to_string(n);
  const char last = s.back();
  if (n != 11 && last == '1') return "ST";
  if (n != 12 && last == '2') return "ND";
  if (n != 13 && last == '3') return "RD";
  return "TH";
}

std::string AppHelper::ConvertToRoman(int n) {
  // The limits keep the lookups below in range: kThousands ends at index 3, so 3999 is the largest
  // number that fits, and a negative number would give negative indexes.
  if (n <= 0 || n >= 4000) return "";
  static const char* const kThousands[] = {"", "M", "MM", "MMM"};
  static const char* const kHundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
  static const char* const kTens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
  static const char* const kUnits[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
  // Each decimal digit picks its own piece, and a zero digit picks the empty string. 1994 gives
  // "M", "CM", "XC" and "IV", so "MCMXCIV".
  return std::string(kThousands[n / 1000]) + kHundreds[(n / 100) % 10] + kTens[(n / 10) % 10] + kUnits[n % 10];
}

std::string AppHelper::NumToAlphabate(int n) {
  // 64 is the code just before "A", so 1 gives "A" and 26 gives "Z". The sum is made in long to
  // match the range test that follows.
  const long cp = static_cast<long>(n) + 64;
  // Surrogates and values above 0x10FFFF are not valid code points and have no UTF-8 form, so they
  // give an empty text.
  if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return "";
  std::string out;
  utf8::Append(out, static_cast<char32_t>(cp));
  return out;
}

std::string AppHelper::FirstCharToUpper(std::string_view text) {
  // Works on code points, not bytes, so a first letter that takes several bytes is changed as a
  // whole. "hELLO" gives "Hello"; later words are lowered too, unlike in TitleCaseString.
  std::vector<char32_t> cps = textcase::Decode(text);
  if (cps.size() < 2) return std::string(text);
  cps[0] = textcase::ToUpper(cps[0]);
  for (size_t i = 1; i < cps.size(); ++i) cps[i] = textcase::ToLower(cps[i]);
  return textcase::Encode(cps);
}

std::string AppHelper::TitleCaseString(std::string_view text) {
  // en-US title case: each word starts upper case and goes on lower case; a word written wholly
  // in capitals is taken for an acronym and kept. A word begins at a letter, so digits or an
  // apostrophe in front stay outside it ("1st" gives "1St").
  std::vector<char32_t> cps = textcase::Decode(text);
  size_t i = 0;
  while (i < cps.size()) {
    if (!textcase::IsLetter(cps[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    // One lower-case letter anywhere in the word clears the flag, and the word is then recased.
    // "NASA launch" gives "NASA Launch", while "nASA" becomes "Nasa".
    bool allUpper = true;
    while (end < cps.size() && textcase::IsWordChar(cps[end])) {
      if (textcase::IsLower(cps[end])) allUpper = false;
      ++end;
    }
    if (!allUpper) {
      cps[i] = textcase::ToUpper(cps[i]);
      for (size_t k = i + 1; k < end; ++k) cps[k] = textcase::ToLower(cps[k]);
    }
    // Continues after the whole word, so letters inside it are not taken for the start of another
    // one.
    i = end;
  }
  return textcase::Encode(cps);
}

std::string AppHelper::GetSubstringBeforeDelimiter(std::string_view text, std::string_view delimiter) {
  // find() would match an empty delimiter at position 0, so it is treated as not found. The whole
  // text is then returned here, while GetSubstringAfterDelimiter returns an empty one.
  const size_t at = delimiter.empty() ? std::string_view::npos : text.find(delimiter);
  return std::string(at == std::string_view::npos ? text : text.substr(0, at));
}

std::string AppHelper::GetSubstringAfterDelimiter(std::string_view text, std::string_view delimiter) {
  // The first occurrence is the split point, as in GetSubstringBeforeDelimiter: "a=b=c" split at
  // "=" gives "a" before and "b=c" after.
  const size_t at = delimiter.empty() ? std::string_view::npos : text.find(delimiter);
  if (at == std::string_view::npos) return "";
  return std::string(text.substr(at + delimiter.size()));
}

std::string AppHelper::ConvertArrayToJSONString(const std::optional<std::vector<std::string>>& items) {
  if (!items || items->size() % 2 != 0) return "";
  std::string out = "{";
  // The even count checked above keeps i + 1 in range. The items a, 1, b, 2 give
  // {"a":"1","b":"2"}, so values are always written as strings, and an array with no items gives
  // "{}".
  for (size_t i = 0; i < items->size(); i += 2) {
    if (i > 0) out += ",";
    out += "\"" + (*items)[i] + "\":\"" + (*items)[i + 1] + "\"";
  }
  return out + "}";
}

}  // namespace qv
