// qvserver's house-ad creatives: one PNG per kind and index, 204 when the folder has none, 400 for
// a kind the game does not ask for; no request names a file.
#include <httplib.h>

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "server/ad_creatives.h"

namespace qv::server {
namespace {

// Checks how a house-ad request turns into a picture, first through AdCreativeFile alone and then
// over HTTP through AddAdCreativeRoute. The shipped ads folder serves the cases that find a
// picture; a missing and an empty folder serve those that find none. The route test runs two
// servers one after the other, each bound to a free port and listening on its own thread.
const std::filesystem::path kShipped = std::filesystem::path(QV_SERVER_CONFIG_DIR) / "assets" / "ads";

TEST(AdCreatives, EachKindHasItsFilesAndAnIndexWrapsAround) {
  ASSERT_TRUE(AdCreativeFile(kShipped, "interstitial", 0));
  EXPECT_EQ(AdCreativeFile(kShipped, "interstitial", 0)->filename(), "interstitial_1.png");
  // Index 3 and index -1 both give the second picture, which fits counting round two files: 3
  // leaves 1, and -1 steps back from the first to the last.
  EXPECT_EQ(AdCreativeFile(kShipped, "interstitial", 3)->filename(), "interstitial_2.png");
  EXPECT_EQ(AdCreativeFile(kShipped, "interstitial", -1)->filename(), "interstitial_2.png");
  EXPECT_EQ(AdCreativeFile(kShipped, "open", 7)->filename(), "app_open.png");
  EXPECT_EQ(AdCreativeFile(kShipped, "banner", 0)->filename(), "banner.png");
  for (const char* bad : {"", "../../etc/passwd", "interstitial_1.png", "INTERSTITIAL"})
    EXPECT_FALSE(AdCreativeFile(kShipped, bad, 0)) << bad;
  EXPECT_FALSE(AdCreativeFile("/nonexistent/folder", "banner", 0));
}

TEST(AdCreatives, TheRouteAnswersAPictureNoFillOrBadRequest) {
  httplib::Server s;
  AddAdCreativeRoute(s, kShipped);
  httplib::Server empty;
  const auto none = std::filesystem::temp_directory_path() / "qv_no_ads";
  std::filesystem::create_directories(none);
  const int port = s.bind_to_any_port("127.0.0.1");
  // The port is bound before this thread starts, so the client can connect at once. stop() has to
  // come before join(), which would otherwise wait for the listen loop forever.
  std::thread t([&] { s.listen_after_bind(); });
  httplib::Client c("127.0.0.1", port);
  auto r = c.Get("/ads/creative?kind=banner&n=x");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(r->body.compare(0, 4, "\x89PNG"), 0);
  r = c.Get("/ads/creative?kind=../config");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  s.stop();
  t.join();

  AddAdCreativeRoute(empty, none);
  const int port2 = empty.bind_to_any_port("127.0.0.1");
  std::thread t2([&] { empty.listen_after_bind(); });
  httplib::Client c2("127.0.0.1", port2);
  r = c2.Get("/ads/creative?kind=rewarded");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 204);
  empty.stop();
  t2.join();
}

}  // namespace
}  // namespace qv::server
