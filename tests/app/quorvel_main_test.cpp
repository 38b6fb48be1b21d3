// The built game as a child process: command line, script exit codes, dumps on stdout.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

struct Result {
  int code = -1;
  std::string out;
};

// Runs the game with `args` (shell words) and returns its exit code and stdout; stderr goes to `errFile`.
Result RunGame(const std::string& args, const fs::path& errFile) {
  const std::string cmd = std::string("'") + QV_QUORVEL_BIN + "' " + args + " 2>'" + errFile.string() + "'";
  Result r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class QuorvelMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qv-main-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The launch talks to no real host from a test: the game server is a closed loopback port.
    ::setenv("QV_SERVER_BASE_URL_PROD", "http://127.0.0.1:9/", 1);
    ::setenv("QV_SERVER_BASE_URL_QA", "http://127.0.0.1:9/", 1);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path Script(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    std::ofstream(p) << text;
    return p;
  }
  Result Game(const std::string& args) {
    return RunGame("--headless --data-dir '" + (dir / "data").string() + "' " + args, dir / "err.txt");
  }
  std::string err() { return ReadFile(dir / "err.txt"); }

  fs::path dir;
};

TEST_F(QuorvelMainTest, ScriptDumpsJsonAndEndsWithZero) {
  const auto s = Script("ok.txt", "# start\nwait 0.5\ndump\nquit\n");
  const Result r = Game("--seed 7 --script '" + s.string() + "'");
  ASSERT_EQ(r.code, 0) << err();
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["scene"], "LaunchScene");
  EXPECT_NEAR(j["gameClock"].get<double>(), 0.5, 1e-6);
  EXPECT_EQ(j["frame"], 30);
  EXPECT_TRUE(fs::is_directory(dir / "data")) << "the data folder is made";

  // The end of the script is an exit too.
  const auto s2 = Script("end.txt", "frames 2\n");
  EXPECT_EQ(Game("--script '" + s2.string() + "'").code, 0) << err();
}

TEST_F(QuorvelMainTest, BadScriptsExitWithTwoNamingTheLine) {
  const auto bad = Script("bad.txt", "wait 0.1\n\nfly away\nquit\n");
  Result r = Game("--script '" + bad.string() + "'");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(err().find("bad.txt:3: unknown command 'fly'"), std::string::npos) << err();
  EXPECT_TRUE(r.out.empty()) << "nothing ran";

  const auto missing = Script("missing.txt", "wait 0.1\ntap btnNowhere\ndump\n");
  r = Game("--script '" + missing.string() + "'");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(err().find("missing.txt:2: no active object 'btnNowhere'"), std::string::npos) << err();

  const auto tile = Script("tile.txt", "tap-tile 0\n");
  EXPECT_EQ(Game("--script '" + tile.string() + "'").code, 2);
  EXPECT_NE(err().find("tile.txt:1: tap-tile 0: there is no board"), std::string::npos) << err();

  EXPECT_EQ(Game("--script '" + (dir / "none.txt").string() + "'").code, 2);
}

TEST_F(QuorvelMainTest, CommandLine) {
  Result r = RunGame("--help", dir / "err.txt");
  EXPECT_EQ(r.code, 0);
  for (const char* opt : {"--headless", "--data-dir", "--seed", "--script", "--scene", "--version"})
    EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
  r = RunGame("--version", dir / "err.txt");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.rfind("quorvel ", 0), 0u) << r.out;

  EXPECT_EQ(RunGame("--no-such-flag", dir / "err.txt").code, 2);
  EXPECT_EQ(Game("--scene Nowhere").code, 2);
  EXPECT_NE(err().find("unknown scene 'Nowhere'"), std::string::npos) << err();
  const auto s = Script("s.txt", "quit\n");
  EXPECT_EQ(Game("--scene Empty --script '" + s.string() + "'").code, 0);
  EXPECT_EQ(Game("--seed x").code, 2);

  // A data folder that cannot be made stops the start with a clear line.
  std::ofstream(dir / "file") << "x";
  EXPECT_EQ(RunGame("--headless --data-dir '" + (dir / "file" / "sub").string() + "' --script '" + s.string() + "'",
                dir / "err.txt").code,
            1);
  EXPECT_NE(err().find("cannot use the data folder"), std::string::npos) << err();
}

TEST_F(QuorvelMainTest, SeedRepeatsARun) {
  const auto s = Script("s.txt", "wait 0.2\ndump\n");
  const Result a = Game("--seed 42 --script '" + s.string() + "'");
  const Result b = Game("--seed 42 --script '" + s.string() + "'");
  ASSERT_EQ(a.code, 0);
  auto ja = nlohmann::json::parse(a.out), jb = nlohmann::json::parse(b.out);
  EXPECT_EQ(ja["seed"], 42);
  ja.erase("wallClock");
  jb.erase("wallClock");
  EXPECT_EQ(ja, jb);
}

}  // namespace
