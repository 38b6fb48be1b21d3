// The automation driver against a live engine: taps through the input path, time, switches, dumps.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/automation/script_driver.h"
#include "platform/automation/state_dump.h"
#include "platform/core/app_pause.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/reachability.h"
#include "platform/core/stop_signal.h"
#include "platform/physics/box_collider2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/time/game_clock.h"
#include "platform/time/wall_clock.h"
#include "support/headless_harness.h"

namespace qv {
namespace {

// Drives a live headless engine with automation scripts and judges them by exit status, captured
// text and what happened to scene objects. A test builds a scene through the harness, runs script
// text or a direct tap, then reads the counters that pointer callbacks left on the buttons. Where
// a test must act between frames, it owns a driver and alternates BeforeFrame with one engine
// frame until an exit code comes back. The scene has to exist before a script taps it. The tile
// locator, dump sections and stop signal are set outside the driver object, so they outlive a
// single run.
struct Clicks : Component {
  int downs = 0, clicks = 0;
  // Negative until a click lands, as game time counts up from zero.
  double clickedAt = -1;
  void OnPointerDown() override { ++downs; }
  void OnPointerUpAsButton() override {
    ++clicks;
    clickedAt = Engine::Get().gameClock().time();
  }
};

// A 1x1 unit hit area and a click counter, with nothing drawn. A null parent makes it a root
// object.
GameObject* Button(const std::string& name, Vec2 pos, GameObject* parent = nullptr) {
  GameObject* o = GameObject::Create(name, parent);
  o->SetLocalPosition({pos, 0});
  o->AddComponent<BoxCollider2D>(Vec2{1, 1});
  o->AddComponent<Clicks>();
  return o;
}

class ScriptDriverTest : public ::testing::Test {
 protected:
  // Built anew for each test, so the frame counts below start from zero.
  HeadlessHarness h;
};

TEST_F(ScriptDriverTest, TapByNameAndPathGoesThroughInput) {
  GameObject *a = nullptr, *b = nullptr, *hidden = nullptr;
  h.Build([&] {
    GameObject* canvas = GameObject::Create("Canvas");
    a = Button("btnPlay", {-2, 0}, canvas);
    GameObject* other = GameObject::Create("Other");
    b = Button("btnPlay", {2, 0}, other);  // same name elsewhere: a path tells them apart
    hidden = Button("btnHidden", {0, 3}, canvas);
    hidden->SetActive(false);
  });
  EXPECT_TRUE(h.Tap("btnPlay"));
  EXPECT_EQ(a->GetComponent<Clicks>()->clicks, 1) << "the first active match in tree order";
  EXPECT_TRUE(h.Tap("Other/btnPlay"));
  EXPECT_EQ(b->GetComponent<Clicks>()->clicks, 1);
  EXPECT_EQ(a->GetComponent<Clicks>()->clicks, 1);

  // A tap is delivered by real input: an area on top gets it instead.
  GameObject* cover = Button("cover", {2, 0});
  // Both areas sit at (2, 0), so the sorting order decides which one gets the pointer.
  cover->AddComponent<SpriteRenderer>()->sortingOrder = 10;
  // True means the target was found and the tap was sent, not that the target received it.
  EXPECT_TRUE(h.Tap("Other/btnPlay"));
  EXPECT_EQ(b->GetComponent<Clicks>()->clicks, 1);
  EXPECT_EQ(cover->GetComponent<Clicks>()->clicks, 1);

  EXPECT_FALSE(h.Tap("btnHidden"));
  EXPECT_NE(h.lastError().find("no active object 'btnHidden'"), std::string::npos) << h.lastError();
  // The failed tap ends the run with 2; the quit after it would have given 0.
  EXPECT_EQ(h.RunScript("tap Nowhere\nquit\n").exitCode, 2);
}

TEST_F(ScriptDriverTest, WaitAndFramesRunOnTheGameClock) {
  GameObject* btn = nullptr;
  h.Build([&] { btn = Button("btn", {0, 0}); });
  const auto run = h.RunScript("wait 0.8\ntap btn\nframes 5\n");
  EXPECT_EQ(run.exitCode, 0);
  // 48 + 2 + 5 = 55 frames, since frames are 1/60 s and 0.8 * 60 = 48.
  EXPECT_EQ(h.engine().frameCount(), 48u + 2u + 5u) << "0.8 s is 48 frames, a tap two";
  // The release falls on the second tap frame: 48 + 2 = 50 frames, about 0.833 s.
  EXPECT_NEAR(btn->GetComponent<Clicks>()->clickedAt, 50.0 / 60, 1e-9);

  h.Advance(0.8);
  // The earlier 55 frames plus 48 more make 103.
  EXPECT_EQ(h.engine().frameCount(), 48u * 2 + 7u);
  // Paused game time does not stall a wait.
  h.engine().gameClock().SetTimeScale(0);
  // 0.5 s is still 30 frames at time scale 0, because the wait does not depend on scaled game
  // time.
  EXPECT_EQ(h.RunScript("wait 0.5\n").exitCode, 0);
  EXPECT_EQ(h.engine().frameCount(), 48u * 2 + 7u + 30u);
}

TEST_F(ScriptDriverTest, QuitEndsEarlyAndRawPointerWorks) {
  GameObject* btn = nullptr;
  h.Build([&] { btn = Button("btn", {0, 0}); });
  // The screen is 540x960 at 96 px per unit, so (270, 480) is the world origin and the button
  // spans x 222 to 318. A release at x 500 is well outside it.
  auto run = h.RunScript("pointer down 270 480\npointer move 500 480\npointer up 500 480\nquit\ntap btn\n");
  EXPECT_EQ(run.exitCode, 0);
  // The tap after quit would have made this 2.
  EXPECT_EQ(btn->GetComponent<Clicks>()->downs, 1);
  EXPECT_EQ(btn->GetComponent<Clicks>()->clicks, 0) << "slid off before the release; the tap after quit never ran";
}

TEST_F(ScriptDriverTest, TapTileNeedsABoard) {
  // Runs before a locator is set, so there is nowhere to look for tile 3.
  auto run = h.RunScript("tap-tile 3\n");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("script:1: tap-tile 3: there is no board"), std::string::npos) << run.err;

  GameObject* tile = nullptr;
  h.Build([&] {
    GameObject* board = GameObject::Create("Level1");
    tile = Button("3", {1, 1}, board);
  });
  // The locator has three answers: nullopt for no board, a null pointer for a board without that
  // tile, and the object itself. Keeping the first two apart lets the driver report a missing
  // board and a missing tile differently.
  ScriptDriver::SetTileLocator([&](long long k) -> std::optional<GameObject*> {
    GameObject* board = ScriptDriver::FindActive("Level1");
    if (!board) return std::nullopt;
    return board->Find(std::to_string(k));
  });
  EXPECT_TRUE(h.TapTile(3));
  EXPECT_EQ(tile->GetComponent<Clicks>()->clicks, 1);
  run = h.RunScript("tap-tile 4\n");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("the board has no active tile 4"), std::string::npos) << run.err;
}

TEST_F(ScriptDriverTest, SwitchesReachTheirServices) {
  h.Build([] {});
  std::vector<bool> pauses;
  AppPause::SetOnPause([&](bool p) { pauses.push_back(p); });
  const double wall = h.engine().wallClock().NowUnix();
  EXPECT_EQ(h.RunScript("network off\nbackground\nclock +86400\n").exitCode, 0);
  EXPECT_FALSE(Reachability::IsReachable());
  EXPECT_TRUE(AppPause::paused());
  EXPECT_DOUBLE_EQ(h.engine().wallClock().NowUnix(), wall + 86400);
  // The pause and network states carry over from the previous script. The first foreground resumes
  // the app and the second finds nothing to change, so the handler sees true, false and no third
  // call.
  EXPECT_EQ(h.RunScript("foreground\nforeground\nnetwork on\n").exitCode, 0);
  EXPECT_TRUE(Reachability::IsReachable());
  EXPECT_EQ(pauses, (std::vector<bool>{true, false})) << "a repeated foreground is one move";
}

TEST_F(ScriptDriverTest, DumpShowsSceneClocksTreeAndSections) {
  h.Build([] {
    GameObject* root = GameObject::Create("Root");
    Button("btn", {0, 0}, root);
    GameObject::Create("off", root)->SetActive(false);
  }, "Home");
  AddDumpSection("board", [] { return nlohmann::ordered_json{{"tray", 3}}; });
  AddDumpSection("broken", []() -> nlohmann::ordered_json { throw std::runtime_error("no tray"); });
  const auto path = h.dataDir() / "state.json";
  // Both dumps follow the same wait with no frame between them, which is why the printed and the
  // saved state can be compared whole below.
  const auto run = h.RunScript("wait 0.5\ndump\ndump " + path.string() + "\n");
  // Sections are registered outside the harness. They go before the ASSERT, which leaves the test
  // on failure and would otherwise keep them for later tests.
  RemoveDumpSection("board");
  RemoveDumpSection("broken");
  ASSERT_EQ(run.exitCode, 0) << run.err;

  // Parsing the whole output also proves that the dump sent to a file printed nothing here, as a
  // second object would be a syntax error.
  const auto j = nlohmann::json::parse(run.out);  // one JSON object per dump
  EXPECT_EQ(j["scene"], "Home");
  EXPECT_NEAR(j["gameClock"].get<double>(), 0.5, 1e-9);
  EXPECT_EQ(j["wallClock"], 1767225600);
  const auto& root = j["objects"][0];
  EXPECT_EQ(root["name"], "Root");
  const auto& btn = root["children"][0];
  EXPECT_EQ(btn["name"], "btn");
  EXPECT_TRUE(btn["active"].get<bool>());
  // A 1x1 area at the centre of a 540x960 screen with 96 px per unit.
  EXPECT_NEAR(btn["rect"]["x"].get<double>(), 222, 0.01);
  EXPECT_NEAR(btn["rect"]["w"].get<double>(), 96, 0.01);
  // Inactive objects stay in the tree, in child order, marked as not active.
  EXPECT_FALSE(root["children"][1]["active"].get<bool>());
  EXPECT_EQ(j["board"]["tray"], 3);
  EXPECT_EQ(j["broken"]["error"], "no tray") << "a broken section does not hide the rest";

  std::ifstream f(path);
  EXPECT_EQ(nlohmann::json::parse(f), j);

  const auto bad = h.RunScript("dump /nonexistent/dir/state.json\n");
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("cannot write the dump"), std::string::npos);
}

TEST_F(ScriptDriverTest, ScreenshotWritesAPng) {
  h.Build([] {});
  const auto png = h.dataDir() / "shot.png";
  EXPECT_EQ(h.RunScript("screenshot " + png.string() + "\n").exitCode, 0);
  std::ifstream f(png, std::ios::binary);
  // Zeroed so that a short or failed read cannot match by chance.
  char magic[4] = {};
  f.read(magic, 4);
  // A PNG signature starts with a non-ASCII byte, then the letters P, N, G; the comparison skips
  // the first.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  EXPECT_EQ(h.RunScript("screenshot /nonexistent/dir/x.png\n").exitCode, 2);
}

// Runs a driver whose lines arrive one by one, as from a program on standard input; `onLine` runs
// before each line is handed over, so a test can look at what the previous lines did.
struct Streamed {
  // Stays -1 until the driver reports a status.
  int exitCode = -1;
  std::string out, err;
  size_t mostHeld = 0;  // the most commands the driver kept at once
};
// Steps the driver by hand: BeforeFrame runs whatever is due, then one engine frame passes unless
// an exit code came back. The queue is a private copy that the reader empties from the front, and
// an empty queue tells the driver that input has ended.
Streamed RunStreamed(HeadlessHarness& h, std::deque<LineReader::Line> lines,
                     const std::function<void(const std::string&)>& onLine = {}) {
  std::ostringstream out, err;
  ScriptDriver driver(Engine::Get(), Script::Stream("stdin"), [](const std::string&) { return false; });
  driver.SetStreams(&out, &err);
  driver.StreamFrom([&]() -> std::optional<LineReader::Line> {
    if (lines.empty()) return std::nullopt;
    // Called before the line leaves the queue, with the output written so far. The end of input
    // does not trigger it.
    if (onLine) onLine(out.str());
    LineReader::Line l = lines.front();
    lines.pop_front();
    return l;
  });
  Streamed r;
  for (;;) {
    std::optional<int> code = driver.BeforeFrame();
    // Sampled before the exit check so that the last round counts too.
    r.mostHeld = std::max(r.mostHeld, driver.heldCommands());
    if (code) {
      r.exitCode = *code;
      break;
    }
    h.Frames(1);
  }
  r.out = out.str();
  r.err = err.str();
  return r;
}

TEST_F(ScriptDriverTest, StreamedLinesRunAsTheyArriveAndEachDumpIsOneLine) {
  h.Build([] {});
  std::vector<std::string> seenBefore;
  // Entry i of seenBefore is the output at the moment line i was asked for: entry 1 precedes the
  // first dump and entry 2 follows it.
  const Streamed r = RunStreamed(h, {{"wait 0.5"}, {"dump"}, {"# a comment"}, {"frames 3"}, {"dump"}},
                                 [&](const std::string& out) { seenBefore.push_back(out); });
  ASSERT_EQ(r.exitCode, 0) << r.err;  // the end of input ends the script
  // The first dump was written out before the line after it was asked for.
  ASSERT_GE(seenBefore.size(), 3u);
  EXPECT_TRUE(seenBefore[1].empty());
  EXPECT_FALSE(seenBefore[2].empty());
  std::istringstream lines(r.out);
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_NEAR(nlohmann::json::parse(first)["gameClock"].get<double>(), 0.5, 1e-6);
  // The comment line between the dumps costs no frame, so the gap is exactly the 3 of the frames
  // command.
  EXPECT_EQ(nlohmann::json::parse(second)["frame"].get<int>() - nlohmann::json::parse(first)["frame"].get<int>(), 3);
}

TEST_F(ScriptDriverTest, AStreamKeepsOnlyTheCommandsNotYetRun) {
  // A bot sends lines for hours: what has run is not kept.
  h.Build([] {});
  // A driver that kept its history would hold close to 2000 commands by the end.
  std::deque<LineReader::Line> lines(2000, LineReader::Line{"frames 1"});
  const Streamed r = RunStreamed(h, std::move(lines));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_LE(r.mostHeld, 1u);
}

TEST_F(ScriptDriverTest, StatsWriteOneLineOfFiguresAndTheDumpHasNone) {
  h.Build([] {});
  const Streamed r = RunStreamed(h, {{"stats"}, {"dump"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream lines(r.out);
  std::string memory, dump;
  std::getline(lines, memory);
  std::getline(lines, dump);
  const auto m = nlohmann::json::parse(memory);
  EXPECT_TRUE(m["memory"].contains("textRunCacheKiB"));
  EXPECT_TRUE(m["memory"].contains("textures"));
  EXPECT_TRUE(m["frames"].contains("workMs"));
  // Dumps of two runs of one seed must match, so the run-to-run figures stay out of them.
  EXPECT_FALSE(nlohmann::json::parse(dump).contains("memory"));
}

TEST_F(ScriptDriverTest, ABadStreamedLineStopsWithTwoNamingIt) {
  h.Build([] {});
  Streamed r = RunStreamed(h, {{"wait 0.1"}, {"fly away"}, {"dump"}});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("stdin:2: unknown command 'fly'"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
  // The second field marks a line the reader found too long. That flag decides here, not the 100
  // bytes of text, and line numbers restart at 1 with the new driver.
  r = RunStreamed(h, {{std::string(100, 'x'), true}});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("stdin:1: the line is longer than"), std::string::npos) << r.err;
}

TEST_F(ScriptDriverTest, StopSignalsEndARunningScriptWithTheirStatus) {
  h.Build([] {});
  // The usual shell statuses, 128 plus the signal number: 128 + 2 = 130 and 128 + 15 = 143.
  for (const auto& [signal, code] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    std::ostringstream out, err;
    std::string error;
    ScriptDriver driver(Engine::Get(), *Script::Parse("wait 3600\ndump\n", "s", &error), {});
    driver.SetStreams(&out, &err);
    int frames = 0;
    std::optional<int> result;
    // The wait would take 3600 * 60 = 216000 frames, so an exit after 10 can come only from the
    // signal.
    while (!(result = driver.BeforeFrame())) {
      h.Frames(1);
      if (++frames == 10) StopSignal::Raise(signal);
    }
    // A signal left pending would end the next round's driver before its first frame.
    StopSignal::Clear();
    EXPECT_EQ(*result, code);
    EXPECT_EQ(frames, 10) << "stopped at once";
    EXPECT_TRUE(out.str().empty()) << "the rest of the script did not run";
  }
}

TEST_F(ScriptDriverTest, FailedWritesOfDumpsAndScreenshotsAreErrors) {
  h.Build([] {});
  // A full disk: the write fails and the line is named.
  auto r = h.RunScript("wait 0\ndump /dev/full\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("script:2: cannot write the dump to '/dev/full'"), std::string::npos) << r.err;
  // A pipe nobody reads fails at once instead of holding the game.
  const auto fifo = h.dataDir() / "fifo";
  // Opening a pipe for writing normally blocks until someone reads it, so a plain open would hang
  // the test here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  r = h.RunScript("dump " + fifo.string() + "\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("cannot write the dump to '" + fifo.string() + "'"), std::string::npos) << r.err;
  r = h.RunScript("screenshot /dev/full\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("script:1: cannot save the screenshot '/dev/full'"), std::string::npos) << r.err;
  // Standard output that cannot take the dump.
  std::ostringstream bad;
  // With badbit set every write to the stream fails, while the separate error stream can still
  // take the message.
  bad.setstate(std::ios::badbit);
  std::ostringstream err;
  std::string error;
  ScriptDriver driver(Engine::Get(), *Script::Parse("dump\n", "s", &error), {});
  driver.SetStreams(&bad, &err);
  // One call is enough, since a dump needs no frame to pass.
  EXPECT_EQ(driver.BeforeFrame(), 2);
  EXPECT_NE(err.str().find("s:1: cannot write the dump to standard output"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace qv
