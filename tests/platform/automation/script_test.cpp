// Reading automation scripts: every command, comments, and a message naming the first bad line.
#include <gtest/gtest.h>

#include <string>

#include "platform/automation/script.h"

namespace qv {
namespace {

using K = ScriptCommand::Kind;

TEST(ScriptTest, ReadsEveryCommand) {
  const char* text =
      "# a comment line\n"
      "wait 0.8\n"
      "frames 3   # comment after a command\n"
      "tap HomeCanvas/btnPlay\n"
      "tap Level 12\n"
      "tap-tile 7\n"
      "pointer down 10 20.5\n"
      "pointer move 11 21\n"
      "pointer up 12 22\n"
      "background\n"
      "foreground\n"
      "network off\n"
      "network on\n"
      "clock +86400\n"
      "clock -30\n"
      "dump\n"
      "dump /tmp/state.json\n"
      "screenshot /tmp/shot.png\r\n"
      "\n"
      "quit\n";
  std::string error;
  const auto script = Script::Parse(text, "s.txt", &error);
  // Stops here on failure, because the script is dereferenced next; the size check below guards
  // the indexing in the same way.
  ASSERT_TRUE(script) << error;
  const auto& c = script->commands();
  ASSERT_EQ(c.size(), 18u);
  EXPECT_EQ(c[0].kind, K::Wait);
  EXPECT_DOUBLE_EQ(c[0].seconds, 0.8);
  EXPECT_EQ(c[0].line, 2);
  EXPECT_EQ(c[1].kind, K::Frames);
  // The trailing comment and the blanks before it are not part of the argument.
  EXPECT_EQ(c[1].count, 3);
  EXPECT_EQ(c[2].text, "HomeCanvas/btnPlay");
  EXPECT_EQ(c[3].text, "Level 12") << "names may hold blanks";
  EXPECT_EQ(c[4].kind, K::TapTile);
  EXPECT_EQ(c[4].count, 7);
  EXPECT_EQ(c[5].phase, PointerPhase::Down);
  EXPECT_EQ(c[5].point, (Vec2{10, 20.5f}));
  EXPECT_EQ(c[6].phase, PointerPhase::Move);
  EXPECT_EQ(c[7].phase, PointerPhase::Up);
  EXPECT_EQ(c[8].kind, K::Background);
  EXPECT_EQ(c[9].kind, K::Foreground);
  // Both network commands share one kind of field, with the state held in a flag.
  EXPECT_FALSE(c[10].on);
  EXPECT_TRUE(c[11].on);
  // The sign sets the direction of the shift, so clock -30 is stored as -30 seconds.
  EXPECT_DOUBLE_EQ(c[12].seconds, 86400);
  EXPECT_DOUBLE_EQ(c[13].seconds, -30);
  // No path is valid for a dump, unlike a screenshot; the text is just left empty.
  EXPECT_TRUE(c[14].text.empty());
  EXPECT_EQ(c[15].text, "/tmp/state.json");
  // The line ends in \r\n in the script, and the carriage return must not end up in the file name.
  EXPECT_EQ(c[16].text, "/tmp/shot.png");
  EXPECT_EQ(c[17].kind, K::Quit);
  EXPECT_EQ(c[17].line, 20);
}

TEST(ScriptTest, BadLinesAreNamed) {
  // A bad line and a piece of text its error has to contain.
  struct Case {
    const char* line;
    const char* says;
  };
  const Case cases[] = {
      {"jump 3", "unknown command 'jump'"},
      {"wait", "wait needs"},
      {"wait -1", "wait needs"},
      {"wait soon", "wait needs"},
      {"wait 1 2", "wait needs"},
      {"wait nan", "wait needs"},
      {"frames 2.5", "frames needs"},
      {"frames -1", "frames needs"},
      {"tap", "tap needs"},
      {"tap-tile x", "tap-tile needs"},
      {"tap-tile", "tap-tile needs"},
      {"pointer press 1 2", "pointer needs down|move|up"},
      {"pointer down 1", "pointer needs"},
      {"pointer down 1 y", "pointer needs"},
      {"network maybe", "network needs on or off"},
      {"clock", "clock needs"},
      {"clock +1d", "clock needs"},
      {"screenshot", "screenshot needs"},
      {"quit now", "quit takes no argument"},
      {"background 1", "background takes no argument"},
  };
  for (const Case& c : cases) {
    std::string error;
    // The bad line is third, after a command and a comment, so an error that counted commands
    // alone would say 2. The valid quit after it must not rescue the script.
    const std::string text = std::string("wait 0\n# fine\n") + c.line + "\nquit\n";
    EXPECT_FALSE(Script::Parse(text, "bad.txt", &error)) << c.line;
    // rfind with position 0 matches only at the start, which makes this a prefix test.
    EXPECT_EQ(error.rfind("bad.txt:3: ", 0), 0u) << c.line << " -> " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.line << " -> " << error;
  }
}

TEST(ScriptTest, UnreadableFilesAreErrorsNotEmptyScripts) {
  // A missing file, a folder, and a file whose reading fails part-way.
  for (const char* path : {"/nonexistent/dir/s.txt", "/tmp", "/proc/self/mem"}) {
    std::string error;
    EXPECT_FALSE(Script::Load(path, &error)) << path;
    EXPECT_EQ(error, std::string(path) + ": cannot read the script") << path;
  }
}

// No line may ask for more than the game can give in a sane time, or for a clock beyond its range.
TEST(ScriptTest, WhatOneLineMayAskForIsBounded) {
  // Values just past a limit, such as 3600.5 s or 1000001 frames, stand beside huge ones. 1e300 is
  // a finite double and -1e39 does not fit a float, so a check for infinity alone would miss them.
  const char* refused[] = {
      "wait 1e300", "wait 3600.5", "frames 9223372036854775807", "frames 1000001", "clock +1e300",
      "clock -315360001", "pointer down 1e300 0", "pointer up 0 -1e39",
  };
  for (const char* line : refused) {
    std::string error;
    EXPECT_FALSE(Script::Parse(line, "s", &error)) << line;
    EXPECT_EQ(error.rfind("s:1: ", 0), 0u) << error;
  }
  std::string error;
  // The limits are inclusive: each of these lines sits exactly on one and must still parse.
  const auto ok = Script::Parse("wait 3600\nframes 1000000\nclock +315360000\nclock -315360000\npointer down 1000000 0\n", "s",
                                &error);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(ok->commands().size(), 5u);
}

TEST(ScriptTest, BadLinesAreShownCut) {
  std::string error;
  // The reported size is that of the argument, 5000 digits and the x, not of the whole 5006-byte
  // line.
  EXPECT_FALSE(Script::Parse("wait " + std::string(5000, '9') + "x", "s", &error));
  EXPECT_LT(error.size(), 300u) << error;
  EXPECT_NE(error.find("(5001 bytes)"), std::string::npos) << error;

  // One byte over the limit, the shortest line that is too long.
  EXPECT_FALSE(Script::Parse(std::string(Script::kMaxLineBytes + 1, 'a'), "s", &error));
  EXPECT_LT(error.size(), 300u);
  EXPECT_NE(error.find("s:1: the line is longer than"), std::string::npos) << error;
}

}  // namespace
}  // namespace qv
