/*
 * Plays script commands against the engine, called once before each frame. BeforeFrame first works
 * off a queue of small steps; when that is empty it hands the next command to Execute, which acts
 * at once or queues new steps. It returns nothing when a frame must pass and an exit code when the
 * script is over. Once the commands run out, a line source, if set, supplies more. Taps find their
 * targets through the static lookup functions, whose name resolver and tile locator are shared by
 * all drivers.
 */
#include "platform/automation/script_driver.h"

#include <iostream>

#include "platform/automation/state_dump.h"
#include "platform/core/app_pause.h"
#include "platform/core/engine.h"
#include "platform/core/file_write.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/reachability.h"
#include "platform/core/safe_json.h"
#include "platform/core/scene_manager.h"
#include "platform/core/stop_signal.h"
#include "platform/render/renderer2d.h"
#include "platform/time/game_clock.h"
#include "platform/time/wall_clock.h"

namespace qv {
namespace {
// Fixed steps of 1/60 s add up to 0.5 s only within rounding.
constexpr double kClockEpsilon = 1e-6;

bool Usable(const GameObject& o) { return o.activeInHierarchy() && !o.destroyPending(); }

// Depth first, a parent before its children, and the first match wins.
GameObject* FirstByName(GameObject& o, std::string_view name) {
  if (o.name() == name && Usable(o)) return &o;
  if (!Usable(o)) return nullptr;  // nothing below an inactive object is active
  for (const auto& ch : o.children())
    if (GameObject* g = FirstByName(*ch, name)) return g;
  return nullptr;
}

// Follows a path below `o`, trying every child of a matching name (names need not be unique).
GameObject* FollowPath(GameObject& o, std::string_view path) {
  // "Panel/Ok" is split into "Panel" and "Ok", then "Ok" and an empty rest, at which point the
  // object reached is the answer. If one child named "Panel" has no "Ok", the loop goes on to the
  // next "Panel".
  if (!Usable(o)) return nullptr;
  if (path.empty()) return &o;
  const size_t slash = path.find('/');
  const std::string_view part = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  for (const auto& ch : o.children())
    if (ch->name() == part)
      if (GameObject* g = FollowPath(*ch, rest)) return g;
  return nullptr;
}

// Path anchored anywhere: `o` matches the first segment and the rest follows below it.
GameObject* PathBelowAny(GameObject& o, std::string_view first, std::string_view rest) {
  // Only the first segment may match at any depth; the later ones must be direct children, one
  // level each.
  if (!Usable(o)) return nullptr;
  if (o.name() == first)
    if (GameObject* g = FollowPath(o, rest)) return g;
  for (const auto& ch : o.children())
    if (GameObject* g = PathBelowAny(*ch, first, rest)) return g;
  return nullptr;
}

// Scene roots are searched before persistent ones, so a scene object wins over a persistent one
// that matches equally. `fn` returns nullptr to let the search go on.
template <class Fn>
GameObject* OverRoots(Fn fn) {
  const SceneManager& scenes = Engine::Get().scenes();
  for (const auto* list : {&scenes.sceneRoots(), &scenes.persistentRoots()})
    for (const auto& r : *list)
      if (GameObject* g = fn(*r)) return g;
  return nullptr;
}

// A local static is built on first use, so a locator can be set at any time, even before a driver
// exists.
ScriptDriver::TileLocator& Locator() {
  static ScriptDriver::TileLocator locator;
  return locator;
}

ScriptDriver::NameResolver& Resolver() {
  static ScriptDriver::NameResolver resolver;
  return resolver;
}
}  // namespace

ScriptDriver::ScriptDriver(Engine& engine, Script script, Screenshot screenshot)
    : engine_(engine), script_(std::move(script)), screenshot_(std::move(screenshot)), out_(&std::cout),
      err_(&std::cerr) {
  // The lambda holds `this`, so the driver must stay at its address as long as this injector is in
  // use.
  inject_ = [this](const PointerEvent& e) { engine_.input().Inject(e); };
}

// Lookup

void ScriptDriver::SetNameResolver(NameResolver resolver) { Resolver() = std::move(resolver); }

GameObject* ScriptDriver::FindActive(std::string_view nameOrPath) {
  // An inactive object from the resolver is not accepted; the scene search below then gets its
  // turn.
  if (Resolver())
    if (GameObject* g = Resolver()(nameOrPath); g && Usable(*g)) return g;
  const size_t slash = nameOrPath.find('/');
  if (slash == std::string_view::npos)
    return OverRoots([&](GameObject& r) { return FirstByName(r, nameOrPath); });
  const std::string_view first = nameOrPath.substr(0, slash), rest = nameOrPath.substr(slash + 1);
  // All roots are tried as the start of the path before any deeper object, so a match from a root
  // wins over one buried in another tree.
  if (GameObject* g = OverRoots([&](GameObject& r) { return r.name() == first ? FollowPath(r, rest) : nullptr; }))
    return g;
  return OverRoots([&](GameObject& r) { return PathBelowAny(r, first, rest); });
}

GameObject* ScriptDriver::FindActiveBelow(GameObject& root, std::string_view nameOrPath) {
  const size_t slash = nameOrPath.find('/');
  if (slash == std::string_view::npos) return FirstByName(root, nameOrPath);
  return PathBelowAny(root, nameOrPath.substr(0, slash), nameOrPath.substr(slash + 1));
}

void ScriptDriver::SetTileLocator(TileLocator locator) { Locator() = std::move(locator); }

std::optional<GameObject*> ScriptDriver::FindTile(long long index) {
  if (!Locator()) return std::nullopt;
  const std::optional<GameObject*> tile = Locator()(index);
  // An inactive tile counts as no tile, which keeps it apart from the empty result that means no
  // board.
  if (tile && *tile && !Usable(**tile)) return nullptr;
  return tile;
}

Vec2 ScriptDriver::TapPoint(const GameObject& obj) {
  Renderer2D& r = Engine::Get().renderer();
  if (auto rect = r.ScreenRectOf(obj)) return rect->Center();
  return r.WorldToScreen(obj.position().xy());
}

// Running

void ScriptDriver::Fail(const ScriptCommand& c, const std::string& what) {
  *err_ << script_.Where(c) << what << std::endl;
  log::Errorf("ScriptDriver:Run => {}{}", script_.Where(c), what);
}

void ScriptDriver::QueueTap(const Vec2& at) {
  // Press, let a frame deliver it, release, and let a frame deliver that: what a quick finger does.
  ops_.push_back({Op::Kind::Inject, {PointerPhase::Down, at, 0}});
  ops_.push_back({Op::Kind::Frames, {}, 1});
  // The release reuses the point worked out before the press, even if the object moves in the
  // frame between.
  ops_.push_back({Op::Kind::Inject, {PointerPhase::Up, at, 0}});
  ops_.push_back({Op::Kind::Frames, {}, 1});
}

bool ScriptDriver::Execute(const ScriptCommand& c, bool& quit) {
  using K = ScriptCommand::Kind;
  switch (c.kind) {
    // The end is stored as an absolute time: "wait 0.5" run at 12.0 waits until 12.5.
    case K::Wait:
      // Measured on the game clock's unscaled time, so a game that sets its time scale to 0 cannot stall it.
      ops_.push_back({Op::Kind::WaitUntil, {}, 0, engine_.gameClock().unscaledTime() + c.seconds});
      return true;
    case K::Frames:
      ops_.push_back({Op::Kind::Frames, {}, c.count});
      return true;
    case K::Tap: {
      // The lookup happens when the command runs, so an object created during an earlier wait is
      // found. One that is not there yet fails the script at once, so the script has to wait for
      // it first.
      GameObject* target = FindActive(c.text);
      if (!target) {
        Fail(c, "no active object '" + c.text + "'");
        return false;
      }
      QueueTap(TapPoint(*target));
      return true;
    }
    case K::TapTile: {
      const std::optional<GameObject*> tile = FindTile(c.count);
      if (!tile) {
        Fail(c, "tap-tile " + std::to_string(c.count) + ": there is no board");
        return false;
      }
      if (!*tile) {
        Fail(c, "tap-tile " + std::to_string(c.count) + ": the board has no active tile " + std::to_string(c.count));
        return false;
      }
      QueueTap(TapPoint(**tile));
      return true;
    }
    case K::Pointer:
      // The frame after each event keeps events apart: down, move and up take three frames.
      ops_.push_back({Op::Kind::Inject, {c.phase, c.point, 0}});
      ops_.push_back({Op::Kind::Frames, {}, 1});
      return true;
    case K::Background:
    case K::Foreground:
      // No step is queued here or for network and clock, so the next command runs before the same
      // frame.
      AppPause::Report(c.kind == K::Background);
      return true;
    case K::Network:
      Reachability::SetForcedOffline(!c.on);
      return true;
    case K::Clock:
      engine_.wallClock().Advance(c.seconds);
      return true;
    case K::Dump:
    case K::Stats: {
      const std::string text =
          SafeJson::Dump(c.kind == K::Dump ? StateDump::Build(engine_) : StateDump::Stats(engine_));
      if (c.text.empty()) {
        // One line, flushed, so a program reading standard output sees it before it sends the next command.
        *out_ << text << std::endl;
        // Checked after std::endl has flushed, so a write error that shows up only at the flush is
        // caught too.
        if (!*out_) {
          Fail(c, "cannot write the dump to standard output");
          return false;
        }
        return true;
      }
      std::string why;
      if (!WriteFileWhole(c.text, text + "\n", &why)) {
        Fail(c, "cannot write the dump to '" + c.text + "': " + why);
        return false;
      }
      return true;
    }
    case K::Screenshot:
      if (!screenshot_ || !screenshot_(c.text)) {
        Fail(c, "cannot save the screenshot '" + c.text + "'");
        return false;
      }
      return true;
    case K::Quit:
      quit = true;
      return true;
  }
  return true;
}

std::optional<int> ScriptDriver::ReadStreamedLine() {
  const std::optional<LineReader::Line> line = source_();
  if (!line) {
    // The source returns nothing for a stop signal as well as for the end of input, so the signal
    // is asked about first to keep its exit code.
    if (StopSignal::Pending()) return StopSignal::ExitCode();
    return kExitOk;  // the end of input ends the script
  }
  // Counted before the checks, so messages name this line, and blank lines count as well.
  ++streamLine_;
  std::string error;
  std::optional<ScriptCommand> c;
  // The reader has cut such a line, and its beginning alone could pass as a valid command, so the
  // flag is tested before parsing.
  if (line->tooLong) {
    error = script_.name() + ":" + std::to_string(streamLine_) + ": the line is longer than " +
            std::to_string(Script::kMaxLineBytes) + " bytes";
  } else if (Script::ParseLine(line->text, streamLine_, script_.name(), c, &error)) {
    if (c) script_.Add(std::move(*c));
    return std::nullopt;
  }
  *err_ << error << std::endl;
  log::Errorf("ScriptDriver:Run => {}", error);
  return kExitFailed;
}

std::optional<int> ScriptDriver::BeforeFrame() {
  // Ctrl-C or SIGTERM stop the script at once, even in the middle of a long wait.
  if (StopSignal::Pending()) return StopSignal::ExitCode();
  // Keeps going until something needs a frame, so several commands may run in one call.
  for (;;) {
    if (!ops_.empty()) {
      Op& op = ops_.front();
      switch (op.kind) {
        case Op::Kind::Inject:
          inject_(op.event);
          ops_.pop_front();
          continue;
        case Op::Kind::Frames:
          // "frames 0" passes no frame; without this test the count would drop to -1 and never
          // meet zero.
          if (op.frames <= 0) {
            ops_.pop_front();
            continue;
          }
          // With a count of 3, three calls return nothing (3 to 2, 2 to 1, 1 to 0) and the fourth
          // moves on.
          if (--op.frames == 0) ops_.pop_front();
          return std::nullopt;
        case Op::Kind::WaitUntil:
          // A clock at 12.4999999 meets a target of 12.5, which saves a superfluous frame.
          if (engine_.gameClock().unscaledTime() + kClockEpsilon >= op.until) {
            ops_.pop_front();
            continue;
          }
          return std::nullopt;
      }
    }
    if (next_ >= script_.commands().size()) {
      if (!source_) return kExitOk;
      // Everything streamed so far has run: drop it, or a bot playing for hours grows the list.
      script_.ClearCommands();
      // Must go with the clearing: the next line is stored at index 0, and an old, higher index
      // would skip it.
      next_ = 0;
      // A source that blocks, as LineReader::Next does, holds the game between frames until a line
      // arrives. A blank line adds no command, and the loop comes back here for another.
      if (std::optional<int> code = ReadStreamedLine()) return code;
      continue;
    }
    const ScriptCommand& c = script_.commands()[next_++];
    bool quit = false;
    if (!Execute(c, quit)) return kExitFailed;
    if (quit) return kExitOk;
  }
}

}  // namespace qv
