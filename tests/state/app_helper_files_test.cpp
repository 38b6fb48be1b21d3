// Files in the persistent data folder: save, load, delete, pictures, and names that must stay inside.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/core/app_paths.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/texture.h"
#include "state/app_helper.h"

namespace qv {
namespace {

// Saves, loads and deletes real files through AppHelper in a temporary data folder and checks both
// the files and the log lines. Each test starts with an empty folder and a cleared log, which
// SetUp prepares and TearDown removes. The data folder lies one level below root, so tests can put
// files outside it that are still cleaned up.
class AppHelperFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folder.
    root = std::filesystem::temp_directory_path() / ("qv_utilities_files_" + std::to_string(getpid()));
    // An earlier run that was killed may have left a folder under the same id.
    std::filesystem::remove_all(root);
    data = root / "data";
    ASSERT_TRUE(AppPaths::SetDataDir(data));
    log::ClearRecent();
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  // The log lines show paths with backslashes, so /tmp/a becomes \tmp\a before it is searched for.
  // The path is taken by value, and only a copy of its text is changed.
  static std::string Shown(std::filesystem::path p) {
    std::string s = p.generic_string();
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
  }
  Engine engine;
  std::filesystem::path root, data;
};

TEST_F(AppHelperFilesTest, SaveLoadAndDeleteText) {
  ASSERT_TRUE(AppHelper::SaveData(std::string("plain text"), "note", "Saves", ".txt"));
  const auto path = data / "Saves" / "note.txt";
  EXPECT_TRUE(log::RecentContains("Saved Data to: " + Shown(path)));
  EXPECT_EQ(AppHelper::LoadDataText("note", "Saves", ".txt"), "plain text");
  EXPECT_TRUE(log::RecentContains("Loaded Data from: " + Shown(path)));

  // No extension is passed, and "note.txt" still has to go: deleting finds the file by its name
  // alone.
  EXPECT_TRUE(AppHelper::DeleteData("note", "Saves"));
  EXPECT_TRUE(log::RecentContains("Data deleted from: " + Shown(path)));
  EXPECT_FALSE(std::filesystem::exists(path));
  // Clears the lines of the successful delete, so the next checks can only match what the second
  // one logs.
  log::ClearRecent();
  EXPECT_FALSE(AppHelper::DeleteData("note", "Saves"));
  EXPECT_TRUE(log::RecentContains("File does not exist"));
  EXPECT_FALSE(AppHelper::DeleteData("note", "NoFolder"));
  EXPECT_TRUE(log::RecentContains("Directory does not exist"));
}

TEST_F(AppHelperFilesTest, JsonValuesAreWrittenIndentedAndReadBack) {
  nlohmann::ordered_json value = {{"level", 12}, {"name", "Guest"}};
  ASSERT_TRUE(AppHelper::SaveData(value, "player", "Info", ".json"));
  std::ifstream in(data / "Info" / "player.json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Looks for a line break and four spaces before the key, which a file written in one line would
  // not have.
  EXPECT_NE(text.find("\n    \"level\": 12"), std::string::npos) << text;
  EXPECT_EQ(AppHelper::LoadData("player", "Info", ".json"), value);
  // A JSON text is stored as it is, not quoted again.
  ASSERT_TRUE(AppHelper::SaveData(nlohmann::ordered_json("raw"), "raw", "Info", ".txt"));
  // Written as JSON, the file would hold the word with its quotes; the plain word must come back.
  EXPECT_EQ(AppHelper::LoadDataText("raw", "Info", ".txt"), "raw");
}

TEST_F(AppHelperFilesTest, MissingOrBrokenFilesGiveNothingWithLogLines) {
  // The three failures are met in the order in which a load gets further: no folder, then no file,
  // then a file that cannot be parsed.
  EXPECT_FALSE(AppHelper::LoadData("player", "Nowhere", ".json"));
  EXPECT_TRUE(log::RecentContains("Directory does not exist"));
  std::filesystem::create_directories(data / "Info");
  EXPECT_FALSE(AppHelper::LoadData("player", "Info", ".json"));
  EXPECT_TRUE(log::RecentContains("File does not exist"));
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // LoadData opens the file.
  std::ofstream(data / "Info" / "broken.json") << "{ not json";
  EXPECT_FALSE(AppHelper::LoadData("broken", "Info", ".json"));
  EXPECT_TRUE(log::RecentContains("Failed To Load Data from: " + Shown(data / "Info" / "broken.json")));
  EXPECT_TRUE(std::filesystem::exists(data / "Info" / "broken.json")) << "a broken file is left as it is";
}

TEST_F(AppHelperFilesTest, NamesThatLeaveTheDataFolderAreRefused) {
  std::filesystem::create_directories(root / "outside");
  // A real file at the place the bad names lead to, so a name that got through would change or
  // delete something the end of the test can see.
  std::ofstream(root / "outside" / "victim.txt") << "keep";
  // Covers ".." in the name and in the folder, also in the middle of a path, an absolute folder,
  // both kinds of slash in a name, an empty path part and ".". Forms that would stay inside, such
  // as "a//b", are refused too rather than tidied up.
  const struct {
    const char* name;
    const char* folder;
  } cases[] = {
      {"../outside/victim", ""}, {"victim", "../outside"}, {"victim", "/tmp"},     {"victim", "a/../../outside"},
      {"victim", ".."},          {"a/b", ""},              {"a\\b", ""},
      {"victim", "a//b"},        {"victim", "."},
  };
  for (const auto& c : cases) {
    // Without this, the refusal logged for an earlier case would satisfy the check for every later
    // one.
    log::ClearRecent();
    EXPECT_FALSE(AppHelper::SaveData(std::string("x"), c.name, c.folder, ".txt")) << c.name << " in " << c.folder;
    EXPECT_FALSE(AppHelper::LoadDataText(c.name, c.folder, ".txt")) << c.name << " in " << c.folder;
    EXPECT_FALSE(AppHelper::DeleteData(c.name, c.folder)) << c.name << " in " << c.folder;
    EXPECT_TRUE(log::RecentContains("AppHelper:PersistentPath => refused"));
  }
  // Read after all the cases, so one look covers every save and delete above.
  std::ifstream in(root / "outside" / "victim.txt");
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");
  EXPECT_FALSE(AppHelper::SaveTextureToFile(Texture::Solid(2, 2, 0xff0000ff).get(), "../outside/pic"));
}

TEST_F(AppHelperFilesTest, PicturesRoundTripAsPng) {
  // Width and height differ so that swapping them would be noticed.
  const auto picture = Texture::Solid(4, 3, 0x336699ff, "pic");
  ASSERT_TRUE(AppHelper::SaveTextureToFile(picture.get(), "avatar"));
  // The caller gives no extension; saving adds ".png" and writes straight into the data folder.
  EXPECT_TRUE(std::filesystem::exists(data / "avatar.png"));
  const auto back = AppHelper::GetTextureFromFile("avatar");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width(), 4);
  EXPECT_EQ(back->height(), 3);
  EXPECT_FALSE(AppHelper::SaveTextureToFile(nullptr, "none"));
  EXPECT_TRUE(AppHelper::DeleteFileFromPersistent("avatar"));
  EXPECT_FALSE(AppHelper::GetTextureFromFile("avatar"));
}

TEST(AppHelperPlatform, NoPackageManagerOnTheDesktop) {
  EXPECT_FALSE(AppHelper::CheckPackageAppIsPresent("com.quorvel.app"));
}

}  // namespace
}  // namespace qv
