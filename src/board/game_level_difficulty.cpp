// Adaptive difficulty: kinds added on some levels at first contact, taken away after failures and replays.
#include <algorithm>
#include <limits>

#include "board/board_controller.h"
#include "board/game_level_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "state/game_helper.h"

namespace qv {

namespace {
// Without a controller this yields an empty list, which makes CanMakeLevelDifficult false and so
// keeps GenerateItemData from adding kinds.
const std::vector<const ItemData*>& AllItems() {
  static const std::vector<const ItemData*> kNone;
  BoardController* c = BoardController::Instance();
  return c ? c->allItems() : kNone;
}
}  // namespace

// True on levels 6, 9, 12 and so on, as long as the map began with fewer kinds than exist.
bool GameLevelManager::CanMakeLevelDifficult() const {
  const int level = LevelPlaying();
  return level >= 6 && level % 3 == 0 && _initialNoOfItems < static_cast<int>(AllItems().size());
}

void GameLevelManager::AddExtraItems() {
  const int level = LevelPlaying();
  const auto& all = AllItems();
  const int n = static_cast<int>(_listTilesData.size());
  const int k0 = _initialNoOfItems;
  const float ratio = k0 > 0 ? static_cast<float>(n) / static_cast<float>(k0) : 0.f;
  // Tiles per kind decide how many kinds to add: 36 tiles of 6 kinds give 6 and add one, 72 of 10
  // give 7.2 and add two, 90 of 8 give 11.25 and add three.
  const int wanted = ratio <= 6 ? 1 : (ratio <= 10 ? 2 : 3);
  log::Infof("GameLevelManager:UpdateItems AddExtraItems => {} _initialNoOfItems => {} Ratio => {} itemsToAdd => {}", n,
             k0, ratio, wanted);
  const int canAdd = std::min(wanted, static_cast<int>(all.size()) - static_cast<int>(listItemDataOnMaps.size()));
  log::Infof("GameLevelManager:UpdateItems:AddExtraItems Can Add => {}", canAdd);
  if (canAdd <= 0) {
    log::Infof("GameLevelManager:UpdateItems:AddExtraItems: Can't add {} more items! Total Items Now {}", canAdd,
               listItemDataOnMaps.size());
  } else {
    for (int i = 0; i < canAdd; ++i) {
      const ItemData* pick = nullptr;
      // Draws again until the kind's name isn't on the map yet. It ends because canAdd is capped
      // at the number of unused kinds, which relies on distinct names.
      do {
        pick = all[static_cast<size_t>(Engine::Get().RandomRange(0, static_cast<int>(all.size())))];
      } while (std::any_of(listItemDataOnMaps.begin(), listItemDataOnMaps.end(),
                           [pick](const ItemData* d) { return d->name == pick->name; }));
      log::Info("GameLevelManager:UpdateItems:AddExtraItems: Adding Items " + pick->name);
      listItemDataOnMaps.push_back(pick);
      kindsAdded.push_back(pick->name);
    }
  }
  // Runs on both branches, so a canAdd of zero or less is stored as well.
  GameHelper::SetLevelDifficultyCount(level, canAdd, false);
}

void GameLevelManager::RemoveExtraItems() {
  const int level = LevelPlaying();
  const int f = GameHelper::GetLevelFailedCount(level);
  const int p = GameHelper::GetLevelPlayedCount(level);
  // Rows 4, 3, 2, 1 of the reduction table for the level's range: failed count above, played count above.
  struct Row {
    int failed, played;
  };
  static constexpr Row kUpTo100[4] = {{4, 14}, {2, 8}, {1, 5}, {0, 2}};
  static constexpr Row kUpTo250[4] = {{9, 29}, {4, 14}, {2, 8}, {1, 5}};
  static constexpr Row kUpTo500[4] = {{24, 49}, {4, 14}, {2, 8}, {1, 5}};
  static constexpr Row kAbove500[4] = {{49, 99}, {24, 49}, {9, 29}, {4, 14}};
  const Row* rows = level <= 100 ? kUpTo100 : level <= 250 ? kUpTo250 : level <= 500 ? kUpTo500 : kAbove500;
  // The strictest row comes first and the first match wins; passing either count is enough. On
  // level 50 with 3 failures and 6 plays, row {4, 14} fails but 3 > 2 matches the next, so r is 3.
  int r = 0;
  for (int i = 0; i < 4; ++i) {
    if (f > rows[i].failed || p > rows[i].played) {
      r = 4 - i;
      break;
    }
  }
  // At most the added kinds plus one original may go, or plus two above level 1000. With 5 kinds
  // at first and 7 now, the limit is 3.
  const int limit = static_cast<int>(listItemDataOnMaps.size()) - _initialNoOfItems + 1 + (level > 1000 ? 1 : 0);
  const int n = std::min(r, limit);
  if (n <= 0) return;
  // Taking from the back removes the kinds AddExtraItems has just appended before any original
  // one.
  for (int i = 0; i < n && !listItemDataOnMaps.empty(); ++i) {
    kindsRemoved.push_back(listItemDataOnMaps.back()->name);
    listItemDataOnMaps.pop_back();
  }
  // Only levels that can be made harder have a count from this deal; others start at 0, so
  // removing one kind there stores -1.
  const int d = CanMakeLevelDifficult() ? GameHelper::GetLevelDifficultyCount(level) : 0;
  // Saturating: a stored count far below zero must not wrap round to a huge one.
  GameHelper::SetLevelDifficultyCount(level, d >= std::numeric_limits<int>::min() + n ? d - n : d, false);
}

}  // namespace qv
