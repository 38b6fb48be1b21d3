/*
 * A single pass over the raw characters counts open brackets without building any values.
 */
#include "platform/core/safe_json.h"

#include "platform/core/log.h"

namespace qv {

bool SafeJson::DepthWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      // The character after a backslash is consumed here, so an escaped quote does not end the
      // string.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 2, "[[1]]" passes and "[[[" fails at its third bracket.
      if (++depth > maxDepth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

void SafeJson::LogTooDeep(std::string_view what, size_t size) {
  log::Errorf("SafeJson:Parse => {} ({} characters) is nested deeper than {} levels; refused", what, size, kMaxDepth);
}

}  // namespace qv
