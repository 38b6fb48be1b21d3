// The ads policy every screen asks: may an ad of a kind show now (level gate, the shared
// full-screen gaps, the per-run cap, ad removal, the remote switches), the loaded and visible flags,
// the view counts with their server columns and analytics, and the completion of the ad shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "state/app_default.h"

namespace qv {

class AdManager {
 public:
  static AdManager& Instance();
  // A fresh process's policy object (tests).
  static void Reset();

  void InitialiseAllNetworkSdk(const std::string& mediation);

  // ---- Policy ----------------------------------------------------------------------------------
  bool CanShowInterstitialAd() const;
  bool CanShowOpenAd() const;
  bool CanShowBannerAd() const;
  bool IsInterstitialAdLimitReached() const;
  // Seconds still to wait before the gap has passed (positive: wait).
  int64_t SecondsSinceLastInterstitialAdShown() const;
  int64_t SecondsSinceLastOpenAdShown() const;

  // ---- Showing ---------------------------------------------------------------------------------
  void ShowInterstitialAds(std::function<void()> callBack);
  void ShowOpenAds(std::function<void()> callBack);
  // No policy: offered whenever IsRewardVideoAdLoaded. `callBack` runs only when the reward is earned.
  void ShowRewardVideoAd(std::function<void()> callBack);
  void ShowBannerAd();
  void ShowInterstitialAdvertisement();
  void ShowOpenAdvertisement();
  void ShowRewardVideoAdvertisement();
  void ShowBannerAdvertisement();
  void HideBannerAd();
  void DestroyBannerAd();
  void ClearOpenAdCompletion() { _openAdCB = nullptr; }

  // ---- Accounting after an ad (the adapter calls them) -------------------------------------------
  void OnInterstitialAdClose();
  void OnRewardAdComplete();
  void OnOpenAdClose();
  // A video closed without its reward, or one that could not be shown: the caller's flow goes on
  // without the reward (the board's `done(false)`).
  void OnRewardAdNotEarned();

  // The dump's "ads" section.
  nlohmann::ordered_json Dump() const;

  // ---- State -----------------------------------------------------------------------------------
  int InterstitialAdsShowCount = 0;
  int64_t LastTimeInterstitialAdShown = 0;
  int64_t LastTimeOpenAdShown = 0;
  bool IsRewardVideoAdLoaded = false;
  bool IsInterstitialAdLoaded = false;
  bool IsOpenAdLoaded = false;
  bool IsBannerAdLoaded = false;
  bool IsBannerAdVisible = false;
  std::string ActiveMediationType = "MAX";

  std::function<void()> _rewardVideoAdCB, _interstitialAdCB, _openAdCB;
  // Runs when a rewarded video ends without its reward (closed early, failed to show).
  std::function<void()> _rewardVideoNotEarnedCB;

 private:
  static AppDefault::AdsConfig Config();
};

// The analytics and attribution records the ads produce, kept in order (tests, the dump) and handed
// to the analytics work's sinks when they are set.
struct AdReportRecord {
  std::string sink;  // "analytics" or "attribution"
  std::string name;
  nlohmann::ordered_json params;
};

class AdReports {
 public:
  using Sink = std::function<void(const AdReportRecord&)>;
  static void Add(AdReportRecord record);
  static void SetSink(Sink sink);
  static const std::vector<AdReportRecord>& Recorded();
  static void Clear();
};

}  // namespace qv
