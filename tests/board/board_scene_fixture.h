// The board scene on the headless harness: the player's store in memory, every sound recorded, the
// board services filled with switchable stand-ins (a video that earns, an interstitial, banners),
// and helpers to play a level template as level N.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/board_boot.h"
#include "board/board_services.h"
#include "board/game_board_manager.h"
#include "board/game_level_manager.h"
#include "board/item_data.h"
#include "board/item_tile.h"
#include "board/item_tile_slot.h"
#include "board/level_template.h"
#include "board/star_group.h"
#include "frame/app_events_listener.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/localized_text.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/device/toast.h"
#include "platform/prefs/memory_pref_store.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "state/app_const.h"
#include "state/game_helper.h"
#include "state/server_updates.h"
#include "support/headless_harness.h"

namespace qv {

class BoardSceneTest : public ::testing::Test {
 protected:
  // Stand-ins for the ad layer: what is loaded, and what a shown video does.
  struct Ads {
    bool videoLoaded = false;
    bool videoEarns = true;
    int videosShown = 0;
    bool interstitialLoaded = false;
    int interstitialsShown = 0;
    bool bannerVisible = false;
    bool bannerLoaded = false;
  };

  void SetUp() override { Boot({}); }
  void TearDown() override {
    h.reset();
    GameHelper::Hooks() = GameHelperHooks{};
    BoardServices::Get() = BoardServices{};
  }

  void Boot(const HarnessOptions& options) {
    h.reset();
    h = std::make_unique<HeadlessHarness>(options);
    GameHelperHooks& hooks = GameHelper::Hooks();
    hooks = GameHelperHooks{};
    hooks.deviceFacts = [] {
      DeviceFacts f;
      f.totalRamMB = 4096;
      f.uniqueDeviceId = "device-scene";
      return f;
    };
    hooks.getOrKeepNativeId = [](const std::string&, const std::string& candidate) { return candidate; };
    hooks.playSound = [this](const std::string& name, const std::string&, const std::string&, float) {
      sounds.push_back(name);
    };
    hooks.totalCoinsUpdated = [](uint64_t o, uint64_t n) { AppEventsListener::eventTotalCoinsUpdated.Raise(o, n); };
    LocalizedText::InstallHook();
    store = std::make_shared<MemoryPrefStore>();
    GameHelper::UseStore(store);
    GameHelper::LoadRecordsAtLaunch();
    ServerUpdates::ClearRecorded();
    Toast::Clear();
    BoardBoot::Boot();
    // The way home: a bare scene here (the home screen belongs to the layer above).
    if (!Engine::Get().scenes().Has("HomeScene")) Engine::Get().scenes().Register("HomeScene", [] {});
    BoardServices& s = BoardServices::Get();
    s = BoardServices{};
    s.isRewardVideoAdLoaded = [this] { return ads.videoLoaded; };
    s.showRewardVideoAd = [this](std::function<void(bool)> done) {
      ++ads.videosShown;
      if (done) done(ads.videoEarns);
    };
    s.isInterstitialAdLoaded = [this] { return ads.interstitialLoaded; };
    s.canShowInterstitialAd = [] { return true; };
    s.showInterstitialAd = [this] { ++ads.interstitialsShown; };
    s.isBannerAdVisible = [this] { return ads.bannerVisible; };
    s.isBannerAdLoaded = [this] { return ads.bannerLoaded; };
  }

  static std::filesystem::path Fixture(const std::string& name) {
    return std::filesystem::path(QV_TEST_DATA_DIR) / "levels" / name;
  }
  std::filesystem::path Write(const nlohmann::json& j, const std::string& name) {
    const auto p = h->dataDir() / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << j.dump(2);
    return p;
  }
  // One floor of `count` cells in rows of `width`, kinds 1…`kinds`.
  static nlohmann::json FlatLevel(int level, int count, int kinds, int width = 6) {
    nlohmann::json rows = nlohmann::json::array();
    for (int left = count; left > 0; left -= width) rows.push_back(std::string(std::min(left, width), 'X'));
    nlohmann::json k = nlohmann::json::array();
    for (int i = 1; i <= kinds; ++i) k.push_back(i);
    return {{"format", 1}, {"level", level}, {"kinds", k},
            {"floors", {{{"origin", {-width / 2, -2}}, {"offset", {0, 0}}, {"rows", rows}}}}};
  }

  // Plays `count` tiles of `kinds` kinds as level `level` through the board scene; the player's level
  // is raised to it first, so the scene chooses it.
  void Play(int level, int count = 18, int kinds = 3, bool settle = true) {
    LevelTemplate::RegisterFile(level, Write(FlatLevel(level, count, kinds), "level" + std::to_string(level) + ".json"));
    PlayRegistered(level, settle);
  }
  void PlayRegistered(int level, bool settle = true) {
    GameHelper::MyData->level = level;  // also lower than before
    GameHelper::SaveMyData("test");
    h->LoadScene(GameBoardManager::kSceneName);
    h->Frames(1);
    board = GameBoardManager::Current();
    ASSERT_NE(board, nullptr);
    lm = board->levelManager();
    if (settle) {
      h->Advance(1.6);
      board->ButtonTapAction(GameBoardManager::BoardButton::GotIt);  // the idle time starts now
    }
  }

  ItemTile* Tile(int k) const {
    for (ItemTile* t : lm->AllTiles())
      if (t->indexShowTile == k) return t;
    return nullptr;
  }
  // Rigs the deal: tile k gets kinds[k] (creation order).
  void SetKinds(const std::vector<int>& kinds) {
    for (size_t k = 0; k < kinds.size(); ++k) {
      ItemTile* t = Tile(static_cast<int>(k));
      ASSERT_NE(t, nullptr);
      t->itemData = ItemData::Get(kinds[k]);
      t->UpdateIconSprite();
    }
  }
  // Taps free tiles of pairwise different kinds until the tray is full: the level is lost 1 s later.
  void FillTrayWithoutTriple() {
    std::vector<int> kinds(static_cast<size_t>(lm->AllTiles().size()));
    for (size_t i = 0; i < kinds.size(); ++i) kinds[i] = static_cast<int>(i % 7) + 1;
    SetKinds(kinds);
    for (int k = 0; k < 7; ++k) {
      ASSERT_TRUE(h->TapTile(k)) << h->lastError();
      h->Advance(0.35);
    }
  }
  bool Showing(int popupId) { return AppPopupsManager::Ensure().IsPopupShowing(popupId); }
  Button* FindButton(const std::string& name) {
    GameObject* go = h->Find(name);
    return go ? go->GetComponent<Button>() : nullptr;
  }
  int Count(const std::string& sound) const { return static_cast<int>(std::count(sounds.begin(), sounds.end(), sound)); }
  int ServerCount(const std::string& column) const {
    int n = 0;
    for (const ServerUpdate& u : ServerUpdates::Recorded()) n += u.column_name == column;
    return n;
  }

  std::unique_ptr<HeadlessHarness> h;
  std::shared_ptr<MemoryPrefStore> store;
  std::vector<std::string> sounds;
  Ads ads;
  GameBoardManager* board = nullptr;
  GameLevelManager* lm = nullptr;
};

}  // namespace qv
