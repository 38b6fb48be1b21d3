// Asset names, pictures and sheets, object templates and read-only data files, including bad input.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// Checks how asset names turn into files, pictures, object trees and data text, with good and bad
// input, against a folder of test data. The asset root, data location, picture cache and recent
// log are shared by the process, so the fixture sets them up before each test and resets the first
// three afterwards. Bad input is expected to give an empty result, and often a log line that tells
// one cause from another. Data files answer through a callback: a folder read answers before Read
// returns, while a download needs engine frames and is served here by TinyServer on its own
// thread.
const std::string kData = std::string(QV_TEST_DATA_DIR) + "/assets";

// A one-thread HTTP/1.0 server on the loopback: answers one path with a body, everything else 404.
class TinyServer {
 public:
  // The address is left with port 0, so the system picks a free port and getsockname reads it
  // back. When a socket call fails, the constructor returns early with port_ still 0 and no
  // thread, which the test sees through port().
  TinyServer(std::string path, std::string body) : path_(std::move(path)), body_(std::move(body)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    // Started last, because Serve reads the path, the body and the socket without a lock; they are
    // not assigned again afterwards.
    thread_ = std::thread([this] { Serve(); });
  }
  // Serve normally sits blocked in accept. On Linux, shutting the listening socket down makes that
  // call fail, so the loop ends and join can return. The join is needed because destroying a
  // running std::thread ends the process; joinable is false when the constructor gave up early.
  ~TinyServer() {
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }

 private:
  // Takes one connection at a time; others wait in the listen queue of 8.
  void Serve() {
    for (;;) {
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string req;
      char buf[1024];
      // A request may arrive in pieces, so reading goes on until the blank line that ends the
      // headers, or until recv returns 0 (client closed) or a negative value (error).
      ssize_t n;
      while (req.find("\r\n\r\n") == std::string::npos && (n = recv(c, buf, sizeof buf, 0)) > 0) req.append(buf, n);
      // rfind with position 0 tests only the start of the request. The space after the path keeps
      // a longer path with the same beginning from matching.
      const bool hit = req.rfind("GET " + path_ + " ", 0) == 0;
      // The 404 carries text of its own, so the test can tell whether a client hands an error page
      // on as the file.
      const std::string body = hit ? body_ : "not here";
      const std::string res = std::string(hit ? "HTTP/1.0 200 OK" : "HTTP/1.0 404 Not Found") +
                              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
      // Without MSG_NOSIGNAL, a client that has already hung up would raise SIGPIPE and end the
      // whole test program.
      send(c, res.data(), res.size(), MSG_NOSIGNAL);
      close(c);
    }
  }
  std::string path_, body_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

class AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Assets::SetRoot(kData);
    StreamingAssets::SetLocation("");
    // A picture cached by an earlier test could otherwise stand in for a load that fails now.
    ImageAssets::ClearCache();
    // The log checks look for text among recent lines, so a line left by an earlier test would let
    // them pass wrongly.
    log::ClearRecent();
  }
  void TearDown() override {
    Assets::SetRoot("");
    StreamingAssets::SetLocation("");
    ImageAssets::ClearCache();
  }
  // GoogleTest builds a new fixture for each test, so each one gets its own engine, made before
  // SetUp and destroyed after TearDown.
  Engine engine;
};

// The "Resources/" part is cut out and the rest is kept, including what stands before it. A path
// without that part gives no name.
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
  // Two dots are refused only as a whole path part, at the start, middle or end; inside a name, as
  // in "a..b", they are allowed. A leading slash and an empty name are refused too.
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
  // Compares with the first result itself: the second load must return the same texture, not an
  // equal copy.
  EXPECT_EQ(ImageAssets::LoadTexture("Images/Common/icon_coin"), tex);

  auto sprite = ImageAssets::LoadSprite("Images/Common/icon_coin");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->texture, tex);
  EXPECT_EQ(sprite->sourceRect(), (Rect{0, 0, 8, 6}));
  // A picture without a sheet counts as a single sprite covering all of it.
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

  // Without a cell name the first cell is returned, here "red". An unknown name gives none and
  // does not fall back to the first.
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
  // This file exists but cannot be decoded, so the log says "cannot load" and not "missing".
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
  // Unregistered before the checks, since a failing ASSERT would leave the test and keep the
  // builder registered for later ones.
  Templates::Unregister("Popups/TestPopup");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name(), "Built");
  EXPECT_NE(root->Find("goContent"), nullptr);
}

TEST_F(AssetsTest, BadTemplatesBuildNothing) {
  // The root count is compared at the end, so a template that fails halfway must not leave objects
  // in the scene.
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
  // Starting from "unset" tells a callback that answered with empty text from one that was not
  // called.
  std::string got = "unset";
  StreamingAssets::Read("build_info.json", [&](const std::string& t) { got = t; });
  EXPECT_EQ(got, "{\"build\":\"qa\"}\n");

  got = "unset";
  StreamingAssets::Read("config_app.json", [&](const std::string& t) { got = t; });
  EXPECT_EQ(got, "");
  EXPECT_TRUE(log::RecentContains("cannot read"));

  got = "unset";
  // A refused name and an unreadable file both answer with empty text; only the log line tells
  // them apart.
  StreamingAssets::Read("../Resources/Prefabs/Popups/TestPopup.json", [&](const std::string& t) { got = t; });
  EXPECT_EQ(got, "");
  EXPECT_TRUE(log::RecentContains("refused file name"));
}

TEST_F(AssetsTest, DataFilesAreDownloadedWhenTheFolderIsAnAddress) {
  TinyServer server("/data/build_info.json", "{\"build\":\"remote\"}");
  ASSERT_GT(server.port(), 0);
  // The file name is joined to this address with a slash, giving /data/build_info.json, the one
  // path the server knows.
  StreamingAssets::SetLocation("http://127.0.0.1:" + std::to_string(server.port()) + "/data");
  std::string found, missing = "unset";
  int answers = 0;
  StreamingAssets::Read("build_info.json", [&](const std::string& t) { found = t, ++answers; });
  StreamingAssets::Read("nothing.json", [&](const std::string& t) { missing = t, ++answers; });
  EXPECT_EQ(answers, 0);  // answers arrive on a later frame
  // Each round waits for network activity and then steps the engine, which delivers the answers.
  // The limit of 500 rounds keeps a lost answer from hanging the test.
  for (int i = 0; i < 500 && answers < 2; ++i) {
    HttpClient::Instance().WaitForActivity(20);
    engine.Step(1.0 / 60);
  }
  EXPECT_EQ(answers, 2);
  EXPECT_EQ(found, "{\"build\":\"remote\"}");
  EXPECT_EQ(missing, "");  // the server's 404 page is not handed on as the file
  EXPECT_TRUE(log::RecentContains("download of"));
}

}  // namespace
}  // namespace qv
