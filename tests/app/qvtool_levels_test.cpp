// qvtool levels check and qvtool bot, run as the built program on the committed levels and on
// small folders of faulty templates.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace qv {
namespace {

struct ToolRun {
  int exitCode = -1;
  std::string out, err;
};

// Reads the bytes as they are; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the built tool and keeps its two outputs apart. Templates go into a levels folder that
// starts empty, while the output files lie beside it, where a check of that folder does not meet
// them.
class QvtoolLevelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / fmt::format("qv_qvtool_levels_{}", getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "levels");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  ToolRun Qvtool(const std::string& args) {
    // Input comes from /dev/null, so the tool cannot sit waiting for a terminal. Both output files
    // are written anew by each call.
    const std::string cmd = fmt::format("'{}' {} > '{}' 2> '{}' < /dev/null", QV_QVTOOL_BIN, args, (dir / "out").string(),
                                        (dir / "err").string());
    const int status = std::system(cmd.c_str());
    ToolRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadAll(dir / "out");
    r.err = ReadAll(dir / "err");
    return r;
  }
  // The number here makes only the file name; the level number inside the text is up to the
  // caller.
  void Level(int n, const std::string& text) { std::ofstream(dir / "levels" / fmt::format("Level{}.json", n)) << text; }
  // A level with a single floor of a single row, where each X is a tile: a row of seven makes
  // seven tiles. The doubled braces are how fmt writes one literal brace.
  static std::string Flat(int level, const std::string& row, const std::string& kinds = "[1, 2]") {
    return fmt::format(R"({{"format": 1, "level": {}, "kinds": {}, "floors": [{{"origin": [-2, 0], "rows": ["{}"]}}]}})",
                       level, kinds, row);
  }
  // A sound level of two floors: three rows of four and one row of three, 12 + 3 = 15 tiles, which
  // divides by 3.
  static std::string LevelOne() {
    return R"({"format": 1, "level": 1, "kinds": [1, 2], "floors": [
      {"origin": [-2, -1], "offset": [0, 0], "rows": ["XXXX", "XXXX", "XXXX"]},
      {"origin": [-2, 1], "offset": [0.5, 0], "rows": ["XXX"]}]})";
  }
  std::filesystem::path dir;
};

TEST_F(QvtoolLevelsTest, TheCommittedLevelsAllPass) {
  // Without --dir the tool checks the committed levels.
  const ToolRun r = Qvtool("levels check");
  EXPECT_EQ(r.exitCode, 0) << r.out.substr(0, 2000);
  EXPECT_NE(r.out.find("levels 2730"), std::string::npos);
  EXPECT_NE(r.out.find("tiles   min"), std::string::npos);
  EXPECT_NE(r.out.find("all levels pass"), std::string::npos);
}

TEST_F(QvtoolLevelsTest, FaultyLevelsAreNamedWithTheirRuleAndExitOne) {
  Level(1, LevelOne());
  // One fault per file: seven tiles do not divide by 3, level 3 names kind 25, and level 5 is not
  // JSON. Level 4 is left out on purpose, and shows as a gap because later numbers exist.
  Level(2, Flat(2, "XXXXXXX"));
  Level(3, Flat(3, "XXXXXX", "[1, 25]"));
  Level(5, "{ not json");
  Level(6, Flat(6, "XXXXXX"));
  // The same row and kinds as level 6. Only the later of the two is reported, which is why level 6
  // must not be named below.
  Level(7, Flat(7, "XXXXXX"));
  const ToolRun r = Qvtool(fmt::format("levels check --dir '{}'", (dir / "levels").string()));
  EXPECT_EQ(r.exitCode, 1);
  for (const char* line : {"Level2: multiple-of-3", "Level3: unknown-kind", "Level4: missing", "Level5: format",
                           "Level7: same-as-neighbour"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
  // The sound levels must stay unnamed, or a check that faulted everything would pass this test
  // too.
  EXPECT_EQ(r.out.find("Level1:"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Level6:"), std::string::npos) << r.out;
}

TEST_F(QvtoolLevelsTest, AMissingFolderFails) {
  const ToolRun r = Qvtool(fmt::format("levels check --dir '{}'", (dir / "nowhere").string()));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("folder"), std::string::npos);
}

TEST_F(QvtoolLevelsTest, TheSameSeedGivesTheSameDealSidesAndResult) {
  const ToolRun a = Qvtool("bot --level 12 --deals 10 --seed 3 --helps 3 --revive --show-deal");
  const ToolRun b = Qvtool("bot --level 12 --deals 10 --seed 3 --helps 3 --revive --show-deal");
  // Only the seed differs from the two runs above.
  const ToolRun c = Qvtool("bot --level 12 --deals 10 --seed 4 --helps 3 --revive --show-deal");
  ASSERT_EQ(a.exitCode, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(a.out.find("win rate"), std::string::npos);
  EXPECT_NE(a.out.find("first deal entry sides: "), std::string::npos);
  // Cuts from the first deal's kinds to the end of the output, so the seed printed or used before
  // that point plays no part. If the heading were missing, substr would throw and fail the test.
  auto kindsLine = [](const std::string& out) { return out.substr(out.find("first deal kinds")); };
  EXPECT_NE(kindsLine(a.out), kindsLine(c.out));
}

TEST_F(QvtoolLevelsTest, ASweepWritesEveryLevelsRowAndFailsOnAnUnplayableLevel) {
  const std::string csv = (dir / "sweep.csv").string();
  ToolRun r = Qvtool(fmt::format("bot --all --from 1 --to 4 --deals 4 --threads 2 --csv '{}'", csv));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string text = ReadAll(csv);
  // One header line and four levels make five line breaks.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
  EXPECT_EQ(text.rfind("level,tiles,floors,kinds,deals,wins,win_rate", 0), 0u);
  EXPECT_NE(r.err.find("bot: 4 / 4 levels"), std::string::npos) << "progress is shown";

  Level(1, LevelOne());
  // Four tiles cannot be taken away in threes, so level 2 fails the sweep while level 1 can be
  // played.
  Level(2, Flat(2, "XXXX"));
  r = Qvtool(fmt::format("bot --all --from 1 --to 2 --deals 2 --dir '{}'", (dir / "levels").string()));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("level 2 cannot be played"), std::string::npos) << r.err;
}

TEST_F(QvtoolLevelsTest, TheBotNeedsALevelOrAll) {
  // Neither a level nor --all, and then both at once, are faults of the command line and give 2; a
  // level that cannot be played gives 1.
  EXPECT_EQ(Qvtool("bot").exitCode, 2);
  EXPECT_EQ(Qvtool("bot --level 3 --all").exitCode, 2);
  // This test writes no templates, so the folder is empty and level 2 is not there to load.
  const ToolRun r = Qvtool(fmt::format("bot --level 2 --dir '{}'", (dir / "levels").string()));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("level 2 cannot be played"), std::string::npos);
}

}  // namespace
}  // namespace qv
