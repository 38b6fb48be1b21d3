// UTF-8 decoding and encoding, and the character classes text layout cares about.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::utf8 {

// Decodes the code point at `i` and advances `i`; malformed bytes decode as U+FFFD one byte at a time.
char32_t Next(std::string_view s, size_t& i);
void Append(std::string& out, char32_t cp);

// Characters that never start a run of their own: they belong to the character before them.
bool IsJoiner(char32_t cp);  // combining marks, ZWJ, variation selectors, emoji modifiers
bool IsSpace(char32_t cp);
// Scripts that break lines between any two characters.
bool IsCjk(char32_t cp);
// CJK punctuation that must not begin a line.
bool IsNoBreakBefore(char32_t cp);
bool IsThai(char32_t cp);
bool IsHangul(char32_t cp);
bool IsKana(char32_t cp);
bool IsHan(char32_t cp);
bool IsCyrillic(char32_t cp);
bool IsEmoji(char32_t cp);

}  // namespace qv::utf8
