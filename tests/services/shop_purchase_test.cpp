// Paying before crediting: a priced pack is credited only when the store reports it paid, once per
// purchase — also when the answer comes twice, late, for another product, or when the game is
// killed between the payment and the credit.
#include "platform/device/toast.h"
#include "services/shop/buy_page_popup.h"
#include "services/shop/buy_result_popup.h"
#include "services/shop/shop_crediting.h"
#include "services/shop_fixture.h"

namespace qv::shoptest {

// Follows a purchase from ShopPacks::ChoosePack through the store's answer to the credit. A paid
// answer is first written to a pending list, then shown in a result popup, and the pack is
// credited and the record dropped when that popup closes. CreditPendingPurchases pays out records
// that a killed game left behind. Tests use either TestStore, steered by autoAnswer or its sheet,
// or HeldStore, which answers when the test calls done. A new Boot on the same saved data stands
// for a restart.
class ShopPurchaseTest : public ShopFixture {
 protected:
  static constexpr const char* kCoins = "com.quorvel.app.product_coin_1";
  static constexpr const char* kDeluxe = "com.quorvel.app.product_deluxe_bundle";
  // A store that keeps the purchase open until the test answers.
  struct HeldStore : Store {
    Done done;
    std::string product;
    int purchases = 0;
    const char* name() const override { return "held"; }
    // Stores the callback instead of answering. It is not used up by a call, so a test can answer
    // the same purchase twice. A second Purchase would replace it, and purchases shows whether one
    // got this far.
    void Purchase(const BuyPackData& pack, Done d) override {
      done = std::move(d);
      product = pack._id;
      ++purchases;
    }
  };
  // Shared, because Store::Set is given the same object that the test goes on reading and
  // answering through.
  std::shared_ptr<HeldStore> held = std::make_shared<HeldStore>();
  // The default order number makes repeated answers look like the same purchase. Tests that need a
  // separate purchase pass their own.
  PurchaseAnswer Paid(const std::string& product, const std::string& order = "ORDER-1") {
    return {PurchaseResult::Paid, product, order, ""};
  }
  // A failed ASSERT leaves only this helper, and the calling test goes on with its own checks.
  void CloseResult() {
    ASSERT_TRUE(Showing(AppPopupsManager::PopupIdBuyResult));
    ASSERT_TRUE(h->Tap("btnCollect")) << h->lastError();
    h->Advance(0.5);
  }
};

TEST_F(ShopPurchaseTest, APaidPackIsCreditedOnceWhenItsResultCloses) {
  const uint64_t before = GameHelper::TotalCoins();
  ShopPacks::ChoosePack(kCoins);
  EXPECT_EQ(GameHelper::TotalCoins(), before) << "nothing before the store answers";
  h->Advance(0.5);
  // The record exists while the result is still on screen, which is what lets a kill at this
  // moment be made good later.
  EXPECT_EQ(ShopPacks::PendingPurchases().size(), 1u) << "kept until credited";
  EXPECT_EQ(GameHelper::TotalCoins(), before);
  ASSERT_TRUE(Showing(AppPopupsManager::PopupIdBuyResult));
  // A double tap on Collect credits once.
  ASSERT_TRUE(h->Tap("btnCollect"));
  // The return value is left unchecked on purpose: whether or not the button can still be tapped,
  // the credit must come once.
  h->Tap("btnCollect");
  h->Advance(0.5);
  EXPECT_EQ(GameHelper::TotalCoins(), before + 500);
  EXPECT_TRUE(ShopPacks::PendingPurchases().empty());
}

TEST_F(ShopPurchaseTest, CancelledOrFailedPaysNothingAndCreditsNothing) {
  for (PurchaseResult r : {PurchaseResult::Cancelled, PurchaseResult::Failed}) {
    TestStore::autoAnswer = r;
    const uint64_t before = GameHelper::TotalCoins();
    ShopPacks::ChoosePack(kDeluxe);
    h->Advance(0.5);
    EXPECT_FALSE(Showing(AppPopupsManager::PopupIdBuyResult));
    EXPECT_EQ(GameHelper::TotalCoins(), before);
    EXPECT_TRUE(ShopPacks::PendingPurchases().empty());
    EXPECT_FALSE(ShopPacks::purchaseInFlight()) << "the next purchase may start";
    // Compares two bools: after a cancel the last toast must be empty, after a failure it must not
    // be.
    EXPECT_EQ(Toast::last().empty(), r == PurchaseResult::Cancelled) << "a failure is told, a cancel is not";
    // Keeps the message of one round from being read in the next.
    Toast::Clear();
  }
}

TEST_F(ShopPurchaseTest, TheTestStoreSheetAsksAndItsCancelPaysNothing) {
  // Without a preset answer the test store shows its sheet and waits for one of its buttons.
  TestStore::autoAnswer.reset();
  ShopPacks::ChoosePack(kCoins);
  h->Advance(0.1);
  ASSERT_TRUE(TestStore::SheetShowing());
  ASSERT_TRUE(h->Find("txtTestStore"));
  ASSERT_TRUE(h->Tap("btnStoreCancel"));
  // Checked without an Advance: the sheet has to be gone at the tap itself.
  EXPECT_FALSE(TestStore::SheetShowing());
  EXPECT_TRUE(ShopPacks::PendingPurchases().empty());
  // Choosing the same pack again works only if the cancel ended the first purchase; otherwise this
  // would be ignored as a second one in flight.
  ShopPacks::ChoosePack(kCoins);
  h->Advance(0.1);
  ASSERT_TRUE(h->Tap("btnStoreBuy"));
  h->Advance(0.5);
  EXPECT_EQ(ShopPacks::PendingPurchases().size(), 1u);
  EXPECT_TRUE(Showing(AppPopupsManager::PopupIdBuyResult));
}

TEST_F(ShopPurchaseTest, OddAnswersCreditOnceToTheRightPackOrNotAtAll) {
  // Installed before the pack is chosen, so that the purchase goes to the held store.
  Store::Set(held);
  const uint64_t before = GameHelper::TotalCoins();
  ShopPacks::ChoosePack(kCoins);
  ShopPacks::ChoosePack(kDeluxe);  // while the first waits: ignored
  EXPECT_EQ(held->purchases, 1);
  // An answer for another product is not credited; the right one still is.
  ShopPacks::OnPurchaseAnswer(Paid(kDeluxe, "ORDER-X"));
  h->Advance(0.5);
  EXPECT_FALSE(Showing(AppPopupsManager::PopupIdBuyResult));
  // The answer for the wrong product must not have ended the open purchase, or this one would find
  // nothing to credit.
  held->done(Paid(kCoins));
  held->done(Paid(kCoins));  // twice
  h->Advance(0.5);
  CloseResult();
  EXPECT_EQ(GameHelper::TotalCoins(), before + 500);
  // The first record was credited and dropped by now, so a check against the pending list alone
  // would not stop this repeat.
  ShopPacks::OnPurchaseAnswer(Paid(kCoins));  // late and again
  h->Advance(0.5);
  EXPECT_FALSE(Showing(AppPopupsManager::PopupIdBuyResult));
  EXPECT_EQ(GameHelper::TotalCoins(), before + 500);
}

TEST_F(ShopPurchaseTest, AnAnswerAfterTheShopClosedIsStillCreditedOnce) {
  Store::Set(held);
  BuyPagePopup* page = BuyPagePopup::Get();
  page->ShowPopup(nullptr);
  h->Advance(0.5);
  ShopPacks::ChoosePack(kDeluxe);
  page->ClosePopup(nullptr);
  h->Advance(0.5);
  // Noted after the shop has closed and before the store answers, so the differences below come
  // from the deluxe bundle alone: 2200 coins and 5 undos.
  const uint64_t before = GameHelper::TotalCoins();
  const int undo = GameHelper::GetHelpCount(HelpType::Undo);
  // The page that was open at the purchase is closed by now, so the credit cannot depend on it.
  held->done(Paid(kDeluxe));
  h->Advance(0.5);
  CloseResult();
  EXPECT_EQ(GameHelper::TotalCoins(), before + 2200);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Undo), undo + 5);
}

TEST_F(ShopPurchaseTest, AKillBetweenPaymentAndCreditCreditsOnceAtTheNextStart) {
  const uint64_t before = GameHelper::TotalCoins();
  ShopPacks::ChoosePack(kDeluxe);
  h->Advance(0.5);
  ASSERT_TRUE(Showing(AppPopupsManager::PopupIdBuyResult));
  // Killed with the result on screen: a new process on the same store.
  Boot();
  // The restart alone credits nothing; that is left to CreditPendingPurchases.
  EXPECT_EQ(GameHelper::TotalCoins(), before);
  ASSERT_EQ(ShopPacks::PendingPurchases().size(), 1u);
  // The return value is the number of records dealt with, not an amount of coins.
  EXPECT_EQ(ShopPacks::CreditPendingPurchases(), 1);
  EXPECT_EQ(GameHelper::TotalCoins(), before + 2200);
  EXPECT_EQ(GameHelper::GetHelpCount(HelpType::Hint) >= 5, true);
  // Once only: the next start finds nothing to credit.
  Boot();
  // The record was removed from the saved data as well, not just from memory, so a second restart
  // does not bring it back.
  EXPECT_EQ(ShopPacks::CreditPendingPurchases(), 0);
  EXPECT_EQ(GameHelper::TotalCoins(), before + 2200);
}

TEST_F(ShopPurchaseTest, AKilledAdRemovalAndPiggyBankAreCreditedAtTheNextStart) {
  GameHelper::UpdatePiggyBankCoinsBy(1500);
  Store::Set(held);
  ShopPacks::ChoosePack("com.quorvel.app.product_piggy_bank");
  held->done(Paid("com.quorvel.app.product_piggy_bank", "P-1"));
  // The bank was emptied and the reward popup offers 1500; killed before Collect.
  EXPECT_EQ(GameHelper::PiggyBankCoins(), 0u);
  EXPECT_TRUE(Sent("piggy_coins", "0"));
  const uint64_t before = GameHelper::TotalCoins();
  Boot();
  EXPECT_EQ(ShopPacks::CreditPendingPurchases(), 1);
  // The bank already reads 0, so the 1500 can only come from the pending record. The amount
  // therefore has to be saved with it at the time of payment.
  EXPECT_EQ(GameHelper::TotalCoins(), before + 1500);

  // Set again after the restart, so that this purchase is held too, whichever store Boot left in
  // place.
  Store::Set(held);
  ShopPacks::ChoosePack("com.quorvel.app.product_remove_ads");
  held->done(Paid("com.quorvel.app.product_remove_ads", "R-1"));
  EXPECT_TRUE(GameHelper::IsRemoveAdsPurchased()) << "the flag is set when chosen";
  EXPECT_TRUE(Sent("is_remove_ads_purchased", "1"));
  Boot();
  EXPECT_TRUE(GameHelper::IsRemoveAdsPurchased());
  // The record still counts as one to settle although the flag is already set; if it were passed
  // over, it would stay in the list.
  EXPECT_EQ(ShopPacks::CreditPendingPurchases(), 1);
  EXPECT_TRUE(ShopPacks::PendingPurchases().empty());
}

TEST_F(ShopPurchaseTest, AnUnreadablePendingRecordIsSkippedAndTheRestCredited) {
  // Four entries, of which two count as records and only the one with 500 coins changes the total.
  // 1e300 is far beyond any integer coin count, so it has to be rejected before it is converted.
  store->SetString(ShopPacks::KeyPendingPurchases,
                   R"([{"order":"A","product":"com.quorvel.app.product_coin_1","coins":500},
                       {"order":7}, "x", {"order":"B","product":"p","coins":1e300}])");
  const uint64_t before = GameHelper::TotalCoins();
  EXPECT_EQ(ShopPacks::CreditPendingPurchases(), 2);
  EXPECT_EQ(GameHelper::TotalCoins(), before + 500) << "a huge or broken amount adds nothing";
  // Three kinds of damage: broken syntax, 200000 open brackets, which could exhaust the stack of a
  // parser that recurses for each level, and bytes that are not UTF-8.
  for (const std::string bad : {std::string("{not json"), std::string(200000, '['), std::string("[\xff\xfe]")}) {
    store->SetString(ShopPacks::KeyPendingPurchases, bad);
    EXPECT_EQ(ShopPacks::CreditPendingPurchases(), 0);
  }
  // A record whose names are not UTF-8 is credited and forgotten without a crash.
  store->SetString(ShopPacks::KeyPendingPurchases, "[{\"order\":\"A\\u00ff\",\"product\":\"\xff\xfe\",\"coins\":5}]");
  // The count is not checked here; what matters is that the call returns.
  ShopPacks::CreditPendingPurchases();
  EXPECT_NO_THROW(ShopPacks::Dump());
}

TEST_F(ShopPurchaseTest, PacksThatCannotBeSoldAreRefused) {
  GameHelper::BuyPacks->buy_page_packs.push_back(Pack("free.lunch", "Lunch", "multi", 0, 99999));
  GameHelper::BuyPacks->buy_page_packs.push_back(Pack("neg.coins", "Neg", "multi", 1.99f, -500));
  // Every ordered comparison with NaN is false, so a refusal written as price <= 0 would let this
  // pack through.
  GameHelper::BuyPacks->buy_page_packs.push_back(Pack("nan.price", "NaN", "multi", std::nanf(""), 10));
  Store::Set(held);
  // The last id is in no list, so an unknown pack has to be refused like the unsellable ones,
  // before the store is asked.
  for (const char* id : {"free.lunch", "neg.coins", "nan.price", "no.such.pack"}) ShopPacks::ChoosePack(id);
  EXPECT_EQ(held->purchases, 0);
  // Set directly rather than by a purchase, so that purchases stays 0 and the check below covers
  // this refusal as well.
  GameHelper::SetIsRemoveAdsPurchased(true);
  ShopPacks::ChoosePack("com.quorvel.app.product_remove_ads");
  EXPECT_EQ(held->purchases, 0) << "ads already removed";
}

}  // namespace qv::shoptest
