// The built game playing the board the way a player does: level 1 through its tutorial to the win
// popup and on to level 2, a second run that finds the player there, and a kill right after a help
// was bought that loses nothing.
#include <gtest/gtest.h>

#include "support/dumps.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A file that cannot be opened reads as an empty string. The kill test counts on that while it
// polls an output file the child may not have made yet.
std::string ReadFile(const fs::path& p) {
  std::ifstream f(p);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

fs::path Script(const std::string& name) { return fs::path(QV_TEST_DATA_DIR) / "scripts" / name; }

using qv::Dumps;

class BoardScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart; the wipe below clears
    // what an earlier process with the same id left behind.
    dir = fs::temp_directory_path() / ("qv-board-script-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  struct Run {
    int code = -1;
    std::string out;
  };
  // Runs the game to its end on one script. The data folder is the same for each call within a
  // test, so a later call finds the player as the earlier run stored it; err.txt starts afresh
  // each time.
  Run Game(const fs::path& script) {
    const std::string cmd = std::string("'") + QV_QUORVEL_BIN + "' --headless --seed 7 --data-dir '" +
                            (dir / "data").string() + "' --script '" + script.string() + "' 2>'" +
                            (dir / "err.txt").string() + "'";
    Run r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // Output was read to its end first, so the game cannot stall on a full pipe while pclose waits
    // for it. An end that is not a normal exit becomes -1, as does a popen that failed, and so
    // never passes for exit code 0.
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }
  std::string err() { return ReadFile(dir / "err.txt"); }

  fs::path dir;
};

// Looks only at the direct children of each persistent root; a root without children counts as an
// empty list.
bool WinPopupShown(const json& dump) {
  for (const json& root : dump["persistent"])
    for (const json& c : root.value("children", json::array()))
      if (c["name"] == "WinPopup" && c["active"] == true) return true;
  return false;
}

TEST_F(BoardScriptTest, LevelOneThroughItsTutorialToLevelTwoAndASecondRunFindsIt) {
  const Run first = Game(Script("level1_to_level2.txt"));
  ASSERT_EQ(first.code, 0) << err();
  const std::vector<json> d = Dumps(first.out);
  // ASSERT rather than EXPECT, since the lines below index d[0] and d[1].
  ASSERT_EQ(d.size(), 2u) << first.out.substr(0, 300);
  // The win popup over level 1, the tutorial done, the level raised.
  EXPECT_EQ(d[0]["scene"], "GameBoardScene");
  EXPECT_EQ(d[0]["board"]["level"], 1);
  EXPECT_EQ(d[0]["board"]["gameState"], "Win");
  EXPECT_TRUE(WinPopupShown(d[0]));
  EXPECT_EQ(d[0]["player"]["myData"]["is_level_1_loaded"], false) << "the server keeps that flag";
  EXPECT_EQ(d[0]["player"]["myData"]["level"], 2);
  // Next: level 2 on the board.
  EXPECT_EQ(d[1]["board"]["level"], 2);
  EXPECT_EQ(d[1]["board"]["gameState"], "Playing");
  // Taken from the last dump and not written as numbers: the second run has to match whatever the
  // first one ended with.
  const json coins = d[1]["player"]["myData"]["coins"];
  const json piggy = d[1]["player"]["myData"]["piggy_coins"];

  // A new process on the same data folder, so what it shows can only have come from disk.
  const Run second = Game(Script("where_am_i.txt"));
  ASSERT_EQ(second.code, 0) << err();
  const std::vector<json> e = Dumps(second.out);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0]["scene"], "GameBoardScene");
  EXPECT_EQ(e[0]["board"]["level"], 2);
  EXPECT_EQ(e[0]["player"]["myData"]["coins"], coins);
  EXPECT_EQ(e[0]["player"]["myData"]["piggy_coins"], piggy);
  EXPECT_EQ(e[0]["board"]["tutorialPanel"], false);
}

// SIGKILL as soon as the run dumps its state right after the bought undo (the script then waits for
// ever): the next run has the purchase, paid and used.
TEST_F(BoardScriptTest, AKillRightAfterAHelpWasBoughtLosesNothing) {
  // Brings the stored player to level 2, the state the killed run starts from.
  ASSERT_EQ(Game(Script("level1_to_level2.txt")).code, 0) << err();
  const fs::path errFile = dir / "kill_err.txt", outFile = dir / "kill_out.txt";
  // Forked by hand because Game() waits for the script to end and gives no process id to kill.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string data = (dir / "data").string(), script = Script("buy_undo_then_wait.txt").string();
    // The redirected descriptors survive execl, so the game writes its dump straight into a file
    // the parent can read while the game still runs.
    std::freopen(errFile.c_str(), "w", stderr);
    std::freopen(outFile.c_str(), "w", stdout);
    ::execl(QV_QUORVEL_BIN, QV_QUORVEL_BIN, "--headless", "--seed", "7", "--data-dir", data.c_str(), "--script",
            script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  bool credited = false;
  // Up to 3000 polls with 5 ms between them, so about 15 s at the least before giving up; the loop
  // ends as soon as the dump shows the 100 coins left after the purchase.
  for (int i = 0; i < 3000 && !credited; ++i) {
    const std::vector<json> dumps = Dumps(ReadFile(outFile));
    credited = !dumps.empty() && dumps[0]["player"]["myData"]["coins"] == 100;
    if (!credited) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  // Reaping the child makes sure it is gone before the next run opens the same data folder.
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Checked only after the kill and the wait, so a failure here leaves no game running.
  ASSERT_TRUE(credited) << ReadFile(errFile);
  // A script that ended by itself, or a failed execl with its 127, would count as a normal exit
  // and fail here.
  EXPECT_TRUE(WIFSIGNALED(status)) << "killed, not ended";

  const Run after = Game(Script("where_am_i.txt"));
  ASSERT_EQ(after.code, 0) << err();
  const std::vector<json> d = Dumps(after.out);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0]["player"]["myData"]["coins"], 100) << "100 + 100 of the daily bonus, 100 paid for the fifth undo";
  EXPECT_EQ(d[0]["player"]["helps"]["undo"], 0) << "bought and used";
  EXPECT_EQ(d[0]["board"]["level"], 2);
}

}  // namespace
