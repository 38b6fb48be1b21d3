// The adapter to the mediation SDK (our house-ad network): initialise, load each kind, retry failed
// loads (3 s; rewarded videos back off 2, 4 … 64 s), show, move the banner, and turn the SDK's
// callbacks into AdManager state and revenue events.
#pragma once

#include <string>

#include "services/ads/house_ad_network.h"

namespace qv {

// Ad-unit identifiers of the mediation account (settings; QV_AD_UNIT_* override them).
struct AdConstants {
  static std::string BannerAdUnitId();
  static std::string InterstitialAdUnitId();
  static std::string RewardedAdUnitId();
  static std::string OpenAdUnitId();
};

class AdMaxManager {
 public:
  static AdMaxManager& Instance();
  static void Reset();

  bool IsInitalised = false;
  int _rewardAdRetryAttempt = 0;
  // The delays of the retries scheduled so far, in order (tests, the dump).
  std::vector<double> retryDelays;

  void InitialiseSdk();
  void LoadInterstitialAd();
  void LoadRewardedAd();
  void LoadOpenAd();
  void InitializeInterstitialAds();
  void InitializeRewardedAds();
  void InitializeOpenAds();
  void InitializeBannerAds();

  void ShowIntertentialAd();
  void ShowRewardVideoAd();
  void ShowOpenAd();
  void ShowBannerAd();
  void HideBannerAd();
  void DestroyBannerAd();

  void PostAdRevenueEventOnAttribution(const HouseAdInfo& info);
  void PostAdRevenueEventOnAnalytics(const HouseAdInfo& info);

  // ---- SDK callbacks -----------------------------------------------------------------------------
  void OnInterstitialAdLoadedEvent(const HouseAdInfo& info);
  void OnInterstitialAdFailedEvent(const std::string& error);
  void OnInterstitialAdFailedToDisplayEvent(const std::string& error);
  void OnInterstitialAdDisplayedEvent(const HouseAdInfo& info);
  void OnInterstitialAdDismissedEvent(const HouseAdInfo& info);
  void OnRewardedAdLoadedEvent(const HouseAdInfo& info);
  void OnRewardedAdFailedEvent(const std::string& error);
  void OnRewardedAdFailedToDisplayEvent(const std::string& error);
  void OnRewardedAdHiddenEvent(const HouseAdInfo& info);
  void OnRewardedAdReceivedRewardEvent(const HouseAdInfo& info);
  void OnOpenAdLoadedEvent(const HouseAdInfo& info);
  void OnOpenAdFailedEvent(const std::string& error);
  void OnOpenAdFailedToDisplayEvent(const std::string& error);
  void OnOpenAdDisplayedEvent(const HouseAdInfo& info);
  void OnOpenAdDismissedEvent(const HouseAdInfo& info);
  void OnBannerAdLoadedEvent(const HouseAdInfo& info);
  void OnBannerAdLoadFailedEvent(const std::string& error);
  void OnAdRevenuePaidEvent(const HouseAdInfo& info);

 private:
  void Subscribe(HouseAdKind kind);
  void RetryLater(double seconds, void (AdMaxManager::*load)());
  bool rewardEarned_ = false;
  int serial_ = 0;
};

}  // namespace qv
