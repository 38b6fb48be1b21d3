// The shop's screens on the game clock: which cells the page builds, helps bought with coins, free
// coins, coin packs and bundles on the board, the ad removal, the piggy bank's 0.7 s and its pay-out,
// the deal's tags, the interstitial on closing, and a catalogue that is missing or broken.
#include "board/board_services.h"
#include "board/reward_popup.h"
#include "frame/app_events_listener.h"
#include "services/shop/buy_deal_popup.h"
#include "services/shop/buy_page_popup.h"
#include "services/shop/piggy_bank_popup.h"
#include "services/shop_fixture.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"

namespace qv::shoptest {

// Opens the shop's popups through the fixture, acts on them, and reads the outcome from the cells
// and from GameHelper. A test either taps a button by name through h, which covers the button's
// wiring, or calls the popup's method directly. Most results appear only after h->Advance has run
// some game time, so act, advance and check must stay in that order. Coins, help counts and the
// catalogue are state that GameHelper shares with the popups, so many checks compare with a value
// noted just before the action.
class ShopPageTest : public ShopFixture {
 protected:
  // Goes through BoardServices and gives the page half a second before looking it up. Tests that
  // open the shop twice take the returned pointer again instead of keeping the first one.
  BuyPagePopup* OpenShop() {
    BoardServices::Get().showShopPage();
    h->Advance(0.5);
    return BuyPagePopup::Existing();
  }
  // Looks a cell up by pack id, so tests do not depend on the order of the cells. The result is
  // null when no small cell carries the id.
  BuyPageSmallCell* Small(BuyPagePopup* page, const std::string& id) {
    for (BuyPageSmallCell* c : page->smallCells())
      if (c->PackData()._id == id) return c;
    return nullptr;
  }
  // Adds the bool activeSelf as 0 or 1. Cells that were built but are hidden do not count, so the
  // result can be lower than bigCells().size().
  int VisibleBig(BuyPagePopup* page) {
    int n = 0;
    for (BuyPageBigCell* c : page->bigCells()) n += c->gameObject()->activeSelf();
    return n;
  }
};

TEST_F(ShopPageTest, BigCellsFirstSmallOnesAfterMoreOffersBlankNamesNone) {
  // The name is two spaces, not an empty string. Price and coins are valid, so only the blank name
  // can keep this pack out of the page.
  GameHelper::BuyPacks->buy_page_packs.push_back(Pack("com.quorvel.app.product_blank", "  ", "multi", 1.99f, 10));
  BuyPagePopup* page = OpenShop();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Showing(AppPopupsManager::PopupIdBuyPage));
  EXPECT_EQ(page->bigCells().size(), 3u) << "premium, deluxe, ad removal; no cell for a blank name";
  // Small cells that exist at this point must be inactive; the tap on btnShowMore below is what
  // reveals them.
  for (BuyPageSmallCell* c : page->smallCells()) EXPECT_FALSE(c->gameObject()->activeSelf());
  ASSERT_TRUE(h->Tap("btnShowMore")) << h->lastError();
  int shown = 0;
  for (BuyPageSmallCell* c : page->smallCells()) shown += c->gameObject()->activeSelf();
  EXPECT_EQ(shown, 4) << "free coins, video, coin pack, undo";
}

TEST_F(ShopPageTest, AllSingleCataloguesShowOnlyTheFooterUntilMoreOffers) {
  // Replaces the whole list, so no pack is left that could earn a big cell. The kind is spelled
  // with a capital here and must count as a single all the same.
  GameHelper::BuyPacks->buy_page_packs = {Pack("com.quorvel.app.product_coin_1", "Coins", "Single", 0.99f, 500)};
  BuyPagePopup* page = OpenShop();
  EXPECT_EQ(VisibleBig(page), 0);
  // activeInHierarchy also takes in the button's parents, so a footer hidden through its container
  // would fail here.
  EXPECT_TRUE(page->btnShowMore->gameObject()->activeInHierarchy());
  page->ShowMore();
  EXPECT_TRUE(page->smallCells()[0]->gameObject()->activeSelf());
}

TEST_F(ShopPageTest, AHelpForFiftyCoinsWithFortyOpensADealAndWithSixtyOffersTheHelp) {
  // UpdateTotalCoinsBy takes a difference, so this cancels the starting total: from 100 coins the
  // step is 40 - 100 = -60. The cast keeps the subtraction signed; unsigned, it would wrap round.
  GameHelper::UpdateTotalCoinsBy(40 - static_cast<int64_t>(GameHelper::TotalCoins()));
  BuyPagePopup* page = OpenShop();
  page->ShowMore();
  page->OnCellButtonTap(Small(page, "com.quorvel.app.product_undo_1"), BuyPageCell::kTagBuyWithCoins);
  h->Advance(0.8);
  EXPECT_FALSE(Showing(AppPopupsManager::PopupIdBuyPage));
  EXPECT_TRUE(Showing(AppPopupsManager::PopupIdBuyDeal));
  // Being 10 coins short of the price of 50 must not take the 40 that are there.
  EXPECT_EQ(GameHelper::TotalCoins(), 40u);
  BuyDealPopup::Existing()->ClosePopup(nullptr);
  h->Advance(0.5);

  // 40 + 20 = 60 covers the price of 50 once and leaves the 10 checked below.
  GameHelper::UpdateTotalCoinsBy(20);
  const int undo = GameHelper::GetHelpCount(HelpType::Undo);
  page = OpenShop();
  page->ShowMore();
  BuyPageSmallCell* cell = Small(page, "com.quorvel.app.product_undo_1");
  page->OnCellButtonTap(cell, BuyPageCell::kTagBuyWithCoins);
  page->OnCellButtonTap(cell, BuyPageCell::kTagBuyWithCoins);  // a double tap takes once
  h->Advance(0.5);
  EXPECT_EQ(GameHelper::TotalCoins(), 10u);
  ASSERT_TRUE(Showing(AppPopupsManager::PopupIdReward));
  EXPECT_EQ(RewardPopup::Get()->rewardType(), HelpType::Undo);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Undo), undo) << "credited when collected";
  // The full path is tried first so that the tap reaches the reward popup's own close button. The
  // short name is tapped only if that path fails.
  ASSERT_TRUE(h->Tap("RewardPopup/goPopupView/btnClose") || h->Tap("btnClose"));
  h->Advance(0.5);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Undo), undo + 1);
}

TEST_F(ShopPageTest, FreeCoinsOnceEverySixHours) {
  BuyPagePopup* page = OpenShop();
  page->ShowMore();
  BuyPageSmallCell* free = Small(page, "com.quorvel.app.product_free_coins");
  ASSERT_NE(free, nullptr);
  EXPECT_TRUE(free->btnFreeCoins->interactable());
  const uint64_t before = GameHelper::TotalCoins();
  page->OnCellButtonTap(free, BuyPageCell::kTagFreeCoins);
  page->OnCellButtonTap(free, BuyPageCell::kTagFreeCoins);
  // Free coins are added at the tap itself, with no Advance in between, unlike a paid pack, which
  // waits for its result to close.
  EXPECT_EQ(GameHelper::TotalCoins(), before + 50);
  EXPECT_FALSE(free->btnFreeCoins->interactable());
  // 6 * 3600 = 21600, exact because no clock has moved since the tap.
  EXPECT_EQ(free->freeCoinsSecondsLeft(), 21600);
  // The waiting time runs on the wall clock, while the cell refreshes on the game clock, so both
  // have to move before the button can be used again.
  h->AdvanceWallClock(21600);
  h->Advance(1.1);  // the cell follows the clock
  EXPECT_TRUE(free->btnFreeCoins->interactable());
}

TEST_F(ShopPageTest, CoinPacksAndBundlesOnTheBoard) {
  GameBoardManager* board = OpenBoard(3);
  ASSERT_NE(board, nullptr);
  const uint64_t coins = GameHelper::TotalCoins();
  const int hint = GameHelper::GetHelpCount(HelpType::Hint);
  ShopPacks::ChoosePack("com.quorvel.app.product_coin_1");
  h->Advance(0.5);
  EXPECT_EQ(GameHelper::TotalCoins(), coins) << "added when the result closes";
  ASSERT_TRUE(h->Tap("btnCollect"));
  h->Advance(0.5);
  EXPECT_EQ(GameHelper::TotalCoins(), coins + 500);
  ShopPacks::ChoosePack("com.quorvel.app.product_premium_bundle");
  h->Advance(0.5);
  ASSERT_TRUE(h->Tap("btnCollect"));
  h->Advance(0.5);
  // 500 from the coin pack plus 5000 from the bundle.
  EXPECT_EQ(GameHelper::TotalCoins(), coins + 5500);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Hint), hint + 10);
  // The board's label stops at 99 while the real count goes on: 95 hints plus 10 are stored as 105
  // and shown as 99.
  EXPECT_EQ(board->txtNotif[1]->text(), std::to_string(std::min(hint + 10, 99)));
}

TEST_F(ShopPageTest, TheAdRemovalTakesTheBannerAndItsCellAway) {
  GameHelper::SetLevel(5);
  StartAds();
  AdManager::Instance().ShowBannerAd();
  ASSERT_TRUE(HouseAdNetwork::Get().bannerOnScreen());
  int removedEvents = 0;
  AppEventsListener::eventRemoveAdsPurchased.AddListener(nullptr, [&] { ++removedEvents; });
  ShopPacks::ChoosePack("com.quorvel.app.product_remove_ads");
  h->Advance(0.5);
  // The purchase works in two steps: the flag is set as soon as it is paid, while the banner stays
  // until the result is closed.
  EXPECT_TRUE(GameHelper::IsRemoveAdsPurchased());
  EXPECT_TRUE(HouseAdNetwork::Get().bannerOnScreen()) << "the banner goes when the result closes";
  ASSERT_TRUE(h->Tap("btnOk"));
  h->Advance(0.5);
  EXPECT_FALSE(HouseAdNetwork::Get().bannerOnScreen());
  EXPECT_FALSE(AdManager::Instance().IsBannerAdVisible);
  EXPECT_EQ(removedEvents, 1);
  BuyPagePopup* page = OpenShop();
  // The catalogue normally gives three big cells, so 3 - 1 = 2 remain.
  EXPECT_EQ(VisibleBig(page), 2) << "no ad-removal cell any more";
  // The listener holds a reference to the local removedEvents, but the event outlives the test.
  // Without this, a later purchase would write to a variable that no longer exists.
  AppEventsListener::eventRemoveAdsPurchased.Clear();
}

TEST_F(ShopPageTest, ThePiggyBankOpensAtPointSevenSecondsAndPaysOutItsCoins) {
  GameHelper::UpdatePiggyBankCoinsBy(1500);
  bool closed = false;
  BoardServices::Get().showPiggyBank([&] { closed = true; });
  // Looked up without an Advance, so the popup has to exist as soon as showPiggyBank returns.
  PiggyBankPopup* piggy = PiggyBankPopup::Existing();
  ASSERT_NE(piggy, nullptr);
  // 0.3 + 0.65 = 0.95 s ends just before 0.3 + 0.7 = 1.0 s, and the 0.1 s added below goes just
  // past it. Buying and closing unlock together.
  h->Advance(0.3 + 0.65);
  EXPECT_FALSE(piggy->btnBuy->interactable());
  EXPECT_FALSE(piggy->btnClose->gameObject()->activeSelf());
  h->Advance(0.1);
  EXPECT_TRUE(piggy->btnBuy->interactable());
  EXPECT_TRUE(piggy->btnClose->gameObject()->activeSelf());
  // 1500 coins fill 0.75 of the bar, so a full bar stands for 1500 / 0.75 = 2000.
  EXPECT_NEAR(piggy->imgProgressFiller->fillAmount, 0.75f, 1e-3);
  const uint64_t coins = GameHelper::TotalCoins();
  ASSERT_TRUE(h->Tap("btnBuy"));
  h->Advance(0.6);
  // The bank is emptied on payment, before the reward is collected. Until then the 1500 coins
  // exist only as the reward on offer.
  EXPECT_EQ(GameHelper::PiggyBankCoins(), 0u);
  EXPECT_TRUE(Sent("piggy_coins", "0"));
  EXPECT_TRUE(closed);
  ASSERT_TRUE(Showing(AppPopupsManager::PopupIdReward));
  EXPECT_EQ(RewardPopup::Get()->rewardValue(), 1500);
  ASSERT_TRUE(h->Tap("btnClose"));
  h->Advance(0.5);
  EXPECT_EQ(GameHelper::TotalCoins(), coins + 1500);
  EXPECT_TRUE(ShopPacks::PendingPurchases().empty());
}

TEST_F(ShopPageTest, BelowAThousandThePiggyBankStaysShut) {
  // One coin short of the limit. The 1.2 s below is longer than the 1.05 s after which the fuller
  // bank was open, so the delay cannot be what keeps the button locked.
  GameHelper::UpdatePiggyBankCoinsBy(999);
  BoardServices::Get().showPiggyBank(nullptr);
  h->Advance(1.2);
  EXPECT_FALSE(PiggyBankPopup::Existing()->btnBuy->interactable());
}

TEST_F(ShopPageTest, DealTags) {
  EXPECT_EQ(BuyDealPopup::MorePercentOfTag("1"), 300);
  EXPECT_EQ(BuyDealPopup::MorePercentOfTag("2"), 200);
  // "22" shows that the whole tag is compared and not just its first character. An unknown or
  // empty tag falls back to 100.
  for (const char* t : {"", "3", "SALE", "22"}) EXPECT_EQ(BuyDealPopup::MorePercentOfTag(t), 100);
  BuyDealPopup* deal = BuyDealPopup::Get();
  ASSERT_TRUE(deal->ShowDealPopup(nullptr));
  h->Advance(0.4);
  // 200% is the figure for tag "2".
  EXPECT_EQ(deal->txtTag->text(), "200% more");
  EXPECT_EQ(deal->txtUndo->text(), "+4");
  GameHelper::BuyPacks->deal_packs.clear();
  // With no deals left, a null popup and a refused ShowDealPopup are both accepted. The && keeps
  // the call from being made on null.
  EXPECT_FALSE(BuyDealPopup::Get() && BuyDealPopup::Get()->ShowDealPopup(nullptr));
}

TEST_F(ShopPageTest, ClosingTheShopAsksForAnInterstitialUnlessACellWasTapped) {
  GameHelper::SetLevel(5);
  StartAds();
  BuyPagePopup* page = OpenShop();
  ASSERT_TRUE(h->Tap("btnClose"));
  h->Advance(0.5);
  EXPECT_TRUE(HouseAdNetwork::Get().IsShowing());
  h->Advance(2.1);
  ASSERT_TRUE(h->Tap("btnAdClose"));
  h->AdvanceWallClock(60);
  h->Advance(1.5);
  page = OpenShop();
  page->ShowMore();
  // This tap marks the shop as used, so the close below must not bring the ad that the plain close
  // above did.
  page->OnCellButtonTap(Small(page, "com.quorvel.app.product_free_coins"), BuyPageCell::kTagFreeCoins);
  page->ClosePopup(nullptr);
  h->Advance(0.5);
  EXPECT_FALSE(HouseAdNetwork::Get().IsShowing());
}

TEST_F(ShopPageTest, AMissingOrBrokenCatalogueGivesAnEmptyShopNotACrash) {
  // No catalogue at all, which is different from a catalogue with empty lists. The page still has
  // to open and close.
  GameHelper::BuyPacks.reset();
  BuyPagePopup* page = OpenShop();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->bigCells().empty());
  page->ClosePopup(nullptr);
  h->Advance(0.5);
  AppDefault::InAppData broken;
  // Three packs must be dropped: one without an id, one with a negative price, and one with
  // neither a name nor a valid amount of coins. "x.kind" has a valid price and coins, and only its
  // kind is unknown.
  broken.buy_page_packs = {Pack("", "Nameless id", "multi", 1, 10), Pack("x.neg", "Negative", "multi", -1, 10),
                           Pack("x.kind", "Mystery", "weird", 1.49f, 10), Pack("x.s", "", "single", 0.99f, -5)};
  GameHelper::BuyPacks = broken;
  page = OpenShop();
  ASSERT_EQ(page->bigCells().size(), 1u) << "only the sellable unknown kind";
  EXPECT_EQ(page->bigCells()[0]->PackData()._id, "x.kind");
  page->ShowMore();
  for (BuyPageSmallCell* c : page->smallCells()) EXPECT_FALSE(c->gameObject()->activeSelf());
  // A pack of unknown kind is not merely listed: buying it has to run through to the result popup.
  ShopPacks::ChoosePack("x.kind");
  h->Advance(0.5);
  EXPECT_TRUE(Showing(AppPopupsManager::PopupIdBuyResult));
}

}  // namespace qv::shoptest
