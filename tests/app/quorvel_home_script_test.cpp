// The built game touring the home and its meta-game the way a player does (a script through
// quorvel --script): home, level list, level 3 won, home, the daily bonus of day 1 and, a day later
// on the wall clock, of day 2, a wheel spin, a theme and a language; the dump shows each step.
#include <gtest/gtest.h>

#include "support/dumps.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/prefs/memory_pref_store.h"
#include "platform/prefs/sqlite_pref_store.h"
#include "state/game_helper.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using qv::Dumps;

class HomeScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qv-home-script-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    // The player: level 3 in a later session, the privacy terms accepted; the daily bonus unlocks at
    // level 4.
    {
      auto store = std::make_shared<qv::SqlitePrefStore>(dir / "data" / "prefs.sqlite3");
      qv::GameHelper::UseStore(store);
      qv::GameHelper::LoadRecordsAtLaunch();
      qv::GameHelper::MyData->level = 3;
      qv::GameHelper::MyData->session_count = 2;
      qv::GameHelper::MyData->is_privacy_policy_accepted = true;
      qv::GameHelper::SaveMyData("test");
      qv::GameHelper::DailyBonusData->unlock_level = 4;
      qv::GameHelper::SaveDailyBonusData();
      qv::GameHelper::SetIsPrivacyPolicyAccepted(true);  // a later session: the policy was accepted
      qv::GameHelper::UseStore(std::make_shared<qv::MemoryPrefStore>());
    }
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Game(const fs::path& script, int* code) {
    const std::string cmd = std::string("'") + QV_QUORVEL_BIN + "' --headless --seed 7 --data-dir '" +
                            (dir / "data").string() + "' --script '" + script.string() + "' 2>'" +
                            (dir / "err.txt").string() + "'";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = ::pclose(p);
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
  }
  std::string err() {
    std::ifstream f(dir / "err.txt");
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  fs::path dir;
};

TEST_F(HomeScriptTest, HomeLevelListLevelThreeDailyBonusTwoDaysWheelThemeLanguage) {
  int code = -1;
  const std::string out = Game(fs::path(QV_TEST_DATA_DIR) / "scripts" / "home_meta_tour.txt", &code);
  ASSERT_EQ(code, 0) << err();
  const std::vector<json> d = Dumps(out);
  ASSERT_EQ(d.size(), 10u) << out.substr(0, 300);
  auto showing = [&](size_t i) {
    json names = json::array();
    for (const json& p : d[i]["popups"]["showing"]) names.push_back(p["name"]);
    return names;
  };
  auto days = [&](size_t i) { return d[i]["popups"]["dailyBonus"]["collected_days_count"].get<int>(); };
  auto coins = [&](size_t i) { return d[i]["player"]["myData"]["coins"].get<int64_t>(); };

  EXPECT_EQ(d[0]["scene"], "HomeScene");
  EXPECT_EQ(showing(0), json::array()) << "no landing popup: the bonus unlocks at level 4";
  EXPECT_EQ(showing(1), json::array({"PopupIdLevels"}));
  // Level 3, chosen in the list, won.
  EXPECT_EQ(d[2]["scene"], "GameBoardScene");
  EXPECT_EQ(d[2]["board"]["level"], 3);
  EXPECT_EQ(d[2]["board"]["gameState"], "Win");
  EXPECT_EQ(d[2]["player"]["myData"]["level"], 4);
  // Home again: level 4 unlocks the daily bonus, day 1 pays 100.
  EXPECT_EQ(d[3]["scene"], "HomeScene");
  EXPECT_EQ(showing(3), json::array({"PopupIdDailyBonus"}));
  EXPECT_EQ(days(4), 1);
  EXPECT_EQ(coins(4) - coins(3), 100);
  EXPECT_EQ(d[4]["player"]["lastDailyBonus"], d[4]["popups"]["dailyBonus"]["lastCollected"]);
  // A day later the board opens day 2, which pays 150.
  EXPECT_EQ(d[5]["scene"], "GameBoardScene");
  EXPECT_EQ(showing(5), json::array({"PopupIdDailyBonus"}));
  EXPECT_EQ(days(6), 2);
  EXPECT_EQ(coins(6) - coins(5), 150);
  EXPECT_GE(d[6]["player"]["lastDailyBonus"].get<int64_t>(), d[4]["player"]["lastDailyBonus"].get<int64_t>() + 86400);
  // The wheel mid-spin: 50 coins paid, a slice drawn.
  EXPECT_EQ(d[7]["scene"], "HomeScene");
  EXPECT_EQ(showing(7), json::array({"PopupIdLuckyWheel"}));
  EXPECT_EQ(d[7]["popups"]["wheel"]["spinning"], true);
  EXPECT_TRUE(d[7]["popups"]["wheel"].contains("slice"));
  EXPECT_EQ(coins(6) - coins(7), 50);
  // The theme, then the language.
  EXPECT_EQ(d[8]["player"]["theme"], "Beach");
  EXPECT_EQ(d[8]["popups"]["locale"], "en");
  EXPECT_EQ(d[9]["popups"]["locale"], "ru");
  EXPECT_EQ(showing(9), json::array());
}

}  // namespace
