// Plays a level fixture in the level-play scene on the headless harness, with the player's store in
// memory and every sound recorded.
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
#include "board/board_templates.h"
#include "frame/app_events_listener.h"
#include "board/game_level_manager.h"
#include "board/item_data.h"
#include "board/item_tile.h"
#include "board/item_tile_slot.h"
#include "board/level_play_scene.h"
#include "board/level_template.h"
#include "board/star_group.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/input/input_system.h"
#include "platform/prefs/memory_pref_store.h"
#include "platform/render/sprite_renderer.h"
#include "state/game_helper.h"
#include "state/server_updates.h"
#include "support/headless_harness.h"

namespace qv {

// Boots a headless game for each test and plays a single level file in it. SetUp replaces the
// game's hooks and its store before the records are loaded, then registers the board templates.
// Play registers a level file, builds the scene and fills `scene` and `lm`, which Tile, SetKinds
// and the tray helpers read, so Play has to come before them. Played sounds collect in `sounds`
// through a hook that captures the fixture.
class BoardFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    h = std::make_unique<HeadlessHarness>();
    GameHelperHooks& hooks = GameHelper::Hooks();
    hooks = GameHelperHooks{};
    hooks.deviceFacts = [] {
      DeviceFacts f;
      f.totalRamMB = 4096;
      f.uniqueDeviceId = "device-board";
      return f;
    };
    hooks.getOrKeepNativeId = [](const std::string&, const std::string& candidate) { return candidate; };
    hooks.playSound = [this](const std::string& name, const std::string&, const std::string&, float) {
      sounds.push_back(name);
    };
    store = std::make_shared<MemoryPrefStore>();
    // The store must be in place before the records load, so that they come from this test's own
    // memory store.
    GameHelper::UseStore(store);
    GameHelper::LoadRecordsAtLaunch();
    BoardTemplates::EnsureSortingLayers();
    BoardTemplates::Register();
    BoardBoot::RegisterAutomation();
  }
  void TearDown() override {
    // The harness goes first, while the hooks are still set; then the hooks are cleared, because
    // playSound holds a pointer to this fixture.
    h.reset();
    GameHelper::Hooks() = GameHelperHooks{};
  }

  static std::filesystem::path Fixture(const std::string& name) {
    return std::filesystem::path(QV_TEST_DATA_DIR) / "levels" / name;
  }
  // A template written for this test only.
  std::filesystem::path Write(const nlohmann::json& j, const std::string& name = "generated.json") {
    const auto p = h->dataDir() / name;
    std::filesystem::create_directories(p.parent_path());
    // The unnamed stream closes at the end of the statement, so the file is complete before its
    // path is returned.
    std::ofstream(p) << j.dump(2);
    return p;
  }
  // One floor of `count` cells in rows of `width`, kinds 1…`kinds`.
  static nlohmann::json FlatLevel(int level, int count, int kinds, int width = 6) {
    nlohmann::json rows = nlohmann::json::array();
    // The last row takes what is left: 14 cells in rows of 6 give rows of 6, 6 and 2.
    for (int left = count; left > 0; left -= width) rows.push_back(std::string(std::min(left, width), 'X'));
    nlohmann::json k = nlohmann::json::array();
    for (int i = 1; i <= kinds; ++i) k.push_back(i);
    return {{"format", 1}, {"level", level}, {"kinds", k},
            {"floors", {{{"origin", {-width / 2, -2}}, {"offset", {0, 0}}, {"rows", rows}}}}};
  }

  // Plays the template as level `level` and lets the tiles land and the board open.
  void Play(const std::filesystem::path& file, int level, bool settle = true) {
    // Build is given only the level number, so the file must be registered under that number
    // first.
    LevelTemplate::RegisterFile(level, file);
    h->Build([this, level] { scene = LevelPlayScene::Build(level); }, "LevelPlay");
    lm = scene->levelManager();
    if (settle) Settle();
  }
  void Settle() { h->Advance(1.5); }

  // Searches by indexShowTile, not by position in AllTiles; gives nullptr when no tile has that
  // index.
  ItemTile* Tile(int k) const {
    for (ItemTile* t : lm->AllTiles())
      if (t->indexShowTile == k) return t;
    return nullptr;
  }
  // Rigs the deal: tile k gets kinds[k] (creation order).
  void SetKinds(const std::vector<int>& kinds) {
    for (size_t k = 0; k < kinds.size(); ++k) {
      ItemTile* t = Tile(static_cast<int>(k));
      // A failed assert leaves only SetKinds: tiles already changed keep their new kinds and the
      // calling test runs on.
      ASSERT_NE(t, nullptr);
      t->itemData = ItemData::Get(kinds[k]);
      t->UpdateIconSprite();
    }
  }
  // Taps tile k through the pointer path (two frames).
  bool TapTile(int k) { return h->TapTile(k); }
  // Kinds in the slot list's order; each listed slot must hold a tile that has its item data.
  std::vector<int> TrayKinds() const {
    std::vector<int> out;
    for (const ItemTileSlot* s : lm->listTilesSlot()) out.push_back(s->itemTile->itemData->number());
    return out;
  }
  std::vector<int> TrayTiles() const {
    std::vector<int> out;
    for (const ItemTileSlot* s : lm->listTilesSlot()) out.push_back(s->itemTile->indexShowTile);
    return out;
  }
  // Counts exact names since the start of the test; Play does not clear the list.
  int Count(const std::string& sound) const { return static_cast<int>(std::count(sounds.begin(), sounds.end(), sound)); }

  std::unique_ptr<HeadlessHarness> h;
  std::shared_ptr<MemoryPrefStore> store;
  std::vector<std::string> sounds;
  LevelPlayScene* scene = nullptr;
  GameLevelManager* lm = nullptr;
};

}  // namespace qv
