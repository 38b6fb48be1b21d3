/*
 * Gives the fuzz targets their shared behaviour: logs are silenced once per process, a broken
 * property ends the process, and an input is consumed through one read position. Byte moves that
 * position while Split starts from it without moving it, so mode bytes must be taken first.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include <spdlog/spdlog.h>

#include "platform/core/log.h"

namespace qv::fuzz {

void Quiet() {
  static const bool done = [] {
    // Only the variable's presence counts, so even QV_FUZZ_LOG=0 keeps the logs.
    if (std::getenv("QV_FUZZ_LOG")) return true;  // logs kept when looking into one input
    log::SetConsoleLevel(log::Level::Error);
    spdlog::set_level(spdlog::level::off);
    return true;
  }();
  (void)done;
}

void Fail(std::string_view what) {
  // The length is passed along because a string_view need not end in a null character.
  std::fprintf(stderr, "fuzz property broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

uint8_t Input::Byte() {
  if (pos_ >= text_.size()) return 0;
  return static_cast<uint8_t>(text_[pos_++]);
}

std::vector<std::string_view> Input::Split(std::string_view separator) const {
  std::vector<std::string_view> pieces;
  std::string_view rest = Rest();
  for (;;) {
    // The separator must not be empty: it would be found at 0 each time and the loop would never
    // end.
    const size_t at = rest.find(separator);
    if (at == std::string_view::npos) break;
    pieces.push_back(rest.substr(0, at));
    rest.remove_prefix(at + separator.size());
  }
  // Added even when empty, so the result has at least one piece, and a text ending in a separator
  // gives a last empty one.
  pieces.push_back(rest);
  return pieces;
}

}  // namespace qv::fuzz
