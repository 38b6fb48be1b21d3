/*
 * Turns script text into checked commands. ParseLine is the core: it strips the comment, splits
 * the line at blanks, checks the arguments and yields a command, nothing, or a message that names
 * the line. Parse runs it over a whole text and stops at the first bad line, Load reads a file
 * into memory for Parse, and Stream starts an empty named script for lines that arrive later.
 * ParseLine keeps nothing between calls, so whole files and streamed lines pass the same checks.
 */
#include "platform/automation/script.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace qv {
namespace {

// The result is a view into the caller's text. A '\r' is dropped at the end only, so lines ending
// in "\r\n" parse like those ending in "\n".
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A '#' at the start or after a blank begins a comment; "a#b" stays a name.
std::string_view StripComment(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) return s.substr(0, i);
  return s;
}

// The words are views into `s` and live only as long as its storage. A run of blanks separates
// once, so no empty word comes out.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// std::from_chars takes a minus sign but no plus, so one '+' is removed first. The end-pointer
// check refuses trailing text such as "5s", and isfinite refuses "inf" and "nan", which from_chars
// accepts. `out` may have been changed even when the result is false.
bool ParseDouble(std::string_view s, double& out) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// "1.5" fails because parsing stops at the dot, "-1" parses but fails the sign check, and a number
// too large for long long comes back as an error.
bool ParseCount(std::string_view s, long long& out) {
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && out >= 0;
}

// A bad line is shown in messages cut to a readable length.
std::string Echo(std::string_view s) {
  // A 100-byte text becomes its first 80 bytes followed by "... (100 bytes)".
  if (s.size() <= Script::kMaxEchoBytes) return std::string(s);
  return std::string(s.substr(0, Script::kMaxEchoBytes)) + "... (" + std::to_string(s.size()) + " bytes)";
}

}  // namespace

bool Script::ParseLine(std::string_view raw, int lineNo, const std::string& name, std::optional<ScriptCommand>& command,
                       std::string* error) {
  // Cleared first, so a command left from an earlier call cannot be taken for the result of a
  // blank or bad line.
  command.reset();
  std::string message;
  // Only records the message; the code after a call still runs. An empty message at the end is
  // what marks the line as good.
  auto fail = [&](const std::string& what) { message = name + ":" + std::to_string(lineNo) + ": " + what; };
  const std::string_view line = Trim(StripComment(raw));
  // The raw length counts, so an over-long line is refused even when most of it is a comment.
  if (raw.size() > kMaxLineBytes) {
    fail("the line is longer than " + std::to_string(kMaxLineBytes) + " bytes");
  } else if (!line.empty()) {
    // The trimmed line is not empty and starts with a non-blank, so words[0] exists and begins at
    // its first byte. That is why cutting cmd.size() bytes leaves exactly the arguments.
    const auto words = Words(line);
    const std::string_view cmd = words[0];
    const std::string rest = Echo(Trim(line.substr(cmd.size())));
    const size_t args = words.size() - 1;
    ScriptCommand c;
    c.line = lineNo;
    auto noArgs = [&](ScriptCommand::Kind k) {
      if (args != 0) return fail(Echo(cmd) + " takes no argument");
      c.kind = k;
    };
    // std::to_string on a double would print 3600.000000; the cast gives 3600.
    auto seconds = [](double v) { return std::to_string(static_cast<long long>(v)); };

    if (cmd == "wait") {
      c.kind = ScriptCommand::Kind::Wait;
      // The order matters: words[1] is read only once the count is known, and c.seconds is
      // compared only after it parsed.
      if (args != 1 || !ParseDouble(words[1], c.seconds) || c.seconds < 0 || c.seconds > kMaxWaitSeconds)
        fail("wait needs a number of seconds from 0 to " + seconds(kMaxWaitSeconds) + ", got '" + rest + "'");
    } else if (cmd == "frames") {
      c.kind = ScriptCommand::Kind::Frames;
      if (args != 1 || !ParseCount(words[1], c.count) || c.count > kMaxFrames)
        fail("frames needs a whole number from 0 to " + std::to_string(kMaxFrames) + ", got '" + rest + "'");
    } else if (cmd == "tap") {
      c.kind = ScriptCommand::Kind::Tap;
      c.text = std::string(Trim(line.substr(cmd.size())));  // names may hold blanks
      if (c.text.empty()) fail("tap needs an object name or path");
    } else if (cmd == "tap-tile") {
      c.kind = ScriptCommand::Kind::TapTile;
      if (args != 1 || !ParseCount(words[1], c.count))
        fail("tap-tile needs a tile index >= 0, got '" + rest + "'");
    } else if (cmd == "pointer") {
      c.kind = ScriptCommand::Kind::Pointer;
      double x = 0, y = 0;
      if (args != 3 || !ParseDouble(words[2], x) || !ParseDouble(words[3], y) || std::abs(x) > kMaxPointerPixels ||
          std::abs(y) > kMaxPointerPixels) {
        fail("pointer needs down|move|up X Y (pixels within " + seconds(kMaxPointerPixels) + "), got '" + rest + "'");
      } else if (words[1] == "down") {
        c.phase = PointerPhase::Down;
      } else if (words[1] == "move") {
        c.phase = PointerPhase::Move;
      } else if (words[1] == "up") {
        c.phase = PointerPhase::Up;
      } else {
        fail("pointer needs down|move|up, got '" + Echo(words[1]) + "'");
      }
      // Near the limit of 1000000 a float still resolves steps of 1/16 pixel.
      c.point = {static_cast<float>(x), static_cast<float>(y)};
    } else if (cmd == "background") {
      noArgs(ScriptCommand::Kind::Background);
    } else if (cmd == "foreground") {
      noArgs(ScriptCommand::Kind::Foreground);
    } else if (cmd == "quit") {
      noArgs(ScriptCommand::Kind::Quit);
    } else if (cmd == "network") {
      c.kind = ScriptCommand::Kind::Network;
      if (args == 1 && words[1] == "on") {
        c.on = true;
      } else if (args == 1 && words[1] == "off") {
        c.on = false;
      } else {
        fail("network needs on or off, got '" + rest + "'");
      }
    } else if (cmd == "clock") {
      c.kind = ScriptCommand::Kind::Clock;
      if (args != 1 || !ParseDouble(words[1], c.seconds) || std::abs(c.seconds) > kMaxClockSeconds)
        fail("clock needs +SECONDS (at most " + seconds(kMaxClockSeconds) + " either way), got '" + rest + "'");
    } else if (cmd == "dump") {
      c.kind = ScriptCommand::Kind::Dump;
      // No file name is allowed here; the empty text sends the dump to the output stream.
      c.text = std::string(Trim(line.substr(cmd.size())));
    } else if (cmd == "stats") {
      noArgs(ScriptCommand::Kind::Stats);
    } else if (cmd == "screenshot") {
      c.kind = ScriptCommand::Kind::Screenshot;
      c.text = std::string(Trim(line.substr(cmd.size())));
      if (c.text.empty()) fail("screenshot needs a file name");
    } else {
      fail("unknown command '" + Echo(cmd) + "'");
    }
    if (message.empty()) command = std::move(c);
  }
  if (!message.empty()) {
    if (error) *error = message;
    return false;
  }
  return true;
}

std::optional<Script> Script::Parse(std::string_view text, const std::string& name, std::string* error) {
  Script script = Stream(name);
  int lineNo = 0;
  size_t pos = 0;
  // `<=` together with the jump to size + 1 visits the last line even without a line break. For
  // "wait 1\nquit" (11 bytes) pos goes 0, 7, 12 and the loop ends.
  while (pos <= text.size()) {
    const size_t nl = text.find('\n', pos);
    const std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    std::optional<ScriptCommand> c;
    // Blank and comment lines are counted too, so the number in a message matches the line in the
    // file.
    if (!ParseLine(raw, ++lineNo, name, c, error)) return std::nullopt;
    if (c) script.commands_.push_back(std::move(*c));
  }
  return script;
}

Script Script::Stream(const std::string& name) {
  Script script;
  script.name_ = name;
  return script;
}

std::optional<Script> Script::Load(const std::filesystem::path& path, std::string* error) {
  // Read with every error checked: a folder or a file that fails half-way is no script, never an empty one.
  const std::string name = path.string();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::string text;
  bool ok = f != nullptr;
  if (f) {
    char buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before fclose.
    ok = std::ferror(f) == 0;
    std::fclose(f);
  }
  if (!ok) {
    if (error) *error = name + ": cannot read the script";
    return std::nullopt;
  }
  return Parse(text, name, error);
}

}  // namespace qv
