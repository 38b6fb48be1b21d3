// The home and its popups on the headless harness: the board scene's stand-ins (store in memory,
// sounds recorded, switchable ads) plus the meta layer booted, and helpers for the home screen.
#pragma once

#include <string>

#include "board/board_scene_fixture.h"
#include "board/reward_popup.h"
#include "meta/home_manager.h"
#include "meta/meta_boot.h"
#include "meta/meta_services.h"
#include "frame/widgets/interaction_blocker.h"
#include "frame/widgets/timer_text_view.h"
#include "meta/localize_dynamic_text.h"
#include "platform/l10n/localization.h"
#include "platform/render/renderer2d.h"

namespace qv {

class MetaTest : public BoardSceneTest {
 protected:
  void SetUp() override {
    BoardSceneTest::SetUp();
    BootMeta();
  }
  void TearDown() override {
    MetaServices::Get() = MetaServices{};
    BoardSceneTest::TearDown();
  }
  void BootMeta() {
    MetaServices::Get() = MetaServices{};
    MetaBoot::Boot();
  }
  // A player who has played before: level, session count, coins.
  void Player(int level, int64_t sessions, uint64_t coins = 500) {
    GameHelper::MyData->level = level;
    GameHelper::MyData->session_count = sessions;
    GameHelper::MyData->coins = coins;
    GameHelper::SaveMyData("test");
    while (static_cast<int>(GameHelper::LevelsData->all_levels.size()) < level) {
      AppDefault::LevelInfo li;
      li.level = static_cast<int>(GameHelper::LevelsData->all_levels.size()) + 1;
      GameHelper::LevelsData->all_levels.push_back(li);
    }
    GameHelper::SaveLevelsData(false);
  }
  // Loads the home and lets its appear animation and landing checks run.
  HomeManager* Home(double settle = 1.5) {
    h->LoadScene(HomeManager::kSceneName);
    h->Frames(1);
    HomeManager* home = HomeManager::Current();
    EXPECT_NE(home, nullptr);
    h->Advance(settle);
    return home;
  }
  bool Click(const std::string& name) {
    Button* b = FindButton(name);
    if (!b) return false;
    b->Click();
    h->Frames(1);
    return true;
  }
  // A finger's tap on the button where it shows (false when it does not show).
  bool TapButton(Button* b) {
    if (!b || !b->gameObject()->activeInHierarchy()) return false;
    const auto rect = h->engine().renderer().ScreenRectOf(*b->gameObject());
    if (!rect) return false;
    const Vec2 c{rect->x + rect->w / 2, rect->y + rect->h / 2};
    h->PointerDown(c);
    h->PointerUp(c);
    return true;
  }
  int64_t Now() const { return GameHelper::TimeStamp(); }
  // Collects the reward popup that shows (its collect button is btnClose).
  void CollectReward() {
    ASSERT_TRUE(Showing(AppPopupsManager::PopupIdReward));
    ASSERT_TRUE(TapButton(RewardPopup::Get()->btnClose));
    h->Advance(0.3);
  }
};

}  // namespace qv
