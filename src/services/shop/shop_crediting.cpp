/*
 * Turns a successful purchase into coins, helps or ad removal. The purchase event enters at
 * OnInAppSuccessful, which closes whichever shop popup is open and then shows the reward popup for
 * the piggy bank or the result popup for other packs. The purchase stays pending until that popup
 * closes, so an interrupted showing leaves a record to credit from. Where a popup cannot be built,
 * the credit is given at once.
 */
#include "services/shop/shop_crediting.h"

#include "board/game_board_manager.h"
#include "board/reward_popup.h"
#include "frame/app_events_listener.h"
#include "platform/core/log.h"
#include "platform/prefs/pref_store.h"
#include "services/ads/ad_manager.h"
#include "services/shop/buy_deal_popup.h"
#include "services/shop/buy_page_popup.h"
#include "services/shop/buy_result_popup.h"
#include "services/shop/piggy_bank_popup.h"
#include "services/shop/shop_packs.h"
#include "state/game_helper.h"
#include "state/server_updates.h"

namespace qv {

namespace {

// Null outside the game scene, so callers must check before touching the board.
GameBoardManager* Board() {
  return GameHelper::CurrentSceneId == SceneId::SceneIdGame ? GameBoardManager::Current() : nullptr;
}

}  // namespace

void ShopCrediting::Install() {
  static bool installed = false;
  // A second listener would handle each purchase twice.
  if (installed) return;
  installed = true;
  AppEventsListener::eventInAppSuccessful.AddListener(nullptr, [](const AppDefault::BuyPackData& pack, PackKind kind) {
    OnInAppSuccessful(pack, kind);
  });
}

void ShopCrediting::OfferPiggyCoins(int64_t coins) {
  const std::string id = ShopPacks::IdOfKind(PackKind::PiggyBank);
  RewardPopup* reward = RewardPopup::Get();
  if (!reward) {
    // No popup to collect with: credit at once rather than lose the paid coins.
    log::Warnf("ShopCrediting:OfferPiggyCoins => no reward popup; {} coins credited at once", coins);
    // Groups the coins and the removal of the pending record into one write, so that the disk
    // cannot hold one without the other.
    PrefStore::FlushHold hold(GameHelper::Prefs());
    GameHelper::UpdateTotalCoinsBy(coins);
    ShopPacks::ForgetPending(id);
    return;
  }
  // The record is dropped at close rather than at showing, so coins that were offered but not yet
  // collected stay on record.
  reward->OnCloseAction = [id] { ShopPacks::ForgetPending(id); };
  reward->ShowPopup(HelpType::Coin, coins, nullptr);
}

void ShopCrediting::OnInAppSuccessful(const AppDefault::BuyPackData& pack, PackKind kind) {
  log::Infof("ShopCrediting:OnInAppSuccessful => {} (kind {})", pack._id, static_cast<int>(kind));
  if (kind == PackKind::PiggyBank) {
    // Read before the bank is emptied: this is the amount the player paid for, and from here on it
    // travels as a plain number.
    const int64_t coins = static_cast<int64_t>(GameHelper::PiggyBankCoins());
    GameHelper::SetPiggyBankCoins(0);
    // The server learns of the empty bank too, or a later merge would fill it again.
    ServerUpdates::Send("piggy_coins", "0");
    // With the bank at 0, the pending record is what preserves the amount until the reward popup
    // closes.
    ShopPacks::SetPendingPiggyCoins(coins);
    if (GameBoardManager* b = Board()) b->UpdatePiggyBankCoinsLabel(false);
    PiggyBankPopup* piggy = PiggyBankPopup::Existing();
    if (piggy && piggy->IsVissible()) {
      // The reward waits until the bank has closed, so the two popups do not overlap.
      piggy->ClosePopup([coins] { OfferPiggyCoins(coins); });
    } else {
      OfferPiggyCoins(coins);
    }
    return;
  }
  BuyPagePopup* page = BuyPagePopup::Existing();
  if (page && page->IsVissible()) {
    // The pack is captured by value because the callback runs after the closing, when the event's
    // reference may no longer be valid.
    page->ClosePopup([pack] { ShowBuyResultPage(pack); });
    return;
  }
  BuyDealPopup* deal = BuyDealPopup::Existing();
  if (deal && deal->IsVissible()) {
    deal->ClosePopup([pack] { ShowBuyResultPage(pack); });
    return;
  }
  ShowBuyResultPage(pack);
}

void ShopCrediting::ShowBuyResultPage(const AppDefault::BuyPackData& pack) {
  BuyResultPopup* result = BuyResultPopup::Get();
  if (!result) {
    log::Warnf("ShopCrediting:ShowBuyResultPage => no result popup; '{}' credited at once", pack._id);
    // Takes the same path as a normal close, so the pack is credited and forgotten in the same
    // way.
    OnBuyResultPopupClose(pack);
    return;
  }
  result->OnResultClose = [](const AppDefault::BuyPackData& p) { OnBuyResultPopupClose(p); };
  result->ShowPopup(pack, nullptr);
}

void ShopCrediting::OnBuyResultPopupClose(const AppDefault::BuyPackData& pack) {
  // The credit and the forgetting of the paid purchase reach the disk in one commit.
  PrefStore::FlushHold hold(GameHelper::Prefs());
  GameBoardManager* board = Board();
  if (ShopPacks::IsSinglePack(pack)) {
    if (pack.coins > 0) GameHelper::UpdateTotalCoinsBy(pack.coins);
    if (board) {
      if (pack.undo > 0) GameHelper::UpdateHelpCountBy(HelpType::Undo, pack.undo);
      if (pack.hint > 0) GameHelper::UpdateHelpCountBy(HelpType::Hint, pack.hint);
      if (pack.shuffle > 0) GameHelper::UpdateHelpCountBy(HelpType::Shuffle, pack.shuffle);
    }
  } else if (ShopPacks::IsRemoveAdsPack(pack._id)) {
    // Nothing is counted here: listeners are told of the purchase, then the banner is taken down.
    AppEventsListener::eventRemoveAdsPurchased.Raise();
    AdManager::Instance().DestroyBannerAd();
  } else {
    // Amounts of zero or less are skipped, so a bundle without hints leaves the hint count
    // untouched.
    if (pack.coins > 0) GameHelper::UpdateTotalCoinsBy(pack.coins);
    if (pack.undo > 0) GameHelper::UpdateHelpCountBy(HelpType::Undo, pack.undo);
    if (pack.hint > 0) GameHelper::UpdateHelpCountBy(HelpType::Hint, pack.hint);
    if (pack.shuffle > 0) GameHelper::UpdateHelpCountBy(HelpType::Shuffle, pack.shuffle);
    // The counts above change in any scene; the buttons exist only with a board and are refreshed
    // after the counts so that they show the new numbers.
    if (board) {
      board->UpdateHelpButton(HelpType::Undo);
      board->UpdateHelpButton(HelpType::Hint);
      board->UpdateHelpButton(HelpType::Shuffle);
    }
  }
  // Comes last but still under the hold, which ends when the function returns.
  ShopPacks::ForgetPending(pack._id);
}

}  // namespace qv
