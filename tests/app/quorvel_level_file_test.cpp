// `quorvel --level-file`: a fixture played to its win and to its loss through `tap-tile`, seen in
// the dump's board section; the same seed deals the same board; a bad file is refused.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

struct Result {
  int code = -1;
  std::string out;
};

// Plays a level file by script and reads the board back from a dump file. Each run is a new
// process with a new player, so a test looks at two moments of one game by playing it twice from
// the start with the same seed.
class QuorvelLevelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qv-level-file-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  Result Game(const std::string& args, const std::string& script) {
    const fs::path s = dir / "script.txt";
    // The temporary stream closes at the end of the statement, so the script is fully written
    // before the game reads it.
    std::ofstream(s) << script;
    const std::string cmd = std::string("'") + QV_QUORVEL_BIN + "' --headless --data-dir '" + (dir / "data").string() +
                            "' " + args + " --script '" + s.string() + "' 2>'" + (dir / "err.txt").string() + "'";
    Result r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Dropping the data folder after the run keeps progress of one run from reaching the next.
    fs::remove_all(dir / "data");
    return r;
  }
  // Adds the dump and the quit to the script, so callers pass only the moves, each line ended by a
  // line break.
  json Board(const std::string& script) {
    const Result r = Game(kArgs, script + "dump " + (dir / "dump.json").string() + "\nquit\n");
    std::ifstream e(dir / "err.txt");
    EXPECT_EQ(r.code, 0) << std::string((std::istreambuf_iterator<char>(e)), {});
    std::ifstream f(dir / "dump.json");
    // With exceptions off, a missing or broken dump parses to a discarded value, and the caller
    // gets a null board.
    const json j = json::parse(f, nullptr, false);
    return j.is_discarded() ? json() : j["board"];
  }
  // Tile indices by kind, from a first run's dump.
  std::map<int, std::vector<int>> ByKind() {
    std::map<int, std::vector<int>> out;
    const json board = Board("wait 1.6\n");
    // Tiles go into the map by kind. For a kind dealt to tiles 4, 9 and 17 the entry holds those
    // three indices, in the order of the dump.
    for (const json& t : board["tiles"]) out[t["kind"].get<int>()].push_back(t["index"].get<int>());
    return out;
  }

  // The fixed seed is what makes indices from ByKind() valid in later runs; with another deal they
  // would belong to other kinds.
  const std::string kArgs = "--seed 11 --level-file '" + std::string(QV_TEST_DATA_DIR) + "/levels/flat_21.json'";
  fs::path dir;
};

TEST_F(QuorvelLevelFileTest, TapTilesPlayTheLevelToItsWin) {
  std::string script = "wait 1.6\n";
  const auto byKind = ByKind();
  ASSERT_EQ(byKind.size(), 7u);
  // A triple at a time, each vanishing before the next is tapped.
  for (const auto& [kind, tiles] : byKind) {
    // For tiles 4, 9 and 17 this adds three tap-tile lines, then one wait of 0.35 s for the
    // triple.
    for (int t : tiles) script += "tap-tile " + std::to_string(t) + "\n";
    script += "wait 0.35\n";
  }
  // This dump comes 0.35 + 0.5 = 0.85 s after the last tap, the next run's 0.35 + 1.2 = 1.55 s
  // after it, so the two stand on either side of the win.
  const json b = Board(script + "wait 0.5\n");
  EXPECT_EQ(b["tilesOnBoard"], 0);
  EXPECT_EQ(b["gameState"], "Playing") << "the win comes 0.8 s after the last match";
  EXPECT_EQ(b["blocker"], true);
  const json won = Board(script + "wait 1.2\n");
  EXPECT_EQ(won["gameState"], "Win");
  EXPECT_TRUE(won["tray"].empty());
  EXPECT_EQ(won["stars"], 3);
}

TEST_F(QuorvelLevelFileTest, SevenKindsInTheTrayLoseTheLevel) {
  std::string script = "wait 1.6\n";
  const auto byKind = ByKind();
  ASSERT_EQ(byKind.size(), 7u);
  // One tile of each of the seven kinds: no three are alike, so nothing leaves the tray and it
  // fills up.
  for (const auto& [kind, tiles] : byKind) script += "tap-tile " + std::to_string(tiles.front()) + "\n";
  const json b = Board(script + "wait 0.5\n");
  EXPECT_EQ(b["tray"].size(), 7u);
  EXPECT_EQ(b["gameState"], "Playing");
  EXPECT_EQ(b["blocker"], true);
  // The same taps again, looked at 1.2 s after the last one instead of 0.5 s, when the loss has
  // been declared.
  const json lost = Board(script + "wait 1.2\n");
  EXPECT_EQ(lost["gameState"], "Lose");
  EXPECT_EQ(lost["undo"].size(), 7u);
  // The tray lists tile indices, so each tile found there must also name the tray as its own
  // place.
  for (const json& t : lost["tiles"])
    if (std::find(lost["tray"].begin(), lost["tray"].end(), t["index"]) != lost["tray"].end())
      EXPECT_EQ(t["place"], "tray");
}

TEST_F(QuorvelLevelFileTest, TheSameSeedDealsTheSameBoardFromTheSameSides) {
  const json a = Board("wait 0.1\n"), b = Board("wait 0.1\n");
  // A failed run gives a null board; stopping here keeps the lookups below from running on it.
  ASSERT_TRUE(a.is_object());
  EXPECT_EQ(a["tiles"].size(), 21u);
  EXPECT_EQ(a["tiles"], b["tiles"]);
  EXPECT_EQ(a["entrySides"], b["entrySides"]);
}

TEST_F(QuorvelLevelFileTest, AnUnreadableFileIsRefused) {
  // The file is never written. The run leaves out kArgs, which would name a good level file.
  const Result r = Game("--level-file '" + (dir / "nothing.json").string() + "'", "quit\n");
  EXPECT_EQ(r.code, 2);
  std::ifstream f(dir / "err.txt");
  const std::string err((std::istreambuf_iterator<char>(f)), {});
  EXPECT_NE(err.find("no template file"), std::string::npos) << err;
}

}  // namespace
