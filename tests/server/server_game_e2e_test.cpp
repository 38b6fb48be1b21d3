// The game itself against a running qvserver: a headless launch authenticates and the server
// holds the player; a launch with a wiped data folder on the same device gets the progress back;
// a level played by script reaches the server.
#include <gtest/gtest.h>

#include <map>

#include "server_test_support.h"

namespace qv::server::test {
namespace {

class ServerWithGame : public testing::Test {
 protected:
  void SetUp() override {
    db_ = "sqlite:" + (dir_.path() / "players.db").string();
    const fs::path assets = dir_.path() / "assets";
    fs::create_directories(assets);
    server_ = std::make_unique<ServerProcess>(db_, dir_.path(), std::vector<std::string>{"--static", assets.string()});
    ASSERT_TRUE(server_->ok()) << server_->Log();
    // The served configuration names this server (the game downloads it from level 3 on).
    AppDefault::AwsConfig aws;
    std::ifstream shipped(fs::path(QV_SERVER_CONFIG_DIR) / "assets/config.json");
    ASSERT_TRUE(aws.FromJsonText(std::string(std::istreambuf_iterator<char>(shipped), {})));
    aws.ServerBaseUrl = "http://127.0.0.1:" + std::to_string(server_->port()) + "/";
    std::ofstream(assets / "config.json") << aws.ToJsonText();
    fs::copy_file(fs::path(QV_SERVER_CONFIG_DIR) / "assets/notification_message.json", assets / "notification_message.json");
  }
  // The game's command line with its deployment settings pointed at this server.
  std::string GameCommand(const fs::path& dataDir, const std::string& script) {
    const std::string base = "http://127.0.0.1:" + std::to_string(server_->port()) + "/";
    const std::string config = base + "Quorvel/Assets/config.json";
    return "QV_SERVER_BASE_URL_PROD=" + base + " QV_SERVER_BASE_URL_QA=" + base + " QV_CONFIG_URL_PROD=" + config +
           " QV_CONFIG_URL_QA=" + config + " '" + QV_QUORVEL_BIN + "' --headless --seed 5 --data-dir '" +
           dataDir.string() + "' --script " + script;
  }
  // Runs the game headless in `dataDir` until its script quits; the state it dumped.
  Json Launch(const fs::path& dataDir) {
    const fs::path script = dir_.path() / "launch.txt", dump = dir_.path() / "dump.json";
    std::ofstream(script) << "wait 6\ndump " << dump.string() << "\nquit\n";
    fs::remove(dump);
    int status = 0;
    const std::string out = ShellOutput(GameCommand(dataDir, "'" + script.string() + "'") + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    std::ifstream in(dump);
    return Json::parse(in, nullptr, false);
  }

  TempDir dir_;
  std::string db_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(ServerWithGame, ALaunchAuthenticatesAndAReinstallGetsItsProgressBack) {
  const fs::path first = dir_.path() / "first";
  const Json d1 = Launch(first);
  ASSERT_TRUE(d1.is_object());
  EXPECT_EQ(d1["launch"]["auth"], "ok") << d1["launch"].dump();
  const std::string id = d1["player"]["myData"]["player_id"];
  auto store = PlayerStore::Open(db_);
  const auto stored = Stored(*store, id);
  ASSERT_TRUE(stored) << id;
  EXPECT_GE(stored->Int(Col::session_count), 1);

  // Progress reaches the server the way the game sends it.
  httplib::Client c("127.0.0.1", server_->port());
  ASSERT_EQ(Post(c, "player/update", UpdateJson(id, "level", "7")).status, 200);
  ASSERT_EQ(Post(c, "player/update", UpdateJson(id, "coins", "555")).status, 200);

  // A reinstall: the app's data and ids are gone, the device is the same.
  const fs::path second = dir_.path() / "second";
  fs::create_directories(second);
  Json nativeIds = Json::parse(std::ifstream(first / "native_ids.json"), nullptr, false);
  ASSERT_TRUE(nativeIds.is_object());
  Json deviceOnly = Json::object();
  for (const char* key : {"QvDeviceId", "QvDesktopDeviceId"})
    if (nativeIds.contains(key)) deviceOnly[key] = nativeIds[key];
  std::ofstream(second / "native_ids.json") << deviceOnly.dump();

  const Json d2 = Launch(second);
  ASSERT_TRUE(d2.is_object());
  EXPECT_EQ(d2["launch"]["auth"], "ok");
  EXPECT_EQ(d2["player"]["myData"]["player_id"], id);
  EXPECT_EQ(d2["player"]["myData"]["level"], 7);
  EXPECT_EQ(d2["player"]["myData"]["coins"], 555);

  // A bonus granted by the studio arrives with the next launch, once.
  int status = 0;
  ShellOutput(std::string(QV_QVSERVER_BIN) + " --db '" + db_ + "' admin grant " + id + " --coins 250", &status);
  ASSERT_EQ(status, 0);
  const Json d3 = Launch(second);
  EXPECT_EQ(d3["launch"]["configSource"], "downloaded") << d3["launch"].dump();
  EXPECT_EQ(d3["launch"]["arrearBonus"]["coins"], 250) << d3["launch"].dump();
  const auto owed = [&] {
    std::optional<AppDefault::RewardsData> r;
    store->Run([&](StoreTransaction& tx) { r = tx.PendingArrears(id); });
    return r;
  }();
  EXPECT_FALSE(owed);
}

// A player's finger through the game's script on standard input: the first level is played to a
// win, tapping each time a free tile of the kind the tray holds most of.
TEST_F(ServerWithGame, ALevelPlayedByScriptReachesTheServer) {
  const fs::path data = dir_.path() / "player";
  FILE* game = popen((GameCommand(data, "-") + " >'" + (dir_.path() / "game.log").string() + "' 2>&1").c_str(), "w");
  ASSERT_TRUE(game);
  const auto send = [&](const std::string& line) {
    fputs((line + "\n").c_str(), game);
    fflush(game);
  };
  int dumps = 0;
  const auto dump = [&]() -> Json {
    const fs::path f = dir_.path() / ("state" + std::to_string(++dumps) + ".json");
    send("dump " + f.string());
    for (int i = 0; i < 1000; ++i) {
      if (fs::exists(f)) {
        std::ifstream in(f);
        Json j = Json::parse(in, nullptr, false);
        if (j.is_object()) return j;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  };
  send("wait 8");
  Json d = dump();
  ASSERT_TRUE(d.is_object());
  for (const auto& p : d["popups"]["showing"])
    if (p["name"] == "PopupIdPrivacy") send("tap btnAccept\nwait 2");
  std::string state;
  for (int step = 0; step < 300; ++step) {
    d = dump();
    ASSERT_TRUE(d.is_object());
    state = d["board"].value("gameState", "");
    if (state != "Playing" && state != "Start" && state != "Pause") break;
    std::map<int, int> inTray;
    for (const auto& k : d["board"]["trayKinds"]) ++inTray[k.get<int>()];
    const Json* best = nullptr;
    for (const auto& t : d["board"]["tiles"]) {
      if (!t["interactable"].get<bool>() || t["place"] != "floor") continue;
      if (!best || inTray[t["kind"].get<int>()] > inTray[(*best)["kind"].get<int>()] ||
          (t["tutorial"].get<bool>() && !(*best)["tutorial"].get<bool>()))
        best = &t;
    }
    send(best && state == "Playing" ? "tap-tile " + std::to_string((*best)["index"].get<int>()) + "\nwait 0.5"
                                    : std::string("wait 0.5"));
  }
  EXPECT_EQ(state, "Win");
  send("wait 3");
  d = dump();
  const std::string id = d["player"]["myData"]["player_id"];
  send("quit");
  EXPECT_EQ(pclose(game), 0);

  auto store = PlayerStore::Open(db_);
  const auto p = Stored(*store, id);
  ASSERT_TRUE(p) << id;
  EXPECT_EQ(p->Int(Col::level), 2);
  EXPECT_GE(p->Int(Col::stars), 1);
  EXPECT_EQ(p->Int(Col::is_level_1_loaded), 1);
  EXPECT_EQ(p->Int(Col::coins), d["player"]["myData"]["coins"].get<int64_t>());
  AppDefault::Levels levels;
  ASSERT_TRUE(levels.FromJsonText(p->Text(Col::levels_data)));
  ASSERT_FALSE(levels.all_levels.empty());
  EXPECT_EQ(levels.all_levels[0].level, 1);
  EXPECT_GE(levels.all_levels[0].stars, 1);
}

}  // namespace
}  // namespace qv::server::test
