/*
 * Gives the board one shared set of ad hooks, held in a single BoardServices object made on first
 * use. Each hook may be unset: queries then answer false and show calls do nothing beyond
 * reporting back.
 */
#include "board/board_services.h"

#include "platform/core/log.h"

namespace qv {

BoardServices& BoardServices::Get() {
  static BoardServices services;
  return services;
}

bool BoardServices::RewardVideoLoaded() {
  const auto& f = Get().isRewardVideoAdLoaded;
  return f && f();
}

void BoardServices::ShowRewardVideo(std::function<void(bool earned)> done) {
  const auto& f = Get().showRewardVideoAd;
  // `done` still hears false when no video can be shown, so a waiting caller is not left hanging.
  if (!f || !RewardVideoLoaded()) {
    log::Info("BoardServices:ShowRewardVideo => no rewarded video available");
    if (done) done(false);
    return;
  }
  f(std::move(done));
}

bool BoardServices::InterstitialReady() {
  const BoardServices& s = Get();
  return s.isInterstitialAdLoaded && s.isInterstitialAdLoaded() && s.canShowInterstitialAd && s.canShowInterstitialAd();
}

void BoardServices::ShowInterstitial() {
  if (InterstitialReady() && Get().showInterstitialAd) Get().showInterstitialAd();
}

bool BoardServices::BannerVisible() {
  const auto& f = Get().isBannerAdVisible;
  return f && f();
}

bool BoardServices::BannerLoaded() {
  const auto& f = Get().isBannerAdLoaded;
  return f && f();
}

}  // namespace qv
