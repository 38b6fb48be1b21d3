// Case mapping by code-point ranges; scripts without case (Thai, CJK, Hangul) pass unchanged.
#include "state/app_helper_text_case.h"

#include "platform/text/utf8.h"

namespace qv::textcase {
namespace {

// Ranges where upper and lower case alternate: even code point upper, odd lower.
bool InAlternatingRange(char32_t c) {
  return (c >= 0x0100 && c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177) ||
         (c >= 0x01A0 && c <= 0x01A5) || (c >= 0x01DE && c <= 0x01EF) || (c >= 0x0460 && c <= 0x0481) ||
         (c >= 0x048A && c <= 0x04BF) || (c >= 0x04D0 && c <= 0x052F) || (c >= 0x1E00 && c <= 0x1E95) ||
         (c >= 0x1EA0 && c <= 0x1EFF);
}
// Ranges where upper case is odd and lower case even.
bool InOddUpperRange(char32_t c) {
  return (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E) || (c >= 0x01AF && c <= 0x01B0) ||
         (c >= 0x01CD && c <= 0x01DC) || (c >= 0x04C1 && c <= 0x04CE);
}

}  // namespace

std::vector<char32_t> Decode(std::string_view text) {
  std::vector<char32_t> out;
  size_t i = 0;
  while (i < text.size()) out.push_back(utf8::Next(text, i));
  return out;
}

std::string Encode(const std::vector<char32_t>& cps) {
  std::string out;
  for (char32_t c : cps) utf8::Append(out, c);
  return out;
}

char32_t ToUpper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  if (InAlternatingRange(c) && (c % 2) == 1) return c - 1;
  if (InOddUpperRange(c) && (c % 2) == 0) return c - 1;
  return c;
}

char32_t ToLower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c == 0x178) return 0xFF;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (InAlternatingRange(c) && (c % 2) == 0) return c + 1;
  if (InOddUpperRange(c) && (c % 2) == 1) return c + 1;
  return c;
}

bool IsLower(char32_t c) { return ToUpper(c) != c || c == 0xDF; }

bool IsWordChar(char32_t c) {
  if (c == '\'') return true;
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  if (c < 0xC0) return false;
  if (c == 0xD7 || c == 0xF7) return false;
  // Punctuation, currency signs, arrows, maths, shapes and emoji end a word like a blank does.
  return !utf8::IsSpace(c) && !(c >= 0x2000 && c <= 0x20CF) && !(c >= 0x2190 && c <= 0x2BFF) &&
         !(c >= 0x3000 && c <= 0x303F) && !(c >= 0x1F000 && c <= 0x1FAFF);
}

bool IsLetter(char32_t c) { return IsWordChar(c) && c != '\'' && !(c >= '0' && c <= '9'); }

}  // namespace qv::textcase
