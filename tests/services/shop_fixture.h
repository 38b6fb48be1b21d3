// A headless game for the shop and ads tests: an in-memory player store with records, the shipped
// catalogue, the shop and ads installed, the test store answering "paid" without its sheet, and
// the ads' policy, adapter and network fresh for each test.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board_boot.h"
#include "board/board_templates.h"
#include "board/game_board_manager.h"
#include "board/level_template.h"
#include "frame/popups/app_popups_manager.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/reachability.h"
#include "platform/prefs/memory_pref_store.h"
#include "services/ads/ad_manager.h"
#include "services/ads/ad_max_manager.h"
#include "services/ads/ads_boot.h"
#include "services/ads/house_ad_network.h"
#include "services/shop/shop_boot.h"
#include "services/shop/shop_packs.h"
#include "services/shop/store.h"
#include "state/game_helper.h"
#include "state/server_updates.h"
#include "support/headless_harness.h"

namespace qv::shoptest {

using BuyPackData = AppDefault::BuyPackData;

// Amounts go by position: undo, hint, shuffle, then the price in gold. The undo pack, for
// instance, passes 0, 0, 1, 0, 0, 50: no money, no coins, one undo, and 50 gold.
inline BuyPackData Pack(std::string id, std::string name, std::string type, float price, int64_t coins, int undo = 0,
                        int hint = 0, int shuffle = 0, int gold = 0, std::string tag = "") {
  BuyPackData p;
  p._id = std::move(id);
  p.name = std::move(name);
  p.type = std::move(type);
  p.price = price;
  p.coins = coins;
  p.undo = undo;
  p.hint = hint;
  p.shuffle = shuffle;
  p.gold_price = gold;
  p.tag = std::move(tag);
  return p;
}

// Holds at least one pack of each kind the tests buy: paid, free, for a video, for gold, the
// removal of ads, a deal and the piggy bank. The piggy bank lists 0 coins, so its content does not
// come from the pack.
inline AppDefault::InAppData Catalogue() {
  AppDefault::InAppData c;
  c.buy_page_packs = {
      Pack("com.quorvel.app.product_premium_bundle", "Premium Bundle", "multi", 9.99f, 5000, 10, 10, 10, 0, "BEST VALUE"),
      Pack("com.quorvel.app.product_deluxe_bundle", "Deluxe Bundle", "multi", 4.99f, 2200, 5, 5, 5, 0, "POPULAR"),
      Pack("com.quorvel.app.product_remove_ads", "Remove Ads", "remove_ads", 3.99f, 0),
      Pack("com.quorvel.app.product_free_coins", "Free Coins", "single_free", 0, 50),
      Pack("com.quorvel.app.product_video_coins", "Coins for Video Ads", "single_video", 0, 100),
      Pack("com.quorvel.app.product_coin_1", "Coins", "single", 0.99f, 500),
      Pack("com.quorvel.app.product_undo_1", "Undo", "single_help", 0, 0, 1, 0, 0, 50),
  };
  c.deal_packs = {Pack("com.quorvel.app.product_deal_2", "Deal 2", "multi", 3.99f, 1500, 4, 4, 4, 0, "2")};
  c.more_packs = {Pack("com.quorvel.app.product_piggy_bank", "Piggy Bank", "piggy", 2.99f, 0)};
  return c;
}

class ShopFixture : public ::testing::Test {
 protected:
  void SetUp() override { Boot(); }
  // The harness goes first, while the hooks and the store it runs on are still in place. The rest
  // is static state that would otherwise reach the next test.
  void TearDown() override {
    h.reset();
    TestStore::autoAnswer.reset();
    Store::Set(nullptr);
    GameHelper::Hooks() = GameHelperHooks{};
    Reachability::SetForcedOffline(false);
  }

  // A new process on the same store (a relaunch after a kill).
  void Boot() {
    // The old game must be gone before the new one is made; assigning directly would build the
    // second while the first still existed.
    h.reset();
    h = std::make_unique<HeadlessHarness>();
    GameHelperHooks& hooks = GameHelper::Hooks();
    hooks = GameHelperHooks{};
    hooks.deviceFacts = [] {
      DeviceFacts f;
      f.totalRamMB = 4096;
      f.uniqueDeviceId = "device-shop";
      return f;
    };
    // Hands the candidate back unchanged, so no id is remembered outside the player store.
    hooks.getOrKeepNativeId = [](const std::string&, const std::string& candidate) { return candidate; };
    GameHelper::UseStore(store);
    GameHelper::LoadRecordsAtLaunch();
    // Set after the records are loaded, so the test catalogue and the default ads settings stand
    // whatever the store held.
    GameHelper::BuyPacks = Catalogue();
    GameHelper::AdsConfigData = AppDefault::AdsConfig{};
    GameHelper::CurrentSceneId = SceneId::SceneIdHome;
    // From here on, static state that a real process would lose is cleared by hand. The store is
    // left alone, since a relaunch must find its records.
    ServerUpdates::ClearRecorded();
    ShopPacks::ResetRun();
    AdManager::Reset();
    AdMaxManager::Reset();
    HouseAdNetwork::Reset();
    AdReports::Clear();
    TestStore::autoAnswer = PurchaseResult::Paid;
    BoardTemplates::EnsureSortingLayers();
    BoardTemplates::Register();
    // Installed after the resets, which would otherwise wipe what the installation sets up.
    InstallAds();
    InstallShop();
    h->Build([] {});
  }

  // The board of `level` as the current scene.
  GameBoardManager* OpenBoard(int level = 3) {
    // The board pointer stays null if the scene's builder did not run. The game is stepped on
    // before returning, so callers do not meet the board in its first frame.
    LevelTemplate::RegisterAll();
    GameBoardManager* board = nullptr;
    h->Build([&board, level] { board = GameBoardManager::Build(level); }, "LevelPlay");
    GameHelper::CurrentSceneId = SceneId::SceneIdGame;
    h->Advance(1.5);
    return board;
  }

  // Starts the ad SDK and lets every kind load.
  void StartAds() {
    // Boot() installs the ads but does not start them, and it resets their managers, so a test
    // that needs loaded ads calls this again after a relaunch.
    AdManager::Instance().InitialiseAllNetworkSdk("");
    h->Advance(3);
  }

  // Lists the updates since the last Boot(), which clears the record, as "column=value" in
  // recorded order with repeats kept.
  std::vector<std::string> Columns() const {
    std::vector<std::string> out;
    for (const auto& u : ServerUpdates::Recorded()) out.push_back(u.column_name + "=" + u.column_value);
    return out;
  }
  bool Sent(const std::string& column, const std::string& value) const {
    const auto c = Columns();
    // Compares the whole text, so asking for coins 5 does not match an entry "coins=50".
    return std::find(c.begin(), c.end(), column + "=" + value) != c.end();
  }
  bool Showing(int popupId) { return AppPopupsManager::Ensure().IsPopupShowing(popupId); }

  std::unique_ptr<HeadlessHarness> h;
  // Made once per test and never replaced by Boot(), which is what turns a second Boot() into a
  // relaunch with the same player.
  std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
};

}  // namespace qv::shoptest
