// Level list and chapters: locks from the level records (also missing or short ones), the jump to
// the current chapter, only the visible cells built, choosing a level, the chapter reward once.
#include <gtest/gtest.h>

#include "meta/all_levels_popup.h"
#include "meta/chapter_unlock_popup.h"
#include "meta/meta_fixture.h"

namespace qv {

// Opens the level list over prepared level records and checks locks, stars, scrolling and the
// chapter reward. The player's level decides which levels are open, while the records supply the
// stars, and the tests make the two disagree. Cells exist just for the visible part of the list,
// so a test jumps to a chapter and runs frames before it reads a cell. Records are changed before
// the list opens, or followed by a reload.
class LevelListTest : public MetaTest {
 protected:
  AllLevelsPopup* Open() {
    AllLevelsPopup* p = AllLevelsPopup::Create();
    EXPECT_NE(p, nullptr);
    p->ShowPopup(nullptr);
    h->Advance(0.6);
    return p;
  }
  // The index counts from 0, so chapter 2 is index 1. Null means that no cell is built there at
  // the moment, typically because the chapter is scrolled out of view.
  ChapterCell* Cell(AllLevelsPopup* p, int chapterIdx) {
    GameObject* go = p->tblView->CellAt(chapterIdx);
    return go ? go->GetComponent<ChapterCell>() : nullptr;
  }
  void Stars(int level, int stars) {
    // Levels count from 1 and records from 0; the record must exist, as the access is unchecked.
    GameHelper::LevelsData->all_levels[static_cast<size_t>(level - 1)].stars = stars;
  }
};

// Thirty levels make a chapter: (30 - 1) / 30 + 1 = 1, (31 - 1) / 30 + 1 = 2, and 2730 closes
// chapter 91. The cases sit on both sides of the borders.
TEST_F(LevelListTest, ChapterOfALevel) {
  const std::pair<int, int> cases[] = {{1, 1}, {30, 1}, {31, 2}, {60, 2}, {61, 3}, {2730, 91}};
  for (auto [level, chapter] : cases) EXPECT_EQ(AllLevelsPopup::ChapterOfLevel(level), chapter) << level;
}

TEST_F(LevelListTest, OpensOnTheCurrentChapterWithOnlyVisibleCellsBuilt) {
  const std::pair<int, int> cases[] = {{30, 0}, {31, 1}};
  for (auto [level, top] : cases) {
    Player(level, 1);
    AllLevelsPopup* p = Open();
    // An ASSERT, because front() on an empty list would be undefined.
    ASSERT_FALSE(p->tblView->shownIndices().empty());
    EXPECT_EQ(p->tblView->shownIndices().front(), top) << level;
    EXPECT_LE(p->tblView->cellObjectCount(), p->tblView->cellLimit());
    // A handful of cells for 91 chapters; building them all would fail here.
    EXPECT_LT(p->tblView->cellObjectCount(), 6);
    p->ClosePopup(nullptr);
    h->Advance(0.5);
  }
}

TEST_F(LevelListTest, LocksStarsAndSumsFollowTheRecords) {
  Player(32, 1);
  for (int l = 1; l <= 30; ++l) Stars(l, 3);
  Stars(31, 2);
  Stars(32, 0);  // the current level: not won yet
  AllLevelsPopup* p = Open();
  // No jump is needed, since level 32 makes the list open on chapter 2. Its sum is 2 stars from
  // level 31 plus 0 from level 32.
  ChapterCell* c2 = Cell(p, 1);
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(c2->starsCollected(), 2);
  EXPECT_FALSE(c2->levelViews[0]->locked());  // level 31
  EXPECT_FALSE(c2->levelViews[1]->locked());  // level 32, the current one
  EXPECT_TRUE(c2->levelViews[2]->locked());   // level 33: no record
  EXPECT_FALSE(c2->levelViews[2]->btnLevel->interactable());
  // Chapter 1: 90/90.
  p->tblView->JumpToIndex(0);
  // The cell of the chapter jumped to is built in these frames; before them Cell may return null.
  h->Frames(2);
  ASSERT_NE(Cell(p, 0), nullptr);
  EXPECT_EQ(Cell(p, 0)->starsCollected(), 90);
  EXPECT_EQ(Cell(p, 0)->txtStarsCollected->text(), "90/90");
  // 2730 levels with 3 stars each make 8190.
  EXPECT_EQ(p->txtProgressBar->text(), std::to_string(GameHelper::TotalStarsCollected()) + "/8190");
}

// Locks must come from the player's level alone, here 40, while a record counts only if it exists
// and carries the level of its own place.
TEST_F(LevelListTest, MissingOrShortRecordsShowUnplayedLevelsAndNeverCrash) {
  Player(40, 1);
  GameHelper::LevelsData->all_levels.resize(5);      // shorter than Level
  GameHelper::LevelsData->all_levels[0].stars = 2;
  GameHelper::LevelsData->all_levels[3].level = 0;   // an empty record
  // The fifth place should hold level 5 but says 17, so it is treated as no record and its 3 stars
  // are left out: the chapter's sum is the 2 stars of level 1.
  GameHelper::LevelsData->all_levels[4].level = 17;  // out of order
  GameHelper::LevelsData->all_levels[4].stars = 3;
  AllLevelsPopup* p = Open();
  p->tblView->JumpToIndex(0);
  h->Frames(2);
  ChapterCell* c1 = Cell(p, 0);
  ASSERT_NE(c1, nullptr);
  const struct { int idx; bool locked; bool record; } cases[] = {
      {0, false, true}, {3, false, false}, {4, false, false}, {10, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(c1->levelViews[static_cast<size_t>(c.idx)]->locked(), c.locked) << c.idx;
    EXPECT_EQ(c1->levelViews[static_cast<size_t>(c.idx)]->LevelData().has_value(), c.record) << c.idx;
  }
  EXPECT_EQ(c1->starsCollected(), 2) << "stars of a foreign record do not count";
  // Level 41 on: locked whatever the records say.
  p->tblView->JumpToIndex(1);
  h->Frames(2);
  // Index 10 in chapter 2 is level 30 + 11 = 41, the first one above the player's level.
  EXPECT_TRUE(Cell(p, 1)->levelViews[10]->locked());
  GameHelper::LevelsData.reset();
  p->tblView->JumpToIndex(0);
  // Cells already built still carry the old stars, so the table has to be refilled after the
  // records are dropped.
  p->tblView->ReloadData();
  h->Frames(2);
  EXPECT_FALSE(Cell(p, 0)->levelViews[0]->locked());
  EXPECT_EQ(Cell(p, 0)->starsCollected(), 0);
}

TEST_F(LevelListTest, ChoosingALevelPlaysItOnTheBoard) {
  Player(5, 1);
  AllLevelsPopup* p = Open();
  p->tblView->JumpToIndex(0);
  h->Frames(2);
  LevelView* three = Cell(p, 0)->levelViews[2];
  // The second argument is the tag of the tapped button; 1 belongs to the level button, and other
  // tags must choose nothing.
  p->OnLevelTapAction(three, 0);  // not the level button's tag
  EXPECT_FALSE(GameHelper::IsLevelSelectedManually);
  LevelView* six = Cell(p, 0)->levelViews[5];
  p->OnLevelTapAction(six, 1);  // above Level
  EXPECT_FALSE(GameHelper::IsLevelSelectedManually);
  p->OnLevelTapAction(three, 1);
  // The first accepted tap wins: the selected level must still be 3, not 4, although level 4 is
  // open too.
  p->OnLevelTapAction(Cell(p, 0)->levelViews[3], 1);  // a second tap while the board loads
  EXPECT_EQ(GameHelper::SelectedLevel, 3);
  EXPECT_TRUE(GameHelper::IsLevelSelectedManually);
  h->Advance(1);
  EXPECT_EQ(Engine::Get().scenes().activeSceneName(), "GameBoardScene");
  EXPECT_FALSE(Showing(AppPopupsManager::PopupIdLevels));
}

// The offer depends on the collected mark, not on how often the level was played: it stands at a
// play count of 1 and again at 2 until the coins are credited. Level 1 opens the first chapter and
// level 30 does not open one, so neither gets an offer.
TEST_F(LevelListTest, ChapterRewardIsPaidOnceAndOfferedAgainUntilCredited) {
  Player(31, 1, 0);
  GameHelper::SetLevelPlayedCount(31, 1, false);
  EXPECT_FALSE(ChapterUnlockPopup::CanOfferForLevel(1));
  EXPECT_FALSE(ChapterUnlockPopup::CanOfferForLevel(30));
  ASSERT_TRUE(ChapterUnlockPopup::CanOfferForLevel(31));
  ChapterUnlockPopup::ShowForLevel(31);
  h->Advance(0.5);
  ChapterUnlockPopup* c = ChapterUnlockPopup::Create();
  EXPECT_EQ(c->currentPage(), 2);
  ASSERT_TRUE(TapButton(c->btnCollect));
  // A second tap before the reward appears: the total below must be 250, and paying per tap would
  // make it 500.
  TapButton(c->btnCollect);
  h->Advance(0.5);
  // The reward shows: a kill now leaves the chapter unpaid, and it is offered again.
  EXPECT_FALSE(ChapterUnlockPopup::IsChapterRewardCollected(2));
  GameHelper::SetLevelPlayedCount(31, 2, false);
  EXPECT_TRUE(ChapterUnlockPopup::CanOfferForLevel(31));
  CollectReward();
  EXPECT_EQ(GameHelper::TotalCoins(), 250u);
  EXPECT_TRUE(ChapterUnlockPopup::IsChapterRewardCollected(2));
  EXPECT_FALSE(ChapterUnlockPopup::CanOfferForLevel(31));
  h->Advance(1);
  EXPECT_FALSE(Showing(AppPopupsManager::PopupIdChapterUnlock));
}

TEST_F(LevelListTest, VideoDoublesTheChapterRewardWithoutAnInterstitial) {
  Player(61, 1, 0);
  ads.videoLoaded = true;
  // Both kinds of ad are ready, so the interstitial count of zero results from the rule and not
  // from an empty ad slot.
  ads.interstitialLoaded = true;
  GameHelper::SetLevelPlayedCount(61, 1, false);
  ChapterUnlockPopup::ShowForLevel(61);
  h->Advance(0.5);
  ASSERT_TRUE(TapButton(ChapterUnlockPopup::Create()->btnCollectWithAd));
  h->Advance(0.5);
  CollectReward();
  h->Advance(1);
  // Starting from 0 coins, twice the plain 250.
  EXPECT_EQ(GameHelper::TotalCoins(), 500u);
  EXPECT_EQ(ads.interstitialsShown, 0);
  // Level 61 opens chapter 3, so that is the chapter marked as paid.
  EXPECT_TRUE(ChapterUnlockPopup::IsChapterRewardCollected(3));
}

}  // namespace qv
