// JSON from outside the program (stored records, templates, configuration, server answers, tables):
// read with a nesting limit, written with bad UTF-8 bytes replaced, so neither can crash the game.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qv {

class SafeJson {
 public:
  // Deeper than this no file or answer of ours goes; anything deeper is refused before it is parsed,
  // so no recursive walk (copy, dump, comparison) can run out of stack on it.
  static constexpr int kMaxDepth = 128;

  // True when no array or object in `text` opens below `maxDepth` levels (strings are skipped).
  static bool DepthWithin(std::string_view text, int maxDepth = kMaxDepth);

  // The parsed value, or a discarded one when `text` is not JSON or is nested too deep (logged with
  // `what`, the name of the input).
  template <class J = nlohmann::json>
  static J Parse(std::string_view text, std::string_view what) {
    if (!DepthWithin(text)) {
      LogTooDeep(what, text.size());
      return J(J::value_t::discarded);
    }
    return J::parse(text.begin(), text.end(), nullptr, false);
  }

  // The text of `j`; bytes that are not UTF-8 become U+FFFD instead of throwing.
  template <class J>
  static std::string Dump(const J& j, int indent = -1) {
    return j.dump(indent, ' ', false, J::error_handler_t::replace);
  }

 private:
  static void LogTooDeep(std::string_view what, size_t size);
};

}  // namespace qv
