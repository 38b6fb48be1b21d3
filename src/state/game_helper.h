// The game state hub: the player record, per-level records, configurations, scene and run flags,
// and every key of the preference store. Every change is written through at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "state/app_default.h"
#include "state/app_default_enums.h"
#include "state/game_helper_hooks.h"

namespace qv {

class GameObject;
class PrefStore;

class GameHelper {
 public:
  // ---- Set-up --------------------------------------------------------------------------------
  // Runs the static initialisation once (on first use of any operation below).
  static void EnsureInitialized();
  // Replaces the preference store and starts over: every field back to its initial value and the
  // static initialisation run again (tests, tools). Hooks and the store stay as given.
  static void UseStore(std::shared_ptr<PrefStore> store);
  // The store in use; on first use the SQLite store in the data folder.
  static PrefStore& Prefs();
  static GameHelperHooks& Hooks();

  // ---- Preference keys -----------------------------------------------------------------------
  static constexpr std::string_view KeyMyData = "QvMyData";
  static constexpr std::string_view KeyLevelsData = "QvLevelsData";
  static constexpr std::string_view KeyDailyBonusData = "QvDailyBonusData";
  static constexpr std::string_view KeyAppConfigData = "QvAppConfigData";
  static constexpr std::string_view KeyAdsConfigData = "QvAdsConfigData";
  static constexpr std::string_view KeySignedAs = "QvSignedAs";
  static constexpr std::string_view KeyMusicStatus = "QvMusicStatus";
  static constexpr std::string_view KeySoundStatus = "QvSoundStatus";
  static constexpr std::string_view KeyVoiceStatus = "QvVoiceStatus";
  static constexpr std::string_view KeyTutorialPopupAutoShowStatus = "QvTutorialPopupAutoShowStatus";
  static constexpr std::string_view KeyTheme = "QvTheme";
  static constexpr std::string_view KeyChestStars = "QvChestStars";
  static constexpr std::string_view KeyCurrentInstallVersion = "QvCurrentInstallVersion";
  static constexpr std::string_view KeyDeviceId = "QvDeviceId";
  static constexpr std::string_view KeyPlayerId = "QvPlayerId";  // native side only
  static constexpr std::string_view KeyRemoteNotifDeviceToken = "RemoteNotifDeviceToken";
  static constexpr std::string_view KeyAttributionIsFirstLaunch = "QvAttributionIsFirstLaunch";
  static constexpr std::string_view KeyAppFreshInstall = "QvAppFreshInstall";
  static constexpr std::string_view KeyAttributionMediaSource = "QvAttributionMediaSource";
  static constexpr std::string_view KeyAttributionMediaSourceEngagement = "QvAttributionMediaSourceEngagement";
  static constexpr std::string_view KeyPrivacyPolicyAccepted = "QvPrivacyPolicyAccepted";
  static constexpr std::string_view KeyFacebookLoginRewardCollectd = "QvFacebookLoginRewardCollectd";
  static constexpr std::string_view KeyLastTimeWheelSpinByAd = "QvLastTimeWheelSpinByAd";
  static constexpr std::string_view KeyLastTimeFreeCoinsByAd = "QvLastTimeFreeCoinsByAd";
  static constexpr std::string_view KeyLastTimeDailyBonuReward = "QvLastTimeDailyBonuReward";
  static constexpr std::string_view KeyTutorialPrefix = "QvTutorial_";
  // The enciphered records, for tools that show a store.
  static const std::vector<std::string_view>& EncipheredKeys();

  // ---- Records -------------------------------------------------------------------------------
  // The launch order, after the build file is read: player, daily bonus, app and ad settings.
  static void LoadRecordsAtLaunch();
  static void InitializeMyData();
  static void SaveMyData(std::string_view reason);
  static void InitializeLevelsData(bool force);
  static void SaveLevelsData(bool updateOnServer);
  // Sorts the level records by level, reads stars as 0..3 and keeps one record per level (the one
  // with the most stars), logging each repair; true when something was repaired. Run on every load.
  static bool NormalizeLevelsData();
  static void InitializeDailyBonusData(bool force);
  static void SaveDailyBonusData();
  static void InitilizeAppConfigData();
  static void SaveAppConfigData();
  static void InitilizeAdsConfigData();
  static void SaveAdsConfigData();

  // ---- Player record -------------------------------------------------------------------------
  // Readers give 0 / empty / false while the record is absent; setters then change nothing.
  static uint64_t TotalCoins();
  static void SetTotalCoins(uint64_t v);  // use UpdateTotalCoinsBy
  static int32_t Level();
  static void SetLevel(int32_t v);  // only rises, never above LevelMax
  static std::string PlayerName();
  static void SetPlayerName(const std::string& v);
  static std::string FbPlayerId();
  static void SetFbPlayerId(const std::string& v);
  static std::string CountryCode();
  static void SetCountryCode(const std::string& v);
  static int64_t SessionCount();
  static void SetSessionCount(int64_t v);
  static uint64_t PiggyBankCoins();
  static void SetPiggyBankCoins(uint64_t v);
  static bool IsTestPlayer();
  static void SetIsTestPlayer(bool v);
  static bool IsRemoveAdsPurchased();
  static void SetIsRemoveAdsPurchased(bool v);
  static bool IsPrivacyPolicyAccepted();
  static void SetIsPrivacyPolicyAccepted(bool v);
  static bool IsLevel1Loaded();
  static void SetIsLevel1Loaded(bool v);
  static int64_t InterstitialAdsViewCount();
  static void SetInterstitialAdsViewCount(int64_t v);
  static int64_t RewardVideoAdsViewCount();
  static void SetRewardVideoAdsViewCount(int64_t v);
  static int64_t OpenAdsViewCount();
  static void SetOpenAdsViewCount(int64_t v);
  // Made once and kept by the native side under QvPlayerId.
  static std::string PlayerId();
  static void SetPlayerId(const std::string& v);
  // Stored under QvDeviceId, kept by the native side under the same key.
  static std::string PlayerDeviceId();

  // ---- Coins and helps -----------------------------------------------------------------------
  static void UpdateTotalCoinsBy(int64_t delta);
  static void UpdatePiggyBankCoinsBy(int64_t delta);
  static int32_t GetHelpCount(HelpType type);
  static void SetHelpCount(HelpType type, int32_t count);
  static void UpdateHelpCountBy(HelpType type, int32_t delta);

  // ---- Level records -------------------------------------------------------------------------
  static int32_t GetLevelStars(int32_t level);
  static int32_t GetLevelFailedCount(int32_t level);
  static int32_t GetLevelHelpUsedCount(int32_t level);
  static int32_t GetLevelPlayedCount(int32_t level);
  static int32_t GetLevelDifficultyCount(int32_t level);
  static bool GetLevelTileMovedStatus(int32_t level);
  static void SetLevelStars(int32_t level, int32_t value, bool updateOnServer);
  static void SetLevelFailedCount(int32_t level, int32_t value, bool updateOnServer);
  static void SetLevelHelpUsedCount(int32_t level, int32_t value, bool updateOnServer);
  static void SetLevelPlayedCount(int32_t level, int32_t value, bool updateOnServer);
  static void SetLevelDifficultyCount(int32_t level, int32_t value, bool updateOnServer);
  static void SetLevelTileMovedStatus(int32_t level, bool value, bool updateOnServer);
  // Stars of the records up to the first one above Level, in list order.
  static int32_t TotalStarsCollected();

  // ---- Settings in the preference store ------------------------------------------------------
  static std::string SignedAs();
  static void SetSignedAs(const std::string& v);
  static bool LoggedAsFb();
  static bool MusicStatus();
  static void SetMusicStatus(bool v);
  static bool SoundStatus();
  static void SetSoundStatus(bool v);
  static bool VoiceStatus();
  static void SetVoiceStatus(bool v);
  static bool TutorialPopupAutoShowStatus();
  static void SetTutorialPopupAutoShowStatus(bool v);
  static ThemeType CurrentTheme();
  static void SetCurrentTheme(ThemeType v);
  static int32_t CurrentChestStars();
  static void SetCurrentChestStars(int32_t v);  // at most ChestStarsMax
  static float AppCurrentInstallVersion();
  static void SetAppCurrentInstallVersion(float v);
  static std::string RemoteNotifDeviceToken();
  static void SetRemoteNotifDeviceToken(const std::string& v);
  static int32_t AttributionIsFirstLaunch();
  static void SetAttributionIsFirstLaunch(int32_t v);
  static bool IsAppFreshInstalled();
  static void SetIsAppFreshInstalled(bool v);
  static std::string AttributionMediaSource();
  static void SetAttributionMediaSource(const std::string& v);
  static std::string AttributionMediaSourceEngagement();
  static void SetAttributionMediaSourceEngagement(const std::string& v);
  static int32_t PrivacyPolicyAccepted();
  static void SetPrivacyPolicyAccepted(int32_t v);
  static bool FacebookLoginRewardCollectedStatus();
  static void SetFacebookLoginRewardCollectedStatus(bool v);
  // TimeStamps of the last wheel spin by video, free coins by video, daily-bonus collection.
  static int64_t SecondsSinceWheelSpinByAd();
  static void SetSecondsSinceWheelSpinByAd(int64_t v);
  static int64_t SecondsSinceFreeCoinsByAdCollected();
  static void SetSecondsSinceFreeCoinsByAdCollected(int64_t v);
  static int64_t SecondsSinceDailyBonusRewardCollected();
  static void SetSecondsSinceDailyBonusRewardCollected(int64_t v);
  static bool CanShowLevelTutorial(int32_t level);
  static void FinishLevelTutorial(int32_t level);

  // ---- Misc ----------------------------------------------------------------------------------
  // Whole seconds since 2020-01-01 00:00 UTC on the game's wall clock.
  static int64_t TimeStamp();
  // A key no value is stored under yet, for keeping an unreadable value of `key` aside:
  // "KEY_corrupt_STAMP" (with "_2", "_3"... when one was kept at the same second).
  static std::string FreeCorruptBackupKey(std::string_view key);
  static bool IsHackModeActive() { return false; }
  static std::string GeneratePlayerUniqueId();
  static void PlayBgMusic();
  static void PlaySound(const std::string& name);
  static void SetLocalizationData(GameObject& obj, const std::string& entry, const std::string& table);
  // The automation dump's "player" section.
  static nlohmann::ordered_json DumpPlayer();

  // ---- State (initial values as the static initialisation gives them) ------------------------
  // The device fields are filled by the static initialisation: read them after any call above.
  static inline int32_t SelectedLevel = 1;
  static inline int32_t SystemTotalRamInMB = 0;
  static inline bool IsLevelSelectedManually = false;
  static inline bool UserBeenWelcomed = false;
  static inline bool ScheduleForegroundLocalNotifForThisSession = true;
  static inline bool PushNotificationTokenUpdatedOnServerThisSession = false;
  static inline bool IsAppInBackground = false;
  static inline bool IsProductionBuild = false;
  static inline bool CanUpdateApp = false;
  static inline bool ConnectedToGamesService = false;
  static inline bool CanShowAppBgFgSwitchAd = false;
  static inline bool IsEditor = false;
  static inline float VolumeClassic = 1;
  static inline float AppCurrentVersionInServer = 0;
  static inline std::string LocalNotifIdentifier = "QV";
  static inline std::string JsonFilesSuffix;
  static inline std::string MyDeviceName;
  static inline std::string MyDeviceVersion;
  static inline std::string MyDeviceModel;
  static inline std::string BuildVersionCode;
  static inline std::string AwsConfigURL;
  static inline std::string AttributionId;
  static inline std::string MediaSourceAttribution;
  static inline int32_t MyDeviceType = 2;
  static inline bool IsWebGL = false;
  static inline std::string MyDeviceOS = "Android";
  static inline GameState gameState = GameState::Start;
  static inline SceneId CurrentSceneId = SceneId::SceneIdLaunch;
  static inline std::optional<AppDefault::UserData> MyData;
  static inline std::optional<AppDefault::RewardsData> ArrearBonus;
  static inline std::optional<AppDefault::AwsConfig> AwsConfigData;
  static inline std::optional<AppDefault::AppConfig> AppConfigData;
  static inline std::optional<AppDefault::AdsConfig> AdsConfigData;
  static inline AwsConfigType ActiveAwsConfig = AwsConfigType::Main;
  static inline ActiveDataType ActiveAdsConfig = ActiveDataType::Server;
  static inline ActiveDataType ActiveAppConfig = ActiveDataType::Server;
  static inline std::optional<AppDefault::InAppData> BuyPacks;
  static inline std::optional<AppDefault::Levels> LevelsData;
  static inline std::optional<AppDefault::UserNotifContent> NotificationContent;
  static inline std::vector<StartMoveType> ListStartMoveType;
  // The daily-bonus record (its rules live with the daily bonus).
  static inline std::optional<AppDefault::BonusData> DailyBonusData;

 private:
  static void ResetFields(const DeviceFacts& facts);
};

}  // namespace qv
