// An automation script: one command per line, checked as a whole before it runs.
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
  enum class Kind { Wait, Frames, Tap, TapTile, Pointer, Background, Foreground, Network, Clock, Dump, Screenshot, Quit };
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
  // Parses the whole text; on the first bad line returns nothing and sets `error` to
  // "NAME:LINE: what is wrong".
  static std::optional<Script> Parse(std::string_view text, const std::string& name, std::string* error);
  static std::optional<Script> Load(const std::filesystem::path& path, std::string* error);

  const std::string& name() const { return name_; }
  const std::vector<ScriptCommand>& commands() const { return commands_; }
  // "NAME:LINE: " for messages about a command.
  std::string Where(const ScriptCommand& c) const { return name_ + ":" + std::to_string(c.line) + ": "; }

 private:
  std::string name_;
  std::vector<ScriptCommand> commands_;
};

}  // namespace qv
