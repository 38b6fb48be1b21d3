// Automation script lines (a QA file, a driving program on standard input): a line is refused with
// a message naming its place, or becomes a command within the limits a line may ask for.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/automation/script.h"

using qv::Script;
using qv::ScriptCommand;

namespace {
void CheckCommand(const ScriptCommand& c) {
  using K = ScriptCommand::Kind;
  qv::fuzz::Check(std::isfinite(c.seconds) && std::isfinite(c.point.x) && std::isfinite(c.point.y),
                  "a command with a number that is not finite");
  if (c.kind == K::Wait) qv::fuzz::Check(c.seconds >= 0 && c.seconds <= Script::kMaxWaitSeconds, "wait out of range");
  if (c.kind == K::Frames) qv::fuzz::Check(c.count >= 0 && c.count <= Script::kMaxFrames, "frames out of range");
  if (c.kind == K::Clock) qv::fuzz::Check(std::fabs(c.seconds) <= Script::kMaxClockSeconds, "clock out of range");
  if (c.kind == K::Pointer)
    qv::fuzz::Check(std::fabs(c.point.x) <= Script::kMaxPointerPixels && std::fabs(c.point.y) <= Script::kMaxPointerPixels,
                    "pointer out of range");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::Quiet();
  qv::fuzz::Input in(data, size);
  const std::string_view text = in.Rest();

  std::string error;
  const std::optional<Script> script = Script::Parse(text, "fuzz.qvs", &error);
  if (script) {
    for (const ScriptCommand& c : script->commands()) CheckCommand(c);
  } else {
    qv::fuzz::Check(error.rfind("fuzz.qvs:", 0) == 0, "a refused script without its name and line");
    qv::fuzz::Check(error.size() < 400, "a message that echoes a whole bad line");
  }

  // The same text one line at a time, as a driving program sends it.
  size_t start = 0;
  int lineNo = 1;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::optional<ScriptCommand> command;
    std::string lineError;
    if (Script::ParseLine(text.substr(start, end - start), lineNo, "stdin", command, &lineError)) {
      if (command) CheckCommand(*command);
    } else {
      qv::fuzz::Check(!lineError.empty(), "a refused line without a message");
      if (script) qv::fuzz::Fail("a line refused alone passed in the whole script");
    }
    start = end + 1;
    ++lineNo;
  }
  return 0;
}
