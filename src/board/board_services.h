// What the board asks of the layers above it (ads, shop, home, theme popup, analytics, review,
// leaderboard). Each slot is filled at start-up by the layer that owns it; an empty slot answers
// "not available": no video or interstitial is loaded, no banner shows, shop calls do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

struct BoardServices {
  // ---- Ads --------------------------------------------------------------------------------------
  std::function<bool()> isRewardVideoAdLoaded;
  // Shows a rewarded video; `done` runs when it closed, true when it earned its reward.
  std::function<void(std::function<void(bool earned)> done)> showRewardVideoAd;
  std::function<bool()> isInterstitialAdLoaded;
  std::function<bool()> canShowInterstitialAd;
  std::function<void()> showInterstitialAd;
  std::function<bool()> isBannerAdVisible;
  std::function<bool()> isBannerAdLoaded;
  std::function<void()> checkForBannerAd;

  // ---- Shop -------------------------------------------------------------------------------------
  std::function<void()> showShopPage;
  std::function<void()> chooseRemoveAdsPack;
  // The piggy-bank popup; `closed` runs when it closes (the board sets Playing again).
  std::function<void(std::function<void()> closed)> showPiggyBank;
  // Packs chosen on the board are credited by the board scene's pack handling.
  std::function<void()> listenInAppSuccessful;

  // ---- Meta -------------------------------------------------------------------------------------
  std::function<void()> showThemePopup;
  // The daily-bonus popup (shown when AppManager::CanShowDailyBonusPopup says so; it resets its data
  // first where due), and the chapter-unlock popup of a level.
  std::function<void(std::function<void()> closed)> showDailyBonusPopup;
  std::function<void(int level)> showChapterUnlockPopup;

  // ---- Reports ----------------------------------------------------------------------------------
  std::function<void(int level)> trackLevelEvent;
  std::function<void()> requestStoreInAppReview;
  std::function<void(int64_t totalStars)> reportLeaderboardStars;

  // The slots, filled by the layers above.
  static BoardServices& Get();

  // Answers with the "not available" fallbacks.
  static bool RewardVideoLoaded();
  // Without a loaded video `done` (false) runs at once.
  static void ShowRewardVideo(std::function<void(bool earned)> done);
  static bool InterstitialReady();  // loaded and may be shown
  static void ShowInterstitial();
  static bool BannerVisible();
  static bool BannerLoaded();
};

}  // namespace qv
