#include "services/ads/ads_boot.h"

#include <memory>

#include "board/board_services.h"
#include "meta/meta_services.h"
#include "frame/app_events_listener.h"
#include "platform/automation/state_dump.h"
#include "platform/core/log.h"
#include "services/ads/ad_manager.h"
#include "services/ads/house_ad_network.h"
#include "services/ads_service.h"
#include "services/launch_manager.h"
#include "state/game_helper.h"

namespace qv {

void InstallHomeAds();

namespace {

class PolicyAdsService : public AdsService {
 public:
  bool CanShowBannerAd() const override { return AdManager::Instance().CanShowBannerAd(); }
  bool IsBannerAdLoaded() const override { return AdManager::Instance().IsBannerAdLoaded; }
  void ShowBannerAdvertisement() override { AdManager::Instance().ShowBannerAdvertisement(); }
  bool CanShowOpenAd() const override { return AdManager::Instance().CanShowOpenAd(); }
  void ClearOpenAdCompletion() override { AdManager::Instance().ClearOpenAdCompletion(); }
  void ShowOpenAdvertisement() override { AdManager::Instance().ShowOpenAdvertisement(); }
};

// The house network asks the game server for creatives: the ads' own address when the ads
// configuration names one, else the game server's.
std::string CreativeServer() {
  if (GameHelper::AdsConfigData && !GameHelper::AdsConfigData->service_url.empty())
    return GameHelper::AdsConfigData->service_url;
  if (GameHelper::AwsConfigData) return GameHelper::AwsConfigData->ServerBaseUrl;
  return {};
}

}  // namespace

void InstallAds() {
  AdsService::Set(std::make_shared<PolicyAdsService>());
  LaunchManager::Hooks().initialiseAllNetworkSdk = [] {
    std::string server = CreativeServer();
    if (!server.empty() && server.back() != '/') server += '/';
    HouseAdNetwork::Get().SetCreativeServer(server);
    AdManager::Instance().InitialiseAllNetworkSdk("");
  };

  InstallHomeAds();
  BoardServices& b = BoardServices::Get();
  b.isRewardVideoAdLoaded = [] { return AdManager::Instance().IsRewardVideoAdLoaded; };
  b.showRewardVideoAd = [](std::function<void(bool earned)> done) {
    AdManager& ads = AdManager::Instance();
    // Exactly one of the two runs: the reward, or the flow going on without it.
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(done));
    ads._rewardVideoNotEarnedCB = [shared] {
      if (auto f = std::exchange(*shared, nullptr)) f(false);
    };
    ads.ShowRewardVideoAd([shared] {
      if (auto f = std::exchange(*shared, nullptr)) f(true);
    });
  };
  b.isInterstitialAdLoaded = [] { return AdManager::Instance().IsInterstitialAdLoaded; };
  b.canShowInterstitialAd = [] { return AdManager::Instance().CanShowInterstitialAd(); };
  b.showInterstitialAd = [] { AdManager::Instance().ShowInterstitialAds(nullptr); };
  b.isBannerAdVisible = [] { return AdManager::Instance().IsBannerAdVisible; };
  b.isBannerAdLoaded = [] { return AdManager::Instance().IsBannerAdLoaded; };
  // Shown when loaded, else as soon as the load event says so (one listener at a time).
  b.checkForBannerAd = [] {
    AdManager& ads = AdManager::Instance();
    if (!ads.CanShowBannerAd()) return;
    if (ads.IsBannerAdLoaded) return ads.ShowBannerAd();
    static uint64_t listener = 0;
    if (listener) return;
    listener = AppEventsListener::eventBannerAdLoadStatus.AddListener(nullptr, [](bool loaded) {
      if (!loaded) return;
      AdManager::Instance().ShowBannerAd();
      AppEventsListener::eventBannerAdLoadStatus.RemoveListener(std::exchange(listener, 0));
    });
  };
}

void InstallHomeAds() {
  // The home's cover ad: an app-open ad under its policy; the banner goes through the board's slot.
  MetaServices& m = MetaServices::Get();
  m.isOpenAdLoaded = [] { return AdManager::Instance().IsOpenAdLoaded; };
  m.showOpenAd = [] { AdManager::Instance().ShowOpenAds(nullptr); };
}

void AddAdsDumpSection() {
  AddDumpSection("ads", [] { return AdManager::Instance().Dump(); });
}

}  // namespace qv
