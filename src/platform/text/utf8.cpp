/*
 * Decodes and encodes UTF-8 one code point at a time and sorts code points into classes by range.
 * Next never fails: a malformed sequence yields U+FFFD and uses up one byte, so scanning loops
 * always move on and pick up again at the next good lead byte. The class tests steer clustering,
 * font choice and line breaking in the layout.
 */
#include "platform/text/utf8.h"

namespace qv::utf8 {

// Needs i < s.size(), and moves i past what it read. The bytes E0 B8 81 carry 0, 0x38 and 1, which
// combine to U+0E01.
char32_t Next(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  // Payload bits of the byte k places on, or -1 if the text ends there or the byte is not a
  // continuation.
  auto cont = [&](size_t k) -> int {
    if (i + k >= s.size()) return -1;
    const auto b = static_cast<unsigned char>(s[i + k]);
    return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
  };
  if (b0 < 0x80) { ++i; return b0; }
  int len = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; }
  else { ++i; return 0xFFFD; }
  for (int k = 1; k < len; ++k) {
    const int c = cont(static_cast<size_t>(k));
    // Skips the lead byte only, so a good character after a cut-off one is not lost. A trailing E0
    // B8 gives two U+FFFD.
    if (c < 0) { ++i; return 0xFFFD; }
    cp = (cp << 6) | static_cast<char32_t>(c);
  }
  // Overlong forms, surrogates and out-of-range values are not characters.
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  // kMin holds the smallest value that needs each length: C0 80 decodes to 0, below 0x80, and is
  // refused.
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return 0xFFFD; }
  i += static_cast<size_t>(len);
  return cp;
}

// Does not check the value; it expects a code point such as Next returns.
void Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {
constexpr bool In(char32_t cp, char32_t a, char32_t b) { return cp >= a && cp <= b; }
}  // namespace

// Code points that extend the cluster before them and so take over its face. Variation selectors
// and the zero-width joiner belong here, which keeps emoji sequences whole.
bool IsJoiner(char32_t cp) {
  return In(cp, 0x0300, 0x036F) ||   // combining diacritics
         In(cp, 0x1AB0, 0x1AFF) || In(cp, 0x1DC0, 0x1DFF) || In(cp, 0x20D0, 0x20FF) ||
         In(cp, 0xFE20, 0xFE2F) ||
         cp == 0x0E31 || In(cp, 0x0E34, 0x0E3A) || In(cp, 0x0E47, 0x0E4E) ||  // Thai marks
         In(cp, 0x0483, 0x0489) ||     // Cyrillic marks
         In(cp, 0x3099, 0x309A) ||     // kana voicing marks
         cp == 0x200D || In(cp, 0xFE00, 0xFE0F) || In(cp, 0xE0100, 0xE01EF) ||
         In(cp, 0x1F3FB, 0x1F3FF) ||   // skin tones
         In(cp, 0xE0020, 0xE007F) ||   // emoji tag sequences
         cp == 0x20E3;                 // keycap
}

// Includes the no-break spaces; Clusterize excludes those itself when it marks places to wrap.
// Line feeds are not spaces here.
bool IsSpace(char32_t cp) {
  return cp == ' ' || cp == '\t' || cp == 0x00A0 || cp == 0x3000 || In(cp, 0x2000, 0x200A) ||
         cp == 0x202F || cp == 0x205F;
}

bool IsHangul(char32_t cp) {
  return In(cp, 0xAC00, 0xD7A3) || In(cp, 0x1100, 0x11FF) || In(cp, 0x3130, 0x318F) ||
         In(cp, 0xA960, 0xA97F) || In(cp, 0xD7B0, 0xD7FF);
}
bool IsKana(char32_t cp) { return In(cp, 0x3040, 0x30FF) || In(cp, 0x31F0, 0x31FF) || In(cp, 0xFF66, 0xFF9F); }
bool IsHan(char32_t cp) {
  return In(cp, 0x4E00, 0x9FFF) || In(cp, 0x3400, 0x4DBF) || In(cp, 0x20000, 0x2FA1F) ||
         In(cp, 0xF900, 0xFAFF) || In(cp, 0x3005, 0x3007);
}
// Han, kana, CJK punctuation and full-width forms. Hangul syllables are left out, and callers test
// for them separately.
bool IsCjk(char32_t cp) {
  return IsHan(cp) || IsKana(cp) || In(cp, 0x3000, 0x303F) || In(cp, 0xFF00, 0xFFEF);
}
// Closing marks, in full-width and ASCII forms, that may not begin a line next to CJK text: a Han
// character and the 0x3002 after it stay together.
bool IsNoBreakBefore(char32_t cp) {
  switch (cp) {
    case 0x3001: case 0x3002: case 0xFF0C: case 0xFF0E: case 0xFF01: case 0xFF1F: case 0xFF09:
    case 0x300D: case 0x300F: case 0x3011: case 0x30FC: case 0x30FB: case 0xFF1A: case 0xFF1B:
    case ')': case '!': case '?': case ',': case '.': case ':': case ';':
    case 0x201D: case 0x2019: case 0x00BB: case 0x2026:  // closing quotes, ellipsis
      return true;
    default:
      return false;
  }
}
bool IsThai(char32_t cp) { return In(cp, 0x0E00, 0x0E7F); }
bool IsCyrillic(char32_t cp) { return In(cp, 0x0400, 0x052F); }
// Whole blocks, so text-style symbols such as those at 0x2600 count too. Clusterize prefers the
// emoji font unasked only from 0x1F000 up; below that it takes a following 0xFE0F.
bool IsEmoji(char32_t cp) {
  return In(cp, 0x1F300, 0x1FAFF) || In(cp, 0x2600, 0x27BF) || In(cp, 0x1F000, 0x1F2FF) ||
         In(cp, 0x2B00, 0x2BFF);
}

}  // namespace qv::utf8
