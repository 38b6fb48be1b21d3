// The built game as a child process: command line, script exit codes, dumps on stdout.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

struct Result {
  int code = -1;
  std::string out;
};

// Runs the game with `args` (shell words) and returns its exit code and stdout; stderr goes to `errFile`.
Result RunGame(const std::string& args, const fs::path& errFile) {
  // The arguments go into the shell line as they are, so callers put their own quotes round paths.
  // The error file is cut to nothing by each run and tells of the last one only.
  const std::string cmd = std::string("'") + QV_QUORVEL_BIN + "' " + args + " 2>'" + errFile.string() + "'";
  Result r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // The pipe was read to its end before this, so a large dump cannot block the game while pclose
  // waits. Anything but a normal exit gives -1.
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

  // Writes a script into the test's folder and returns its path; the file is closed before the
  // return, and a second call with the same name replaces it.
  fs::path Script(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    std::ofstream(p) << text;
    return p;
  }
  // Runs in one test share a data folder, so a later run starts from what an earlier one stored.
  // Options that must not come with this folder go through RunGame instead.
  Result Game(const std::string& args) {
    return RunGame("--headless --data-dir '" + (dir / "data").string() + "' " + args, dir / "err.txt");
  }
  std::string err() { return ReadFile(dir / "err.txt"); }

  fs::path dir;
};

TEST_F(QuorvelMainTest, ScriptDumpsJsonAndEndsWithZero) {
  const auto s = Script("ok.txt", "# start\nwait 0.5\ndump\nquit\n");
  const Result r = Game("--scene Empty --seed 7 --script '" + s.string() + "'");
  ASSERT_EQ(r.code, 0) << err();
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["scene"], "Empty");
  EXPECT_NEAR(j["gameClock"].get<double>(), 0.5, 1e-6);
  // Half a second of game time is 30 frames, so the default step is 1/60 s.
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
  // The good wait before the bad line did not help: an unknown command in a script file is found
  // before the first line runs.
  EXPECT_TRUE(r.out.empty()) << "nothing ran";

  // Here the line is well formed and the object is looked up only when the script gets there, so
  // the fault shows while it runs.
  const auto missing = Script("missing.txt", "wait 0.1\ntap btnNowhere\ndump\n");
  r = Game("--script '" + missing.string() + "'");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(err().find("missing.txt:2: no active object 'btnNowhere'"), std::string::npos) << err();

  const auto tile = Script("tile.txt", "tap-tile 0\n");
  EXPECT_EQ(Game("--scene Empty --script '" + tile.string() + "'").code, 2);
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
  // rfind with position 0 matches at the very start only, so this asks whether the output begins
  // with the word.
  EXPECT_EQ(r.out.rfind("quorvel ", 0), 0u) << r.out;

  EXPECT_EQ(RunGame("--no-such-flag", dir / "err.txt").code, 2);
  EXPECT_EQ(Game("--scene Nowhere").code, 2);
  EXPECT_NE(err().find("unknown scene 'Nowhere'"), std::string::npos) << err();
  const auto s = Script("s.txt", "quit\n");
  // The same option with a known scene passes, so the refusal above was about the name.
  EXPECT_EQ(Game("--scene Empty --script '" + s.string() + "'").code, 0);
  EXPECT_EQ(Game("--seed x").code, 2);

  // A data folder that cannot be made stops the start with a clear line.
  std::ofstream(dir / "file") << "x";
  // The folder would lie below a regular file, which no permission can make possible. This failure
  // gives 1, while a bad option or script gives 2.
  EXPECT_EQ(RunGame("--headless --data-dir '" + (dir / "file" / "sub").string() + "' --script '" + s.string() + "'",
                dir / "err.txt").code,
            1);
  EXPECT_NE(err().find("cannot use the data folder"), std::string::npos) << err();
}

TEST_F(QuorvelMainTest, SeedRepeatsARun) {
  // Offline: a run that talks to a server depends on the server's timing, not only on the seed.
  const auto s = Script("s.txt", "network off\nwait 0.2\ndump\n");
  // Both runs use the same data folder, so the second starts from what the first stored and must
  // still dump the same state.
  const Result a = Game("--scene Empty --seed 42 --script '" + s.string() + "'");
  const Result b = Game("--scene Empty --seed 42 --script '" + s.string() + "'");
  ASSERT_EQ(a.code, 0);
  auto ja = nlohmann::json::parse(a.out), jb = nlohmann::json::parse(b.out);
  EXPECT_EQ(ja["seed"], 42);
  // The wall clock, what is measured against it and the per-install ids are not the seed's.
  for (auto* j : {&ja, &jb}) {
    j->erase("wallClock");
    // The key is checked first because operator[] on a missing one would add a null, and erasing
    // from a null throws.
    if (j->contains("ads")) (*j)["ads"].erase("gaps");
    if (j->contains("player") && (*j)["player"].contains("dailyBonus")) (*j)["player"]["dailyBonus"].erase("_id");
  }
  EXPECT_EQ(ja, jb);
}

// The game as a child whose standard input and output the test holds: a program driving it.
class Driven {
 public:
  // Starts the game with a pipe on each side. If a pipe cannot be made the members keep their
  // starting values, and the destructor then has nothing to stop or close.
  Driven(const std::vector<std::string>& args, const fs::path& errFile) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      FILE* err = std::fopen(errFile.c_str(), "w");
      if (err) dup2(fileno(err), 2);
      // The child must let go of the writing end of its own input; while it held that end open,
      // CloseInput() in the parent would not bring it the end of input.
      close(in[1]);
      close(out[0]);
      // execv wants a list of pointers with the program first and a null last; the strings belong
      // to args, which outlives the call.
      std::vector<char*> argv{const_cast<char*>(QV_QUORVEL_BIN)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(QV_QUORVEL_BIN, argv.data());
      // Reached only if execv failed. _exit leaves without running the test program's exit
      // handlers or flushing its copied buffers.
      _exit(127);
    }
    // The parent drops the child's ends. With the writing end of the output still open here,
    // ReadLine() would hang instead of seeing the end when the game exits.
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = fdopen(out[0], "r");
  }
  ~Driven() {
    // A code below -1 means that nobody has waited for the child yet, as after a failed assertion:
    // it is killed and reaped so that it does not outlive the test.
    if (pid_ > 0 && code_ < -1) {
      kill(pid_, SIGKILL);
      Wait();
    }
    // Closing the stream also closes the descriptor it was opened on.
    if (out_) std::fclose(out_);
    if (in_ >= 0) close(in_);
  }
  void Send(const std::string& lines) { EXPECT_EQ(write(in_, lines.data(), lines.size()), ssize_t(lines.size())); }
  void CloseInput() {
    close(in_);
    // The -1 keeps the destructor from closing the same number again, which might by then belong
    // to another file.
    in_ = -1;
  }
  // Blocks until a whole line or the end of output arrives. A dump is one line, so one call takes
  // one dump; an empty result means a blank line or that the game closed its output.
  std::string ReadLine() {
    std::string line;
    int c;
    while ((c = std::fgetc(out_)) != EOF && c != '\n') line += static_cast<char>(c);
    return line;
  }
  void Signal(int sig) { kill(pid_, sig); }
  // Blocks until the child ends and reaps it, so it is called once per child. A death by signal
  // gives -1, which tells it from an exit code the game chose itself.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return code_;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  FILE* out_ = nullptr;
  // -2 stands for not waited for yet; Wait() stores -1 or an exit code from 0 up.
  int code_ = -2;
};

TEST_F(QuorvelMainTest, StandardInputDrivesTheGameLineByLine) {
  Driven game({"--headless", "--data-dir", (dir / "data").string(), "--script", "-"}, dir / "err.txt");
  game.Send("wait 0.5\ndump\n");
  const auto first = nlohmann::json::parse(game.ReadLine());  // read before the next line is sent
  EXPECT_NEAR(first["gameClock"].get<double>(), 0.5, 1e-6);
  game.Send("frames 3\ndump\n");
  const auto second = nlohmann::json::parse(game.ReadLine());
  // Exactly the three frames asked for: the frame count goes on from one batch to the next and
  // does not grow while the game waits for input.
  EXPECT_EQ(second["frame"].get<int>() - first["frame"].get<int>(), 3);
  // End of input without a quit ends the game as the end of a script file does, with 0.
  game.CloseInput();
  EXPECT_EQ(game.Wait(), 0) << err();

  Driven bad({"--headless", "--data-dir", (dir / "data").string(), "--script", "-"}, dir / "err.txt");
  bad.Send("dump\nfly away\ndump\n");
  EXPECT_FALSE(bad.ReadLine().empty());
  EXPECT_EQ(bad.Wait(), 2);
  EXPECT_NE(err().find("stdin:2: unknown command 'fly'"), std::string::npos) << err();
}

TEST_F(QuorvelMainTest, SigintAndSigtermStopARunningScriptWithTheirStatus) {
  // The codes follow the shell's 128 plus the signal number: 128 + 2 for SIGINT, 128 + 15 for
  // SIGTERM.
  for (const auto& [sig, code] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    // Waiting for its next line from standard input...
    Driven waiting({"--headless", "--data-dir", (dir / "data").string(), "--script", "-"}, dir / "err.txt");
    waiting.Send("dump\n");
    // The answered dump shows that the game is up and running its script, so the signal does not
    // land during the launch.
    waiting.ReadLine();
    waiting.Signal(sig);
    EXPECT_EQ(waiting.Wait(), code) << sig;
    // ...and in the middle of a long wait.
    const auto s = Script("long.txt", "wait 3600\nwait 3600\nwait 3600\n");
    // At 0.001 s a step, one wait of 3600 s takes 3.6 million steps, which keeps the game busy
    // when the signal comes.
    Driven busy({"--headless", "--step", "0.001", "--data-dir", (dir / "data").string(), "--script", s.string()},
                dir / "err.txt");
    // This script prints nothing that could be waited for, so a fixed 0.3 s gives the game time to
    // start.
    usleep(300000);
    busy.Signal(sig);
    EXPECT_EQ(busy.Wait(), code) << sig;
  }
}

TEST_F(QuorvelMainTest, ASecondGameOnTheSameDataFolderIsRefused) {
  // The first game writes to an error file of its own, so err() below holds only what the refused
  // one said.
  Driven first({"--headless", "--data-dir", (dir / "data").string(), "--script", "-"}, dir / "first-err.txt");
  first.Send("dump\n");
  first.ReadLine();  // running, the folder is taken
  const auto s = Script("s.txt", "quit\n");
  EXPECT_EQ(Game("--script '" + s.string() + "'").code, 1);
  EXPECT_NE(err().find("is in use by another copy of the game (held by process"), std::string::npos) << err();
  first.Signal(SIGKILL);  // even a killed game frees the folder
  // The killed process has to be gone before the folder is tried again.
  first.Wait();
  EXPECT_EQ(Game("--script '" + s.string() + "'").code, 0) << err();
}

TEST_F(QuorvelMainTest, AStoreThatStopsTakingWritesIsToldOnceAndTheRunKeepsItsState) {
  const auto s = Script("s.txt", "dump\n");
  // The first run makes the database, so that the connection below opens and locks the store the
  // game uses.
  ASSERT_EQ(Game("--script '" + s.string() + "'").code, 0) << err();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "data" / "prefs.sqlite3").c_str(), &other), SQLITE_OK);
  // An immediate transaction takes SQLite's write lock at once but leaves reading open: the game
  // can load its player and fails only when it saves.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const Result r = Game("--script '" + s.string() + "'");
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // Asserted after the lock is released and the connection closed, so a failure leaves neither
  // behind.
  ASSERT_EQ(r.code, 0) << err();
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["player"]["myData"]["coins"], 100);
  EXPECT_NE(j["device"]["lastToast"].get<std::string>().find("cannot be saved"), std::string::npos);
  EXPECT_NE(err().find("FallbackPrefStore:FallBack => the store stopped accepting writes"), std::string::npos);
}

TEST_F(QuorvelMainTest, ScriptsAndOptionsOutOfRangeAreRefused) {
  // Each row pairs options with the text the error must hold. The seed 18446744073709551616 is 2
  // to the 64th, one more than an unsigned 64-bit number can hold.
  const struct {
    std::string args;
    std::string says;
  } cases[] = {
      {"--script '" + dir.string() + "'", "cannot read the script"},
      {"--script /proc/self/mem", "/proc/self/mem: cannot read the script"},
      {"--script '" + Script("c.txt", "clock +1e300\n").string() + "'", "c.txt:1: clock needs"},
      {"--script '" + Script("w.txt", "wait 1e300\n").string() + "'", "w.txt:1: wait needs"},
      {"--script '" + Script("f.txt", "frames 9223372036854775807\n").string() + "'", "f.txt:1: frames needs"},
      {"--script '" + Script("l.txt", "wait " + std::string(1 << 16, '1') + "\n").string() + "'", "bytes)"},
      {"--script '" + Script("d.txt", "dump /dev/full\n").string() + "'", "d.txt:1: cannot write the dump to '/dev/full'"},
      {"--script '" + Script("p.txt", "screenshot /dev/full\n").string() + "'", "p.txt:1: cannot save the screenshot"},
      {"--step 1e300", "--step"},
      {"--step 1e-300", "--step"},
      {"--step nan", "--step"},
      {"--seed -1", "--seed needs"},
      {"--seed 18446744073709551616", "--seed needs"},
  };
  for (const auto& c : cases) {
    const Result r = Game(c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_NE(err().find(c.says), std::string::npos) << c.args << "\n" << err().substr(0, 500);
    // One of the scripts has a line of more than 65536 digits, so an echo of it would go far past
    // this limit.
    EXPECT_LT(err().size(), 2000u) << "a bad line is not echoed whole";
  }
  // An empty folder name would be the player's real profile.
  const auto s = Script("q.txt", "quit\n");
  // RunGame, because Game() would put its own --data-dir in front.
  EXPECT_EQ(RunGame("--headless --data-dir '' --script '" + s.string() + "'", dir / "err.txt").code, 2);
  EXPECT_NE(err().find("--data-dir needs a folder name"), std::string::npos) << err();
  // The other side of the limits: the largest 64-bit seed and a small but allowed step are taken.
  EXPECT_EQ(Game("--seed 18446744073709551615 --step 0.001 --script '" + s.string() + "'").code, 0) << err();
}

}  // namespace
