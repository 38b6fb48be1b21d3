// The adapter's loads on the game clock: the retries of each kind, the rewarded back-off and its
// reset, no network, and the game server's creatives (a PNG, or no fill).
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "services/shop_fixture.h"

namespace qv::shoptest {

class AdsNetworkTest : public ShopFixture {};

TEST_F(AdsNetworkTest, FailedRewardedLoadsBackOffAndASuccessResetsTheWait) {
  HouseAdNetwork& net = HouseAdNetwork::Get();
  net.settings.noFill = true;
  GameHelper::SetIsRemoveAdsPurchased(true);  // only rewarded videos load
  AdManager::Instance().InitialiseAllNetworkSdk("");
  // Initialise 0.5 s, set-up 0.5 s later, each answer 1 s after its load; then the waits.
  h->Advance(0.5 + 0.5 + 1 + 2 + 1 + 4 + 1 + 8 + 1 + 16 + 1 + 0.1);
  const std::vector<double> expected{2, 4, 8, 16, 32};
  EXPECT_EQ(AdMaxManager::Instance().retryDelays, expected);
  EXPECT_EQ(AdMaxManager::Instance()._rewardAdRetryAttempt, 5);
  net.settings.noFill = false;
  h->Advance(32 + 1 + 0.1);
  EXPECT_TRUE(AdManager::Instance().IsRewardVideoAdLoaded);
  EXPECT_EQ(AdMaxManager::Instance()._rewardAdRetryAttempt, 0);
  // Shown and failing again: the wait starts at 2 once more.
  AdManager::Instance().ShowRewardVideoAd(nullptr);
  h->Advance(5.1);
  net.settings.noFill = true;
  ASSERT_TRUE(h->Tap("btnAdClose"));
  h->Advance(1.1);
  EXPECT_EQ(AdMaxManager::Instance().retryDelays.back(), 2);
}

TEST_F(AdsNetworkTest, SixtyFourSecondsIsTheLongestWait) {
  HouseAdNetwork::Get().settings.noFill = true;
  GameHelper::SetIsRemoveAdsPurchased(true);
  AdManager::Instance().InitialiseAllNetworkSdk("");
  h->Advance(1 + 1 + (2 + 1) + (4 + 1) + (8 + 1) + (16 + 1) + (32 + 1) + (64 + 1) + (64 + 1) + 0.5);
  const auto& d = AdMaxManager::Instance().retryDelays;
  ASSERT_GE(d.size(), 8u);
  EXPECT_EQ(d[5], 64);
  EXPECT_EQ(d[6], 64);
  EXPECT_EQ(d[7], 64);
}

TEST_F(AdsNetworkTest, InterstitialAndAppOpenLoadsRetryAfterThreeSeconds) {
  Reachability::SetForcedOffline(true);
  AdManager::Instance().InitialiseAllNetworkSdk("");
  h->Advance(0.5 + 0.25 + 1 + 0.1);  // the open and interstitial loads have failed once
  const auto d = AdMaxManager::Instance().retryDelays;
  EXPECT_EQ(std::count(d.begin(), d.end(), 3.0), 2) << "one 3 s retry each, no network";
  EXPECT_FALSE(AdManager::Instance().IsInterstitialAdLoaded);
  Reachability::SetForcedOffline(false);
  h->Advance(3 + 1 + 0.1);
  EXPECT_TRUE(AdManager::Instance().IsInterstitialAdLoaded);
  EXPECT_TRUE(AdManager::Instance().IsOpenAdLoaded);
}

TEST_F(AdsNetworkTest, TheGameServersCreativeIsShownAndNoFillIsAFailedLoad) {
  httplib::Server server;
  std::string png;
  {
    std::ifstream in(std::string(QV_TEST_DATA_DIR) + "/../../assets/Resources/Images/Ads/banner.png", std::ios::binary);
    png.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_FALSE(png.empty());
  bool fill = true;
  server.Get("/ads/creative", [&](const httplib::Request& req, httplib::Response& res) {
    if (!fill || req.get_param_value("kind") == "open") {
      res.status = 204;
      return;
    }
    res.set_content(png, "image/png");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread t([&] { server.listen_after_bind(); });
  HouseAdNetwork::Get().SetCreativeServer("http://127.0.0.1:" + std::to_string(port) + "/");
  AdManager::Instance().InitialiseAllNetworkSdk("");
  // The answers come from a real local server: give its thread time between frames.
  for (int i = 0; i < 400 && !AdManager::Instance().IsInterstitialAdLoaded; ++i) {
    h->Advance(0.05);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  h->Advance(1.2);
  EXPECT_TRUE(AdManager::Instance().IsInterstitialAdLoaded);
  EXPECT_FALSE(AdManager::Instance().IsOpenAdLoaded) << "the server had no app-open ad to give";
  EXPECT_GE(std::count(AdMaxManager::Instance().retryDelays.begin(), AdMaxManager::Instance().retryDelays.end(), 3.0), 1);
  server.stop();
  t.join();
}

}  // namespace qv::shoptest
