// An automation script: one command per line, checked as a whole before it runs (or line by line as
// the lines arrive, when a program drives the game through standard input).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/input_system.h"

namespace qv {

struct ScriptCommand {
  enum class Kind { Wait, Frames, Tap, TapTile, Pointer, Background, Foreground, Network, Clock, Dump, Stats, Screenshot, Quit };
  Kind kind = Kind::Quit;
  int line = 0;              // 1-based line in the file
  double seconds = 0;        // wait, clock
  long long count = 0;       // frames, tile index
  PointerPhase phase = PointerPhase::Down;
  Vec2 point;                // pointer, in screen pixels
  bool on = false;           // network
  std::string text;          // tap target, dump or screenshot file
};

class Script {
 public:
  // What one line may ask for, so that no line can stall the game or overflow a clock.
  static constexpr double kMaxWaitSeconds = 3600;           // wait
  static constexpr long long kMaxFrames = 1000000;          // frames
  static constexpr double kMaxClockSeconds = 315360000;     // clock, either way (ten years)
  static constexpr double kMaxPointerPixels = 1000000;      // pointer X and Y, either way
  static constexpr size_t kMaxLineBytes = 1 << 20;          // longer lines are refused
  static constexpr size_t kMaxEchoBytes = 80;               // of a bad line, messages show this much

  // Parses the whole text; on the first bad line returns nothing and sets `error` to
  // "NAME:LINE: what is wrong".
  static std::optional<Script> Parse(std::string_view text, const std::string& name, std::string* error);
  // Reads and parses a file; "NAME: cannot read the script" when it cannot be read whole.
  static std::optional<Script> Load(const std::filesystem::path& path, std::string* error);
  // An empty script that lines are added to as they arrive.
  static Script Stream(const std::string& name);

  // Parses one line. False with `error` ("NAME:LINE: what is wrong") for a bad line; true with
  // `command` empty for a blank or comment line.
  static bool ParseLine(std::string_view raw, int lineNo, const std::string& name, std::optional<ScriptCommand>& command,
                        std::string* error);
  void Add(ScriptCommand c) { commands_.push_back(std::move(c)); }
  // Forgets the commands added so far (a stream drops what it has run, so a long one stays small).
  void ClearCommands() { commands_.clear(); }

  const std::string& name() const { return name_; }
  const std::vector<ScriptCommand>& commands() const { return commands_; }
  // "NAME:LINE: " for messages about a command.
  std::string Where(const ScriptCommand& c) const { return name_ + ":" + std::to_string(c.line) + ": "; }

 private:
  std::string name_;
  std::vector<ScriptCommand> commands_;
};

}  // namespace qv
