// Runs an automation script against the live game, between frames, through the normal input path.
#pragma once

#include <deque>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/line_reader.h"
#include "platform/automation/script.h"
#include "platform/core/math.h"
#include "platform/input/input_system.h"

namespace qv {

class Engine;
class GameObject;

class ScriptDriver {
 public:
  // Exit codes: the script ended or said quit; a command failed.
  static constexpr int kExitOk = 0;
  static constexpr int kExitFailed = 2;

  using Screenshot = std::function<bool(const std::string& path)>;
  using Injector = std::function<void(const PointerEvent&)>;

  ScriptDriver(Engine& engine, Script script, Screenshot screenshot);

  // After the script's own commands, further lines come from `source` as they arrive (standard input
  // driven by another program), each checked and run in turn; the end of input ends the script.
  using LineSource = std::function<std::optional<LineReader::Line>()>;
  void StreamFrom(LineSource source) { source_ = std::move(source); }

  // Runs the commands due before the next frame. Nothing: step a frame and call again; a value: the
  // script is over with that exit code (128 + the signal when SIGINT or SIGTERM stopped it).
  std::optional<int> BeforeFrame();

  // Where dumps (stdout) and failures (stderr) are written; tests capture them.
  void SetStreams(std::ostream* out, std::ostream* err) { out_ = out; err_ = err; }
  // Where pointer events go; by default the engine's input system.
  void SetInjector(Injector inject) { inject_ = std::move(inject); }
  // Commands kept in memory (a stream keeps only those not yet run).
  size_t heldCommands() const { return script_.commands().size(); }

  // Object lookup shared with tests and tools
  // An active object by name anywhere, or by path "Root/child" (from a root first, else below any object).
  static GameObject* FindActive(std::string_view nameOrPath);
  // The same lookup below one object only (a popup): by name, or a path anchored at any object below it.
  static GameObject* FindActiveBelow(GameObject& root, std::string_view nameOrPath);
  // The board tells the driver how a tile index maps to its object. The locator returns nothing when no
  // board is showing, nullptr when the board has no such tile. Without a locator there is no board.
  using TileLocator = std::function<std::optional<GameObject*>(long long index)>;
  static void SetTileLocator(TileLocator locator);
  // The active tile object of the index; nothing when there is no board, nullptr when there is no such tile.
  static std::optional<GameObject*> FindTile(long long index);
  // A game layer may resolve names before the scene-wide search (the popups on top of the screen);
  // the resolver returns nullptr for names that are not its own.
  using NameResolver = std::function<GameObject*(std::string_view nameOrPath)>;
  static void SetNameResolver(NameResolver resolver);
  // Centre of the object's screen rectangle, or of its position when it shows nothing.
  static Vec2 TapPoint(const GameObject& obj);

 private:
  // Small steps a command expands to.
  struct Op {
    enum class Kind { Inject, Frames, WaitUntil } kind;
    PointerEvent event;
    long long frames = 0;
    double until = 0;
  };

  // Runs one command; false when it failed (message written).
  bool Execute(const ScriptCommand& c, bool& quit);
  // Reads, checks and adds the next streamed line; an exit code when the stream ended or was bad.
  std::optional<int> ReadStreamedLine();
  void Fail(const ScriptCommand& c, const std::string& what);
  void QueueTap(const Vec2& at);

  Engine& engine_;
  Script script_;
  Screenshot screenshot_;
  Injector inject_;
  std::ostream* out_;
  std::ostream* err_;
  size_t next_ = 0;
  LineSource source_;
  int streamLine_ = 0;
  std::deque<Op> ops_;
};

}  // namespace qv
