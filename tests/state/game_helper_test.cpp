// The game state store on a memory store: first run, write-through, coin/help/level rules, records.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/assets/streaming_assets.h"
#include "platform/automation/state_dump.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/memory_pref_store.h"
#include "platform/time/wall_clock.h"
#include "state/app_const.h"
#include "state/arrear_bonus_store.h"
#include "state/game_helper.h"
#include "state/server_updates.h"
#include "state/string_cipher.h"

namespace qv {
namespace {

using AppDefault::Levels;
using AppDefault::UserData;

// Runs GameHelper, whose state is static, on a store in memory, with hooks that record into the
// fixture's members. Tests prepare the store or appVersion first and then call Launch.
class GameHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameHelperHooks& h = GameHelper::Hooks();
    // Starts from empty hooks, so nothing set by an earlier test stays in place.
    h = GameHelperHooks{};
    // The version is read when the hook is called, not when it is set, so a test may change
    // appVersion right up to Launch.
    h.deviceFacts = [this] {
      DeviceFacts f;
      f.totalRamMB = 4096;
      f.systemName = "TestOS";
      f.appVersion = appVersion;
      f.uniqueDeviceId = "device-1";
      return f;
    };
    // Plays the native side's lasting storage: a value already kept wins over the candidate, and a
    // candidate is kept only if it is not empty. With "device-kept" stored, asking with "device-1"
    // returns "device-kept".
    h.getOrKeepNativeId = [this](const std::string& key, const std::string& candidate) {
      auto it = native.find(key);
      if (it != native.end()) return it->second;
      if (!candidate.empty()) native[key] = candidate;
      return candidate;
    };
    h.playSound = [this](const std::string& name, const std::string&, const std::string&, float) {
      sounds.push_back(name);
    };
    h.totalCoinsUpdated = [this](uint64_t o, uint64_t n) { coinEvents.emplace_back(o, n); };
    StreamingAssets::SetLocation(QV_TEST_DATA_DIR "/state");
    // The record of sent updates is static as well, and tests count its entries from zero.
    ServerUpdates::ClearRecorded();
    store = std::make_shared<MemoryPrefStore>();
  }
  void TearDown() override {
    // The hooks hold this pointer and outlive the fixture, so they have to be dropped before the
    // fixture is destroyed.
    GameHelper::Hooks() = GameHelperHooks{};
    StreamingAssets::SetLocation("");
  }

  // The launch order: state hub start, then the four records.
  void Launch() {
    // The store has to be in place before the records are loaded from it. Calling Launch again
    // with the same store stands for a restart of the app.
    GameHelper::UseStore(store);
    GameHelper::LoadRecordsAtLaunch();
  }

  std::string Plain(std::string_view key) {
    // A record that does not decipher fails the test with its key named, and the returned text is
    // then empty.
    const CipherResult r = StringCipher::DecryptString(store->GetString(std::string(key)));
    EXPECT_TRUE(r.ok()) << key;
    return r.value();
  }

  ServerUpdate LastUpdate() {
    const auto all = ServerUpdates::Recorded();
    // With nothing recorded a blank update is returned, so a missing report shows as a failed
    // comparison and not as a read from an empty list.
    return all.empty() ? ServerUpdate{} : all.back();
  }

  std::shared_ptr<MemoryPrefStore> store;
  std::map<std::string, std::string> native;
  std::vector<std::string> sounds;
  std::vector<std::pair<uint64_t, uint64_t>> coinEvents;
  std::string appVersion = "1.2";
};

TEST_F(GameHelperTest, FirstRunOnAnEmptyStore) {
  // Cleared before the launch because the lines looked for are written during it.
  log::ClearRecent();
  Launch();
  EXPECT_TRUE(log::RecentContains("GameHelper:GameHelper!!"));
  EXPECT_TRUE(log::RecentContains("GameHelper:SaveMyData:savingSrc => InitializeMyData!"));

  ASSERT_TRUE(GameHelper::MyData);
  EXPECT_EQ(GameHelper::TotalCoins(), 100u);
  EXPECT_EQ(GameHelper::Level(), 1);
  EXPECT_EQ(GameHelper::PlayerName(), "Guest");
  for (HelpType t : {HelpType::Undo, HelpType::Hint, HelpType::Shuffle}) EXPECT_EQ(GameHelper::GetHelpCount(t), 4);
  EXPECT_EQ(GameHelper::SessionCount(), 0);
  EXPECT_EQ(GameHelper::SignedAs(), "Guest");
  EXPECT_EQ(store->GetString("QvSignedAs"), "Guest");
  EXPECT_FLOAT_EQ(GameHelper::AppCurrentInstallVersion(), 1.2f);
  EXPECT_EQ(GameHelper::SystemTotalRamInMB, 4096);

  ASSERT_TRUE(GameHelper::LevelsData);
  ASSERT_EQ(GameHelper::LevelsData->all_levels.size(), 1u);
  // The first run creates one record, for level 1, with all its counters at zero.
  EXPECT_EQ(GameHelper::LevelsData->all_levels[0], (AppDefault::LevelInfo{1, 0, 0, 0, 0, 0, false}));

  ASSERT_TRUE(GameHelper::DailyBonusData);
  const auto& bonus = *GameHelper::DailyBonusData;
  EXPECT_EQ(bonus._id.size(), 8u);
  EXPECT_EQ(bonus.unlock_level, 1);
  ASSERT_EQ(bonus.tasks.size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(bonus.tasks[i].status, 0);
    ASSERT_EQ(bonus.tasks[i].rewards.size(), 1u);
    EXPECT_EQ(bonus.tasks[i].rewards[0].reward_type, "COINS");
    // The rewards rise by 50 a task: 100 for the first, 150 for the second, up to 500 for the
    // ninth.
    EXPECT_EQ(bonus.tasks[i].rewards[0].reward_value, 100 + 50 * static_cast<int>(i));
  }
  EXPECT_EQ(GameHelper::SecondsSinceDailyBonusRewardCollected(), 0);

  ASSERT_TRUE(GameHelper::AppConfigData);  // the built-in file, read at once from a folder
  EXPECT_EQ(GameHelper::AppConfigData->direct_play_till_level, 2);
  EXPECT_EQ(GameHelper::AppConfigData->local_hourly_notification.frequency, "3");
  EXPECT_EQ(GameHelper::ActiveAppConfig, ActiveDataType::Local);
  ASSERT_TRUE(GameHelper::AdsConfigData);
  EXPECT_EQ(*GameHelper::AdsConfigData, AppDefault::AdsConfig{});
  EXPECT_EQ(GameHelper::ActiveAdsConfig, ActiveDataType::Local);

  // Every record is stored enciphered, and flushed.
  EXPECT_EQ(Plain(GameHelper::KeyMyData), GameHelper::MyData->ToJsonText());
  EXPECT_EQ(Plain(GameHelper::KeyLevelsData), GameHelper::LevelsData->ToJsonText());
  EXPECT_EQ(Plain(GameHelper::KeyDailyBonusData), bonus.ToJsonText());
  EXPECT_EQ(Plain(GameHelper::KeyAppConfigData), GameHelper::AppConfigData->ToJsonText());
  EXPECT_EQ(Plain(GameHelper::KeyAdsConfigData), GameHelper::AdsConfigData->ToJsonText());
  // Five records are written in the first run, so more than five flushes means that at least one
  // other write was flushed too.
  EXPECT_GT(store->flushCount(), 5);
  // Creating the default records is not a change by the player, so nothing is sent.
  EXPECT_TRUE(ServerUpdates::Recorded().empty());
}

TEST_F(GameHelperTest, InstalledVersionIsReadAsOneDecimalNumber) {
  // The whole text has to be a single decimal number. "1.2.3" and "v1" are not cut to their
  // readable part but count as 0, like the empty text.
  const struct { const char* text; float expect; } cases[] = {
      {"1.2", 1.2f}, {"3", 3.0f}, {"1.2.3", 0.0f}, {"", 0.0f}, {"v1", 0.0f}};
  for (const auto& c : cases) {
    appVersion = c.text;
    // A new store for each case, so a version stored by the case before cannot be mistaken for
    // this one's.
    store = std::make_shared<MemoryPrefStore>();
    Launch();
    EXPECT_FLOAT_EQ(GameHelper::AppCurrentInstallVersion(), c.expect) << c.text;
    // Narrowed to float first, because 1.2 in double precision is not the same value as 1.2f.
    EXPECT_FLOAT_EQ(static_cast<float>(store->GetFloat("QvCurrentInstallVersion")), c.expect) << c.text;
  }
}

TEST_F(GameHelperTest, ChangesAreWrittenThroughAndReadOnTheNextLaunch) {
  Launch();
  GameHelper::UpdateTotalCoinsBy(250);
  GameHelper::SetLevel(4);
  // The last argument decides whether the change also goes to the server. With false it is written
  // to the store alone.
  GameHelper::SetLevelStars(3, 2, false);
  GameHelper::SetCurrentTheme(ThemeType::Cars);
  // The id is made when the bonus record is created, so finding the same one after the second
  // launch proves that the record was loaded and not built anew.
  const auto bonusId = GameHelper::DailyBonusData->_id;

  Launch();  // a new process on the same store
  EXPECT_EQ(GameHelper::TotalCoins(), 350u);
  EXPECT_EQ(GameHelper::Level(), 4);
  EXPECT_EQ(GameHelper::GetLevelStars(3), 2);
  EXPECT_EQ(GameHelper::CurrentTheme(), ThemeType::Cars);
  EXPECT_EQ(GameHelper::DailyBonusData->_id, bonusId);
}

TEST_F(GameHelperTest, LevelOnlyRisesWithinRange) {
  Launch();
  // The steps build on each other. After 5, a lower level, 2731, zero and a negative number are
  // all ignored, and 2730 is the highest level taken. It comes last because the level could not be
  // brought down again.
  const struct { int32_t set; int32_t expect; } steps[] = {{5, 5}, {3, 5}, {2731, 5}, {0, 5}, {-4, 5}, {2730, 2730}};
  for (const auto& s : steps) {
    GameHelper::SetLevel(s.set);
    EXPECT_EQ(GameHelper::Level(), s.expect) << "after " << s.set;
  }
  EXPECT_TRUE(ServerUpdates::Recorded().empty());  // the board reports levels, not the store
}

TEST_F(GameHelperTest, CoinsNeverGoNegativeAndAreReported) {
  Launch();
  GameHelper::UpdateTotalCoinsBy(200);  // 300
  // The lists and the log are emptied after the setup call, so the checks below see just the
  // change under test.
  sounds.clear();
  coinEvents.clear();
  log::ClearRecent();

  // 300 - 500 is -200. The log shows that raw sum, while the record, the server update and the
  // event all carry 0. The update holds the new total, not the change.
  GameHelper::UpdateTotalCoinsBy(-500);
  EXPECT_EQ(GameHelper::TotalCoins(), 0u);
  EXPECT_TRUE(log::RecentContains("GameHelper:UpdateTotalCoinsBy Old Coins => 300 Updated Coins => -200"));
  EXPECT_EQ(LastUpdate().column_name, "coins");
  EXPECT_EQ(LastUpdate().column_value, "0");
  EXPECT_EQ(LastUpdate().action, "SingleReplace");
  EXPECT_EQ(LastUpdate().json_data, "");
  EXPECT_EQ(coinEvents, (std::vector<std::pair<uint64_t, uint64_t>>{{300, 0}}));
  EXPECT_TRUE(sounds.empty());

  GameHelper::UpdateTotalCoinsBy(0);  // still announced, no sound
  GameHelper::UpdateTotalCoinsBy(40);
  // The events are now {300, 0}, {0, 0} and {0, 40}: a change by zero is announced too, but the
  // sound is played just for the gain of 40.
  EXPECT_EQ(coinEvents.back(), (std::pair<uint64_t, uint64_t>{0, 40}));
  EXPECT_EQ(coinEvents.size(), 3u);
  EXPECT_EQ(sounds, std::vector<std::string>{"coins_added"});
  // Deciphered from the store without a new launch, which shows that the change was saved at once.
  UserData stored;
  ASSERT_TRUE(stored.FromJsonText(Plain(GameHelper::KeyMyData)));
  EXPECT_EQ(stored.coins, 40u);
}

TEST_F(GameHelperTest, PiggyBankIsCapped) {
  Launch();
  // The cap of 2000 is applied to the sum, not to the start value: 2500 - 100 = 2400 is cut to
  // 2000, but 2500 - 600 gives 1900. Had the start been cut first, the latter would be 1400. Below
  // zero the result is 0.
  const struct { uint64_t start; int64_t delta; uint64_t expect; } cases[] = {
      {1998, AppConst::PiggyCoinsAdd, 2000}, {2000, AppConst::PiggyCoinsAdd, 2000},
      {2500, -100, 2000},  {2500, -600, 1900}, {30, -50, 0}};
  for (const auto& c : cases) {
    GameHelper::SetPiggyBankCoins(c.start);
    GameHelper::UpdatePiggyBankCoinsBy(c.delta);
    EXPECT_EQ(GameHelper::PiggyBankCoins(), c.expect) << c.start << " + " << c.delta;
    EXPECT_EQ(LastUpdate().column_name, "piggy_coins");
    // The server gets the limited total, so it cannot drift from the stored one.
    EXPECT_EQ(LastUpdate().column_value, std::to_string(c.expect));
  }
}

TEST_F(GameHelperTest, HelpCountsStayAtOrAboveZero) {
  Launch();
  GameHelper::SetHelpCount(HelpType::Hint, 1);
  log::ClearRecent();
  // 1 - 3 would be -2, so the count stops at 0, and that 0 is what gets reported. The log line
  // names the setter because the update goes through it.
  GameHelper::UpdateHelpCountBy(HelpType::Hint, -3);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Hint), 0);
  EXPECT_TRUE(log::RecentContains("GameHelper:SaveMyData:savingSrc => SetHelpCount:Hint"));
  EXPECT_EQ(LastUpdate().column_name, "hint_count");
  EXPECT_EQ(LastUpdate().column_value, "0");

  // From the starting count of 4 this gives 6, reported under the column of its own help type.
  GameHelper::UpdateHelpCountBy(HelpType::Shuffle, 2);
  EXPECT_EQ(LastUpdate().column_name, "shuffle_count");
  EXPECT_EQ(LastUpdate().column_value, "6");

  // Coin and None have no counter: setting them is ignored, reading gives 0 and no update is sent.
  // The number of updates is compared because the earlier ones are still in the list.
  const size_t before = ServerUpdates::Recorded().size();
  GameHelper::SetHelpCount(HelpType::Coin, 9);
  GameHelper::UpdateHelpCountBy(HelpType::None, 1);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Coin), 0);
  EXPECT_EQ(ServerUpdates::Recorded().size(), before);
}

TEST_F(GameHelperTest, LevelRecordsAppendAndSortOnNextLoad) {
  Launch();
  // Setting a value for a level without a record appends one. Levels 2 to 5 join level 1 here,
  // then 7 and 6 follow in the order of the calls.
  for (int32_t l = 2; l <= 5; ++l) GameHelper::SetLevelPlayedCount(l, 1, false);
  GameHelper::SetLevelStars(7, 3, true);
  GameHelper::SetLevelStars(6, 1, false);
  const auto& list = GameHelper::LevelsData->all_levels;
  ASSERT_EQ(list.size(), 7u);
  // Index 5 holds level 7, not 6, because records are not sorted while playing.
  EXPECT_EQ(list[5].level, 7);
  EXPECT_EQ(list[5], (AppDefault::LevelInfo{7, 3, 0, 0, 0, 0, false}));

  // Only the call that asked for it reached the server, with the plain JSON text.
  const auto updates = ServerUpdates::Recorded();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].column_name, "levels_data");
  Levels sent;
  ASSERT_TRUE(sent.FromJsonText(updates[0].column_value));
  // When level 7 asked to be sent, the list held levels 1 to 5 and 7, which makes six. Level 6 was
  // appended afterwards and is missing from that update.
  EXPECT_EQ(sent.all_levels.size(), 6u);

  // Loading without force reads the stored list and sorts it by level, so index i now holds level
  // i + 1.
  GameHelper::InitializeLevelsData(false);
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].level, static_cast<int32_t>(i + 1));

  GameHelper::SetLevelFailedCount(2, 4, false);
  GameHelper::SetLevelHelpUsedCount(2, 5, false);
  GameHelper::SetLevelDifficultyCount(2, -1, false);
  GameHelper::SetLevelTileMovedStatus(2, true, false);
  EXPECT_EQ(GameHelper::GetLevelFailedCount(2), 4);
  EXPECT_EQ(GameHelper::GetLevelHelpUsedCount(2), 5);
  // The difficulty count keeps its sign: -1 is stored as given and not raised to zero.
  EXPECT_EQ(GameHelper::GetLevelDifficultyCount(2), -1);
  EXPECT_TRUE(GameHelper::GetLevelTileMovedStatus(2));
  // Set before the reload and not touched by the four setters above, so each of them changes its
  // own field and leaves the rest of the record alone.
  EXPECT_EQ(GameHelper::GetLevelPlayedCount(2), 1);
  // A level without a record reads as zero or false, so callers need not check first that it
  // exists.
  EXPECT_EQ(GameHelper::GetLevelStars(99), 0);
  EXPECT_FALSE(GameHelper::GetLevelTileMovedStatus(99));

  // Forced: back to one record for level 1.
  GameHelper::InitializeLevelsData(true);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].level, 1);
}

TEST_F(GameHelperTest, TotalStarsCountUpToThePlayersLevel) {
  Launch();
  EXPECT_EQ(GameHelper::TotalStarsCollected(), 0);
  GameHelper::SetLevelStars(1, 3, false);
  GameHelper::SetLevelStars(2, 2, false);
  GameHelper::SetLevelStars(3, 1, false);
  // The sum stops at the player's level. At level 2 it is 3 + 2 = 5, and the star already stored
  // for level 3 is added once the level is 3, giving 6.
  GameHelper::SetLevel(2);
  EXPECT_EQ(GameHelper::TotalStarsCollected(), 5);
  GameHelper::SetLevel(3);
  EXPECT_EQ(GameHelper::TotalStarsCollected(), 6);
}

TEST_F(GameHelperTest, SmallSettingsAndTheirDefaults) {
  Launch();
  // None of these settings has been written yet, so the values read are the defaults for missing
  // keys.
  EXPECT_TRUE(GameHelper::MusicStatus());
  EXPECT_TRUE(GameHelper::SoundStatus());
  EXPECT_TRUE(GameHelper::VoiceStatus());
  EXPECT_FALSE(GameHelper::TutorialPopupAutoShowStatus());
  EXPECT_EQ(GameHelper::CurrentTheme(), ThemeType::Fruits);
  EXPECT_EQ(GameHelper::AttributionIsFirstLaunch(), 1);
  EXPECT_TRUE(GameHelper::IsAppFreshInstalled());
  EXPECT_FALSE(GameHelper::LoggedAsFb());

  GameHelper::SetCurrentChestStars(20);
  // Chest stars are limited to 15 when set.
  EXPECT_EQ(GameHelper::CurrentChestStars(), 15);
  GameHelper::SetIsAppFreshInstalled(false);
  // Stored the other way round from its name: 1 means no longer fresh. A missing key reads as 0
  // and so counts as a fresh install.
  EXPECT_EQ(store->GetInt("QvAppFreshInstall"), 1);
  EXPECT_FALSE(GameHelper::IsAppFreshInstalled());
  GameHelper::SetMusicStatus(false);
  EXPECT_EQ(store->GetInt("QvMusicStatus"), 0);
  // Being logged in is derived from the stored sign-in name, with no flag of its own to keep in
  // step.
  GameHelper::SetSignedAs("Facebook");
  EXPECT_TRUE(GameHelper::LoggedAsFb());

  EXPECT_TRUE(GameHelper::CanShowLevelTutorial(1));
  GameHelper::FinishLevelTutorial(1);
  EXPECT_FALSE(GameHelper::CanShowLevelTutorial(1));
  // Each level has its own key, ending in its number, and 1 marks the tutorial as finished. Level
  // 2 is therefore not affected.
  EXPECT_EQ(store->GetInt("QvTutorial_1"), 1);
  EXPECT_TRUE(GameHelper::CanShowLevelTutorial(2));

  // The number is larger than 32 bits can hold, and times are kept as text so that it survives
  // whole.
  GameHelper::SetSecondsSinceWheelSpinByAd(123456789012);
  EXPECT_EQ(store->GetString("QvLastTimeWheelSpinByAd"), "123456789012");
  EXPECT_EQ(GameHelper::SecondsSinceWheelSpinByAd(), 123456789012);
  // Text that is not a number reads as 0, the same as a time never stored.
  store->SetString("QvLastTimeFreeCoinsByAd", "soon");
  EXPECT_EQ(GameHelper::SecondsSinceFreeCoinsByAdCollected(), 0);
  // 42 matches no theme, so the default comes back instead of an invalid enum value.
  store->SetInt("QvTheme", 42);
  EXPECT_EQ(GameHelper::CurrentTheme(), ThemeType::Fruits);
}

TEST_F(GameHelperTest, IdsAreMadeOnceAndKeptByTheNativeSide) {
  Launch();
  const std::string id = GameHelper::PlayerId();
  // Seven fixed characters and ten generated ones make 17, all of them capital letters or digits.
  ASSERT_EQ(id.size(), 17u);
  EXPECT_EQ(id.substr(0, 7), "QVAND12");
  for (char c : id) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << id;
  EXPECT_EQ(native["QvPlayerId"], id);
  // The second call must return the id kept by the first and not make another.
  EXPECT_EQ(GameHelper::PlayerId(), id);
  // Taken into the record without a save of its own.
  UserData stored;
  ASSERT_TRUE(stored.FromJsonText(Plain(GameHelper::KeyMyData)));
  // Reading the id sets it in memory but does not save the record, so the stored copy still has
  // none.
  EXPECT_EQ(stored.player_id, "");

  // The native side knows no device id yet, so the one from the device facts is offered to it,
  // kept, and also written to the store.
  EXPECT_EQ(GameHelper::PlayerDeviceId(), "device-1");
  EXPECT_EQ(store->GetString("QvDeviceId"), "device-1");

  // A wiped store gets the same ids back from the native side.
  store = std::make_shared<MemoryPrefStore>();
  Launch();
  EXPECT_EQ(GameHelper::PlayerId(), id);
  // With a value on the native side the device's own id no longer counts.
  native["QvDeviceId"] = "device-kept";
  EXPECT_EQ(GameHelper::PlayerDeviceId(), "device-kept");
}

TEST_F(GameHelperTest, UnreadableRecordsAreKeptAsideAndCountAsAbsent) {
  // Two ways to be unreadable: this text cannot be deciphered at all, while the next one deciphers
  // well but holds JSON that breaks off. Both have to end the same way.
  const std::string garbage = "this is not base64!";
  const std::string notJson = StringCipher::EncryptString("{\"coins\": 12").value();
  store->SetString("QvMyData", garbage);
  store->SetString("QvLevelsData", notJson);
  log::ClearRecent();
  Launch();

  EXPECT_EQ(GameHelper::TotalCoins(), 100u);  // a fresh first-run record
  ASSERT_EQ(GameHelper::LevelsData->all_levels.size(), 1u);
  EXPECT_TRUE(log::RecentContains("QvMyData could not be read"));
  // Maps each backup to the record it came from by cutting the key at "_corrupt_". What follows
  // that mark is not checked.
  std::map<std::string, std::string> backups;
  for (const std::string& k : store->Keys())
    if (k.find("_corrupt_") != std::string::npos) backups[k.substr(0, k.find("_corrupt_"))] = store->GetString(k);
  // The backup holds the raw stored text, still enciphered where it was, so nothing is lost by the
  // failed read.
  EXPECT_EQ(backups["QvMyData"], garbage);
  EXPECT_EQ(backups["QvLevelsData"], notJson);
  // The original key now holds a valid first-run record, so the next launch will not trip over the
  // same value.
  EXPECT_EQ(Plain(GameHelper::KeyMyData), GameHelper::MyData->ToJsonText());
}

TEST_F(GameHelperTest, EachUnreadableArrearValueIsKeptInItsOwnBackup) {
  Engine engine;
  // The clock stands still, so both backups are made at the same time and their keys must differ
  // by more than a time stamp.
  engine.wallClock().SetFixed(1577836800.0 + 60);
  Launch();
  // Two bad values within the same second: the second backup must not overwrite the first.
  for (const std::string bad : {"first garbage", "second garbage"}) {
    store->SetString(std::string(ArrearBonusStore::KeyArrearBonus), bad);
    // Reading a bad value gives an empty result and also takes the value off its key, which leaves
    // the key free for the next one.
    EXPECT_FALSE(ArrearBonusStore::Stored());
    EXPECT_FALSE(store->HasKey(std::string(ArrearBonusStore::KeyArrearBonus)));
  }
  std::vector<std::string> kept;
  for (const std::string& k : store->Keys())
    if (k.rfind("QvArrearBonus_corrupt", 0) == 0) kept.push_back(store->GetString(k));
  // Sorted because the order of the keys says nothing about which backup was made first.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"first garbage", "second garbage"}));
}

TEST_F(GameHelperTest, AutomationDumpAndTimeStampFollowTheEngine) {
  Engine engine;
  engine.wallClock().SetFixed(1577836800.0 + 3600);  // one hour into 2020
  Launch();
  // GameHelper counts seconds from the start of 2020, not from 1970, so one hour into that year
  // reads as 3600. It follows the wall clock, and the day added below needs no frame to be
  // stepped.
  EXPECT_EQ(GameHelper::TimeStamp(), 3600);
  engine.wallClock().Advance(AppConst::OneDaySeconds);
  EXPECT_EQ(GameHelper::TimeStamp(), 3600 + AppConst::OneDaySeconds);

  GameHelper::SetCurrentChestStars(4);
  GameHelper::UpdateTotalCoinsBy(5);
  const auto j = StateDump::Build(engine);
  // The dump shows the live state: the starting 100 coins plus 5.
  EXPECT_EQ(j["player"]["myData"]["coins"], 105);
  EXPECT_EQ(j["player"]["helps"]["hint"], 4);
  EXPECT_EQ(j["player"]["chestStars"], 4);
  EXPECT_EQ(j["player"]["theme"], "Fruits");
  EXPECT_EQ(j["player"]["levels"].size(), 1u);
  // One update for two changes: the coins are reported to the server, the chest stars are not.
  ASSERT_EQ(j["serverUpdates"].size(), 1u);
  EXPECT_EQ(j["serverUpdates"][0]["column_name"], "coins");
  EXPECT_EQ(j["serverUpdates"][0]["column_value"], "105");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(GameHelperTest, ARecordStoredWithAnotherTypeIsKeptAsideAsItWas) {
  // The launch expects text under these keys. A number there has to be handled like an unreadable
  // record and not fail the launch.
  store->SetInt("QvMyData", 12345);
  store->SetFloat("QvLevelsData", 2.5);
  Launch();
  EXPECT_EQ(GameHelper::TotalCoins(), 100u);
  std::map<std::string, PrefValue> backups;
  for (const std::string& k : store->Keys())
    if (k.find("_corrupt_") != std::string::npos) backups[k.substr(0, k.find("_corrupt_"))] = ReadPrefValue(*store, k);
  // The backup keeps the type along with the value: a whole number stays an integer and 2.5 stays
  // a floating-point number. Turning them into text would lose what was there.
  EXPECT_EQ(backups["QvMyData"], PrefValue(int64_t{12345}));
  EXPECT_EQ(backups["QvLevelsData"], PrefValue(2.5));
}

// Stored level records as another device or an old build may have left them.
void StoreLevels(MemoryPrefStore& store, const std::string& json) {
  // Enciphered with the deployment key, so the record deciphers and parses as usual and only its
  // contents are unusual. It has to be stored before Launch, which reads it.
  store.SetString("QvLevelsData", StringCipher::EncryptString(json).value());
}

TEST_F(GameHelperTest, StarsReadAsZeroToThreeAndTheirSumCannotOverflow) {
  // 2147483647 is the largest 32-bit signed value, so adding two of them would overflow. Read as
  // 3, 3 and 0 they add up to 6.
  StoreLevels(*store, R"({"all_levels":[{"level":1,"stars":2147483647},{"level":2,"stars":2147483647},)"
                      R"({"level":3,"stars":-5}]})");
  log::ClearRecent();
  Launch();
  // The sum runs up to the player's level, so the level must reach 3 for all the records to count.
  GameHelper::SetLevel(3);
  EXPECT_EQ(GameHelper::TotalStarsCollected(), 6);
  EXPECT_EQ(GameHelper::GetLevelStars(3), 0);
  EXPECT_TRUE(log::RecentContains("GameHelper:InitializeLevelsData => level 1 has 2147483647 stars; read as 3"));
  // Records put in place by other code (a server copy) are summed clamped too.
  GameHelper::LevelsData->all_levels[0].stars = 2147483647;
  GameHelper::LevelsData->all_levels[1].stars = 2147483647;
  // The limits were applied at load, but these values were put in later, so the summing has to
  // apply them again itself.
  EXPECT_EQ(GameHelper::TotalStarsCollected(), 6);
  // The setter limits the value as well: 9 is stored as 3.
  GameHelper::SetLevelStars(3, 9, false);
  EXPECT_EQ(GameHelper::GetLevelStars(3), 3);
}

TEST_F(GameHelperTest, DuplicateLevelRecordsMergeToTheOneWithMostStars) {
  StoreLevels(*store, R"({"all_levels":[{"level":2,"stars":1,"played_count":4},{"level":1,"stars":3},)"
                      R"({"level":2,"stars":3,"played_count":9},{"level":2,"stars":2},{"level":1,"stars":3,"played_count":7}]})");
  log::ClearRecent();
  Launch();
  const auto& all = GameHelper::LevelsData->all_levels;
  // Five records become two, sorted by level. For level 2 the stars are 1, 3 and 2, so the second
  // record wins and its played count of 9 comes with it. Records are kept whole, not combined
  // field by field.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].level, 1);
  EXPECT_EQ(all[0].played_count, 0);  // of equals, the first stays
  EXPECT_EQ(all[1].level, 2);
  EXPECT_EQ(all[1].stars, 3);
  EXPECT_EQ(all[1].played_count, 9);
  EXPECT_TRUE(log::RecentContains("GameHelper:InitializeLevelsData => level 2 had 3 records; kept the one with 3 stars"));
  // The merged list is what is stored (and later sent).
  Levels stored;
  ASSERT_TRUE(stored.FromJsonText(Plain(GameHelper::KeyLevelsData)));
  // Read back from the store, so the merge is saved during the launch and does not wait for the
  // next change.
  EXPECT_EQ(stored.all_levels.size(), 2u);
}

TEST_F(GameHelperTest, ChangesBeforeThePlayerRecordLoadsSendAndRaiseNothing) {
  // Half a launch: the store is set, but the record is not loaded, and a change has nothing to
  // apply to.
  GameHelper::UseStore(store);  // started, but InitializeMyData has not run
  ASSERT_FALSE(GameHelper::MyData);
  log::ClearRecent();
  // The change is dropped with a log line, not queued for later. No update, event or sound may
  // tell of coins that were never added.
  GameHelper::UpdateTotalCoinsBy(50);
  GameHelper::UpdatePiggyBankCoinsBy(5);
  GameHelper::UpdateHelpCountBy(HelpType::Hint, 1);
  EXPECT_TRUE(ServerUpdates::Recorded().empty());
  EXPECT_TRUE(coinEvents.empty());
  EXPECT_TRUE(sounds.empty());
  EXPECT_TRUE(log::RecentContains("GameHelper:UpdateTotalCoinsBy => the player record is not loaded yet; change of 50 dropped"));
  EXPECT_TRUE(log::RecentContains("GameHelper:UpdateHelpCountBy => the player record is not loaded yet"));
  // Nothing may be written either, as a record saved now would stand in the place of the player's
  // real one at the next load.
  EXPECT_FALSE(store->HasKey("QvMyData"));
}

}  // namespace
}  // namespace qv
