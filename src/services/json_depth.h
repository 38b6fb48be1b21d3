// A guard for outside JSON: copying or writing a deeply nested document recurses once per level,
// so answers and files nested deeper than the game's records ever are refused before parsing.
#pragma once

#include <string_view>

namespace qv {

inline constexpr int kMaxOutsideJsonDepth = 32;

// True when no array or object in the text is nested deeper than `maxDepth` (strings skipped).
inline bool JsonDepthWithin(std::string_view text, int maxDepth = kMaxOutsideJsonDepth) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace qv
