// quorvel: the game's entry point — command line, backend choice, start scene, the frame loop.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <SDL.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "app/game_boot.h"
#include "board/board_boot.h"
#include "board/level_play_scene.h"
#include "platform/automation/script.h"
#include "platform/automation/script_driver.h"
#include "platform/backend/frame_loop.h"
#include "platform/backend/headless_backend.h"
#include "platform/backend/sdl_backend.h"
#include "platform/core/app_paths.h"
#include "platform/core/engine.h"
#include "platform/core/instance_lock.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/core/stop_signal.h"

namespace {

// Turns the command line into one run: options are checked, the data folder is set and locked, a
// script is loaded, then the engine is built, BootGame registers the scenes, the backend opens and
// the frame loop runs. The order matters: BootGame reads the player's records from the data
// folder, and a scene name can be looked up only once the scenes are registered. A failure before
// the loop prints its reason on stderr and returns one of the two codes below; after that the exit
// code is the loop's.
constexpr int kExitUsage = 2;    // bad command line, unknown scene, bad script
constexpr int kExitNoStart = 1;  // the data folder or the platform cannot be opened
// Seconds per headless frame: finer steps would make a wait take for ever, coarser ones skip the game.
constexpr double kMinStep = 0.001;
constexpr double kMaxStep = 1.0;

// A seed is a plain decimal number that fits 64 bits: no sign, no wrapping.
bool ParseSeed(const std::string& text, uint64_t& seed) {
  // The digit test comes first so that signs, spaces and an empty text are refused before any
  // conversion.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  // from_chars reports a number too large for 64 bits instead of wrapping it, so
  // 18446744073709551615 passes and 18446744073709551616 is refused with seed left as it was.
  const auto r = std::from_chars(text.data(), text.data() + text.size(), seed);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Writes w and h only on success, so the caller's values survive a refused text.
bool ParseSize(const std::string& text, int& w, int& h) {
  int cw = 0, ch = 0;
  char x = 0, extra = 0;
  // The fourth field is there to catch trailing text: "540x960" fills three fields and passes,
  // "540x960p" fills four and "540" just one, so both are refused.
  if (std::sscanf(text.c_str(), "%d%c%d%c", &cw, &x, &ch, &extra) != 3 || (x != 'x' && x != 'X')) return false;
  if (cw < 1 || ch < 1 || cw > 16384 || ch > 16384) return false;
  w = cw;
  h = ch;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Ctrl-C and SIGTERM are ours (the frame loop and the script stop with 130 / 143), not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  qv::StopSignal::Install();

  CLI::App cli{"Quorvel, a tile-matching puzzle game.", "quorvel"};
  bool headless = false;
  // Optional, so that a folder given as an empty text can be told from one not given at all.
  std::optional<std::string> dataDir;
  // Kept as text so that ParseSeed, with its stricter rules, does the conversion.
  std::string seedText = "0";
  uint64_t seed = 0;
  std::string scriptPath;
  std::string sceneName;
  double step = 1.0 / 60;
  std::string size = "540x960";
  std::string levelFile;
  int levelNumber = 0;
  cli.add_flag("--headless", headless, "Run without a window (scripts, bots, CI)");
  cli.add_option("--data-dir", dataDir, "Folder of the player's data (default $XDG_DATA_HOME/quorvel)");
  cli.add_option("--seed", seedText, "Seed of the game's random source, 0 to 18446744073709551615 (0: from the clock)");
  cli.add_option("--script", scriptPath,
                 "Automation script to run, one command per line; '-' reads the commands from standard input as they "
                 "arrive");
  cli.add_option("--scene", sceneName, "Scene to start in");
  cli.add_option("--step", step, "Seconds per frame when headless, 0.001 to 1")
      ->check(CLI::Range(kMinStep, kMaxStep));
  cli.add_option("--size", size, "Screen size in pixels, WIDTHxHEIGHT (headless) or window size");
  cli.add_option("--level-file", levelFile, "Play this level template (JSON) in the level-play scene");
  // The range applies to a given value only, so the initial 0 keeps meaning that no level was
  // asked for.
  cli.add_option("--level", levelNumber, "Play level N (from --level-file, else from the game's levels)")
      ->check(CLI::Range(1, 2730));
  cli.set_version_flag("--version", std::string("quorvel ") + QV_VERSION);
  cli.footer(
      "Script commands, one per line ('#' starts a comment):\n"
      "  wait SECONDS | frames N | tap NAME_OR_PATH | tap-tile K | pointer down|move|up X Y\n"
      "  background | foreground | network on|off | clock +SECONDS | dump [FILE] | stats\n"
      "  screenshot FILE.png | quit\n"
      "One line asks for at most: wait 3600 seconds, frames 1000000, clock 315360000 seconds either way,\n"
      "pointer coordinates within 1000000 pixels; a line is at most 1 MiB. 'dump' without a file writes\n"
      "one JSON line to standard output; 'stats' writes one line of heap,\n"
      "cache and frame-time figures there.\n"
      "Exit codes: 0 the script ended or quit, 2 a bad command line or script line (or a dump or screenshot\n"
      "that could not be written), 1 no start (data folder unusable or in use by another copy of the game),\n"
      "130 / 143 stopped by SIGINT / SIGTERM.");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version requests also arrive here as exceptions. cli.exit prints the text and gives
    // 0 for those; the library's various error codes are all folded into 2.
    const int code = cli.exit(e);
    return code == 0 ? 0 : kExitUsage;
  }

  // Logs go to stderr so stdout carries only what scripts ask for (dumps).
  spdlog::set_default_logger(spdlog::stderr_color_mt("quorvel"));
  spdlog::set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");

  int width = 540, height = 960;
  if (!ParseSize(size, width, height)) {
    std::fprintf(stderr, "quorvel: --size needs WIDTHxHEIGHT, got '%s'\n", size.c_str());
    return kExitUsage;
  }

  // Written as a negated range because comparisons with NaN are false: "--step nan" fails the
  // inner test and so is refused.
  if (!(step >= kMinStep && step <= kMaxStep)) {  // also refuses NaN
    std::fprintf(stderr, "quorvel: --step needs seconds from %g to %g\n", kMinStep, kMaxStep);
    return kExitUsage;
  }
  if (!ParseSeed(seedText, seed)) {
    std::fprintf(stderr, "quorvel: --seed needs a whole number from 0 to 18446744073709551615, got '%s'\n",
                 seedText.c_str());
    return kExitUsage;
  }
  // An empty folder name would quietly mean the player's own profile.
  if (dataDir && dataDir->empty()) {
    std::fprintf(stderr, "quorvel: --data-dir needs a folder name\n");
    return kExitUsage;
  }

  const std::filesystem::path data = dataDir ? std::filesystem::path(*dataDir) : qv::AppPaths::DefaultDataDir();
  // Must come before BootGame, which opens the player's store in this folder.
  if (!qv::AppPaths::SetDataDir(data)) {
    std::fprintf(stderr, "quorvel: cannot use the data folder '%s'\n", data.string().c_str());
    return kExitNoStart;
  }
  // One game per data folder: a second copy would race the first for the player's store.
  qv::InstanceLock lock;
  // The lock object is declared before the engine, so it is destroyed after it and lives through
  // the whole run.
  if (std::string why; !lock.Acquire(qv::InstanceLock::DefaultPath(data), &why)) {
    std::fprintf(stderr, "quorvel: the data folder '%s' is in use by another copy of the game (%s); close it first\n",
                 data.string().c_str(), why.c_str());
    return kExitNoStart;
  }

  // The whole script is checked before anything starts; from standard input each line is checked as it comes.
  const bool streamed = scriptPath == "-";
  // Empty means no script was asked for; this later decides both fast-forwarding and whether a
  // driver is made.
  std::optional<qv::Script> script;
  if (streamed) {
    script = qv::Script::Stream("stdin");
  } else if (!scriptPath.empty()) {
    std::string error;
    script = qv::Script::Load(scriptPath, &error);
    if (!script) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return kExitUsage;
    }
  }

  qv::EngineConfig config;
  config.seed = seed;
  config.headless = headless;
  config.screenWidth = width;
  config.screenHeight = height;
  qv::Engine engine(config);
  // Logs the engine's seed rather than the option's, since 0 on the command line asks for one from
  // the clock.
  qv::log::Infof("Quorvel:Main => {} {}, seed {}, data {}", QV_VERSION, headless ? "headless" : "window",
                 engine.seed(), data.string());

  const std::string startScene = qv::app::BootGame(engine);
  std::string scene = sceneName.empty() ? startScene : sceneName;
  if (!levelFile.empty() || levelNumber > 0) {
    // Holds the --level number, or 0 without one, and goes through UseLevelFile when a file is
    // given, before it reaches SetLevelToPlay.
    int level = levelNumber;
    std::string error;
    if (!levelFile.empty() && !qv::BoardBoot::UseLevelFile(levelFile, levelNumber, level, error)) {
      std::fprintf(stderr, "quorvel: --level-file %s: %s\n", levelFile.c_str(), error.c_str());
      return kExitUsage;
    }
    qv::LevelPlayScene::SetLevelToPlay(level);
    // An explicit --scene wins: "--level 12" starts in the level-play scene, while "--level 12
    // --scene HomeScene" sets the level but starts at home.
    if (sceneName.empty()) scene = qv::GameBoardManager::kLevelPlaySceneName;
  }
  // Checked after BootGame has registered the scenes and before the backend opens, so a mistyped
  // name ends the run without a window appearing.
  if (!engine.scenes().Has(scene)) {
    std::fprintf(stderr, "quorvel: unknown scene '%s'\n", scene.c_str());
    return kExitUsage;
  }

  std::unique_ptr<qv::Backend> backend;
  if (headless) {
    backend = std::make_unique<qv::HeadlessBackend>(engine);
  } else {
    backend = std::make_unique<qv::SdlBackend>(engine, width, height);
  }
  // From here on a failure is the platform's and not the command line's, hence the other exit
  // code.
  if (!backend->Open()) {
    std::fprintf(stderr, "quorvel: cannot open the %s (%s)%s\n", headless ? "headless platform" : "window",
                 SDL_GetError(), headless ? "" : "; use --headless where there is no display");
    return kExitNoStart;
  }

  engine.scenes().LoadSceneNow(scene);

  qv::FrameLoopOptions options;
  options.fixedStep = step;
  // A headless run without a script is not fast-forwarded, and neither is a scripted run in a
  // window.
  options.fastForward = headless && script.has_value();
  int code = 0;
  if (script) {
    // The driver takes the script over, so script must not be read after this. Its screenshot
    // callback refers to backend, which therefore has to outlive this block.
    qv::ScriptDriver driver(engine, std::move(*script),
                            [&](const std::string& path) { return backend->SaveScreenshot(path); });
    // Reads descriptor 0, standard input, with a cap on the line length. It is read from only when
    // the script is streamed, and it stays alive until Run returns because the callback below
    // refers to it.
    qv::LineReader input(0, qv::Script::kMaxLineBytes);
    if (streamed) driver.StreamFrom([&] { return input.Next(); });
    code = qv::FrameLoop::Run(engine, *backend, options, [&] { return driver.BeforeFrame(); });
  } else {
    code = qv::FrameLoop::Run(engine, *backend, options);
  }
  // Destroyed by hand because its own turn would come at the end of main, after SDL_Quit, when the
  // SDL objects it may hold are no longer valid.
  backend.reset();
  SDL_Quit();
  return code;
}
