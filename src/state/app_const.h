// The game's compile-time constants: limits, first-run values, prices, rewards, names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/deployment_settings.h"

namespace qv::AppConst {

// Limits
inline constexpr int32_t LevelMax = 2730;
inline constexpr int32_t ChestStarsMax = 15;

// First run
inline constexpr uint64_t DefaultCoins = 100;
inline constexpr int32_t DefaultUndo = 4;
inline constexpr int32_t DefaultHint = 4;
inline constexpr int32_t DefaultShuffle = 4;

// Prices in coins
inline constexpr int32_t CoinsForRevive = 300;
inline constexpr int32_t CoinsForHelpAdd = 100;
inline constexpr int32_t CoinsForWheelSpin = 50;

// Rewards
inline constexpr int32_t CoinMultiplierLevelWin = 5;  // a win earns stars * 5 + 5 coins
inline constexpr int32_t CoinsRewardFbLogin = 200;
inline constexpr int32_t CoinsRewardVideoHome = 100;
inline constexpr int32_t CoinsRewardOnChapterCompletion = 250;

// Piggy bank
inline constexpr int32_t PiggyCoinsAdd = 5;
inline constexpr int32_t PiggyCoinsMax = 2000;
inline constexpr int32_t PiggyCoinsMin = 1000;

// Time
inline constexpr int32_t FreeCoinsHourIntervel = 6;
inline constexpr int64_t OneHourSeconds = 3600;
inline constexpr int64_t OneDaySeconds = 86400;

// Review prompt on every level-up from this level on
inline constexpr int32_t NativeAppReviewLevel = 10;

// Screen: a long-to-short side ratio at most this counts as a tablet
inline constexpr float TabletRatioAndroid = 1.68f;

// Ad mediation names
inline constexpr std::string_view AdMediationMax = "MAX";
inline constexpr std::string_view AdMediationAdMob = "Admob";
inline constexpr std::string_view AdMediationLevelPlay = "LevelPlay";

// Attribution
inline constexpr std::string_view MediaSourceOrganic = "Organic";

// Stored sign-in type
inline constexpr std::string_view LoginTypeGuest = "Guest";
inline constexpr std::string_view LoginTypeFacebook = "Facebook";

// Application id
inline constexpr std::string_view AndroidPackageName = "com.quorvel.app";

// Links: deployment settings, read when asked so a reloaded settings file takes effect.
// The store's app-details address; the package id is appended by the caller.
inline std::string PlayStoreLink() { return DeploymentSettings::Current()->PlayStoreLink; }
inline std::string PrivacyPolicyUrl() { return DeploymentSettings::Current()->PrivacyPolicyUrl; }
inline std::string TermsOfServicesUrl() { return DeploymentSettings::Current()->TermsOfServicesUrl; }
inline std::string ConfigUrlProd() { return DeploymentSettings::Current()->ConfigUrlProd; }
inline std::string ConfigUrlProdAlternate() { return DeploymentSettings::Current()->ConfigUrlProdAlternate; }
inline std::string ConfigUrlQA() { return DeploymentSettings::Current()->ConfigUrlQA; }

// Sorting layers
inline constexpr std::string_view CanvasSortingLayerDefault = "Default";
inline constexpr std::string_view CanvasSortingLayerUI = "UI";
inline constexpr std::string_view CanvasSortingLayerPopup = "Popup";
inline constexpr std::string_view CanvasSortingTutorialUI = "TutUI";

// Scenes
inline constexpr std::string_view SceneLaunch = "LaunchScene";
inline constexpr std::string_view SceneHome = "HomeScene";
inline constexpr std::string_view SceneGameBoard = "GameBoardScene";

}  // namespace qv::AppConst
