// Shared pieces of the fuzz targets: quiet logs, input splitting and property checks.
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//     qv::fuzz::Quiet();
//     qv::fuzz::Input in(data, size);
//     const uint8_t mode = in.Byte();   // picks what the rest of the input is
//     Parse(in.Rest());
//     return 0;
//   }
//
// A broken property calls Fail, which aborts, so libFuzzer (or the replay test) reports the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::fuzz {

// Logs off: a target logs on nearly every input, and the console would cost more than the parsing.
// QV_FUZZ_LOG=1 keeps them, to look into one input.
void Quiet();

// Prints `what` and aborts (the crash libFuzzer records).
[[noreturn]] void Fail(std::string_view what);
inline void Check(bool ok, std::string_view what) {
  if (!ok) Fail(what);
}

// The input read front to back: leading bytes choose a mode, the rest is the text under test.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : text_(reinterpret_cast<const char*>(data), size) {}
  // The next byte; 0 once the input is used up.
  uint8_t Byte();
  // Everything not yet read.
  std::string_view Rest() const { return text_.substr(pos_); }
  // The rest cut at every `separator`: the pieces of an input made of several texts.
  std::vector<std::string_view> Split(std::string_view separator) const;

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Separates the texts of a many-text input (several stored values, several table files).
inline constexpr std::string_view kSeparator = "\n\x1e\n";

}  // namespace qv::fuzz
