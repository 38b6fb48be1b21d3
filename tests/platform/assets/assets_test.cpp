// Asset names, pictures and sheets, object templates and read-only data files, including bad input.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <httplib.h>

#include "platform/assets/asset_paths.h"
#include "platform/assets/image_assets.h"
#include "platform/assets/streaming_assets.h"
#include "platform/assets/templates.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/net/http_client.h"

namespace qv {
namespace {

const std::string kData = std::string(QV_TEST_DATA_DIR) + "/assets";

class AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Assets::SetRoot(kData);
    StreamingAssets::SetLocation("");
    ImageAssets::ClearCache();
    log::ClearRecent();
  }
  void TearDown() override {
    Assets::SetRoot("");
    StreamingAssets::SetLocation("");
    ImageAssets::ClearCache();
  }
  Engine engine;
};

TEST_F(AssetsTest, PathWithResourcesNamesTheBuiltInCollection) {
  EXPECT_EQ(Assets::AssetNameFromPath("Resources/Images/Common/", "icon_coin"), "Images/Common/icon_coin");
  EXPECT_EQ(Assets::AssetNameFromPath("Assets/Resources/Sounds/", "btn_tap"), "Assets/Sounds/btn_tap");
  EXPECT_EQ(Assets::AssetNameFromPath("Bundles/Images/", "icon_coin"), std::nullopt);
}

TEST_F(AssetsTest, NamesThatLeaveTheFolderAreRefused) {
  struct Case {
    const char* name;
    bool safe;
  };
  const Case cases[] = {{"Images/Common/icon_coin", true}, {"a..b/c", true},     {"../secret", false},
                        {"Images/../../etc/passwd", false}, {"/etc/passwd", false}, {"Images/..", false},
                        {"", false}};
  for (const Case& c : cases) EXPECT_EQ(Assets::IsSafeRelativeName(c.name), c.safe) << c.name;

  EXPECT_EQ(Assets::ResolveImagePath("../Resources/Images/Common/icon_coin"), std::nullopt);
  EXPECT_TRUE(log::RecentContains("leaves the asset folder"));
}

TEST_F(AssetsTest, LoadsAPictureOnceAndSharesIt) {
  auto tex = ImageAssets::LoadTexture("Images/Common/icon_coin");
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 8);
  EXPECT_EQ(tex->height(), 6);
  EXPECT_EQ(ImageAssets::LoadTexture("Images/Common/icon_coin"), tex);

  auto sprite = ImageAssets::LoadSprite("Images/Common/icon_coin");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->texture, tex);
  EXPECT_EQ(sprite->sourceRect(), (Rect{0, 0, 8, 6}));
  EXPECT_EQ(ImageAssets::LoadSprites("Images/Common/icon_coin").size(), 1u);
}

TEST_F(AssetsTest, SheetGivesItsNamedCells) {
  auto all = ImageAssets::LoadSprites("Images/Sheets/tiles");
  ASSERT_EQ(all.size(), 2u);  // the cell reaching outside the picture is dropped
  EXPECT_EQ(all[0].name, "red");
  EXPECT_EQ(all[1].name, "blue");
  EXPECT_EQ(all[1].sprite.rect, (Rect{4, 0, 4, 4}));
  EXPECT_EQ(all[1].sprite.pivot, (Vec2{0, 1}));
  EXPECT_FLOAT_EQ(all[1].sprite.pixelsPerUnit, 50);
  EXPECT_EQ(all[0].sprite.texture, all[1].sprite.texture);

  auto first = ImageAssets::LoadSprite("Images/Sheets/tiles");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->rect, (Rect{0, 0, 4, 4}));
  auto blue = ImageAssets::LoadSprite("Images/Sheets/tiles", "blue");
  ASSERT_TRUE(blue);
  EXPECT_EQ(blue->rect.x, 4);
  EXPECT_FALSE(ImageAssets::LoadSprite("Images/Sheets/tiles", "green"));
  EXPECT_TRUE(log::RecentContains("has no sprite 'green'"));
}

TEST_F(AssetsTest, BadPicturesGiveNoneWithALogLine) {
  EXPECT_FALSE(ImageAssets::LoadSprite("Images/Common/no_such_icon"));
  EXPECT_TRUE(log::RecentContains("missing image 'Images/Common/no_such_icon'"));
  EXPECT_FALSE(ImageAssets::LoadTexture("Images/Common/not_a_picture"));
  EXPECT_TRUE(log::RecentContains("cannot load"));
  // A malformed sheet file: the picture is still usable whole.
  auto whole = ImageAssets::LoadSprites("Images/Sheets/bad_sheet");
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].sprite.sourceRect(), (Rect{0, 0, 4, 4}));
  EXPECT_TRUE(log::RecentContains("bad_sheet.sheet.json' is malformed"));
}

TEST_F(AssetsTest, SoundsAndFontsResolveByKind) {
  auto clip = Assets::ResolveSoundPath("Sounds/btn_tap");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->filename(), "btn_tap.wav");
  EXPECT_FALSE(Assets::ResolveSoundPath("Sounds/none"));
  // Fonts come from the build's resources, beside the source assets.
  auto font = Assets::ResolveFontPath("Fonts/NotoSans-Regular");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->filename(), "NotoSans-Regular.ttf");
}

TEST_F(AssetsTest, JsonTemplateBuildsItsTree) {
  GameObject* root = Templates::Instantiate("Prefabs/Popups/TestPopup");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name(), "Popup");
  EXPECT_EQ(root->localPosition(), (Vec3{1, 2, 0}));
  ASSERT_EQ(root->childCount(), 2u);
  EXPECT_FALSE(root->Find("btnClose")->activeSelf());
  EXPECT_TRUE(root->Find("txtTitle")->activeInHierarchy());
}

TEST_F(AssetsTest, RegisteredBuilderWinsOverTheFile) {
  Templates::Register("Popups/TestPopup", [](GameObject* parent) {
    GameObject* go = GameObject::Create("Built", parent);
    GameObject::Create("goContent", go);
    return go;
  });
  GameObject* root = Templates::Instantiate("Popups/TestPopup");
  Templates::Unregister("Popups/TestPopup");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name(), "Built");
  EXPECT_NE(root->Find("goContent"), nullptr);
}

TEST_F(AssetsTest, BadTemplatesBuildNothing) {
  const size_t before = engine.scenes().roots().size();
  EXPECT_EQ(Templates::Instantiate("Popups/Broken"), nullptr);
  EXPECT_TRUE(log::RecentContains("is not valid JSON"));
  EXPECT_EQ(Templates::Instantiate("Popups/WrongType"), nullptr);
  EXPECT_TRUE(log::RecentContains("is malformed"));
  EXPECT_EQ(Templates::Instantiate("Popups/Missing"), nullptr);
  EXPECT_TRUE(log::RecentContains("no template 'Popups/Missing'"));
  EXPECT_EQ(Templates::Instantiate("../Prefabs/Popups/TestPopup"), nullptr);
  EXPECT_EQ(engine.scenes().roots().size(), before);
}

TEST_F(AssetsTest, DataFilesAreReadFromTheFolder) {
  std::string got = "unset";
  StreamingAssets::Read("build_info.json", [&](const std::string& t) { got = t; });
  EXPECT_EQ(got, "{\"build\":\"qa\"}\n");

  got = "unset";
  StreamingAssets::Read("config_app.json", [&](const std::string& t) { got = t; });
  EXPECT_EQ(got, "");
  EXPECT_TRUE(log::RecentContains("cannot read"));

  got = "unset";
  StreamingAssets::Read("../Resources/Prefabs/Popups/TestPopup.json", [&](const std::string& t) { got = t; });
  EXPECT_EQ(got, "");
  EXPECT_TRUE(log::RecentContains("refused file name"));
}

TEST_F(AssetsTest, DataFilesAreDownloadedWhenTheFolderIsAnAddress) {
  httplib::Server server;
  server.Get("/data/build_info.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"build\":\"remote\"}", "application/json");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.listen_after_bind(); });

  StreamingAssets::SetLocation("http://127.0.0.1:" + std::to_string(port) + "/data");
  std::string found, missing;
  int answers = 0;
  StreamingAssets::Read("build_info.json", [&](const std::string& t) { found = t, ++answers; });
  StreamingAssets::Read("nothing.json", [&](const std::string& t) { missing = t, ++answers; });
  EXPECT_EQ(answers, 0);  // answers arrive on a later frame
  for (int i = 0; i < 500 && answers < 2; ++i) {
    HttpClient::Instance().WaitForActivity(20);
    engine.Step(1.0 / 60);
  }
  server.stop();
  serving.join();
  EXPECT_EQ(answers, 2);
  EXPECT_EQ(found, "{\"build\":\"remote\"}");
  EXPECT_TRUE(log::RecentContains("download of"));
}

}  // namespace
}  // namespace qv
