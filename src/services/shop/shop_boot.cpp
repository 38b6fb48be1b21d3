/*
 * Connects the shop to the rest of the game. InstallShop registers the popup templates and the
 * crediting listener, then fills the BoardServices slots through which other code opens the shop
 * without knowing its classes. The dump section reports the shop's state through the same popup
 * classes.
 */
#include "services/shop/shop_boot.h"

#include "board/board_services.h"
#include "board/reward_popup.h"
#include "platform/automation/state_dump.h"
#include "platform/core/log.h"
#include "services/shop/buy_deal_popup.h"
#include "services/shop/buy_page_popup.h"
#include "services/shop/buy_result_popup.h"
#include "services/shop/piggy_bank_popup.h"
#include "services/shop/shop_crediting.h"
#include "services/shop/shop_packs.h"
#include "state/game_helper.h"

namespace qv {

void InstallShop() {
  // Templates come before the slots below, because a slot may ask for its popup as soon as it is
  // set.
  BuyPagePopup::RegisterTemplate();
  BuyDealPopup::RegisterTemplate();
  BuyResultPopup::RegisterTemplate();
  PiggyBankPopup::RegisterTemplate();
  RewardPopup::RegisterTemplate();
  ShopCrediting::Install();

  BoardServices& b = BoardServices::Get();
  b.showShopPage = [] {
    if (BuyPagePopup* p = BuyPagePopup::Get()) {
      // A page that is already open is left alone, since showing it again would rebuild its cells.
      if (!p->IsVissible()) p->ShowPopup(nullptr);
    } else {
      log::Error("ShopBoot:ShowShopPage => the shop page cannot be built");
    }
  };
  b.chooseRemoveAdsPack = [] { ShopPacks::ChoosePack(ShopPacks::IdOfKind(PackKind::RemoveAds)); };
  b.showPiggyBank = [](std::function<void()> closed) {
    PiggyBankPopup* p = PiggyBankPopup::Get();
    if (!p) {
      log::Error("ShopBoot:ShowPiggyBank => the piggy-bank popup cannot be built");
      // The caller's callback runs even when nothing could be shown, so a caller waiting on it can
      // go on.
      if (closed) closed();
      return;
    }
    // Set before showing; the popup clears the action on each close, so it has to be given anew
    // every time.
    p->OnCloseAction = std::move(closed);
    p->ShowPopup(nullptr);
  };
  // The landing screens start: purchases paid in an earlier run and never credited are credited now.
  b.listenInAppSuccessful = [] { ShopPacks::CreditPendingPurchases(); };
}

void AddShopDumpSection() {
  AddDumpSection("shop", [] {
    nlohmann::ordered_json j = ShopPacks::Dump();
    // Existing() rather than Get(), so that taking a dump does not create the page.
    BuyPagePopup* page = BuyPagePopup::Existing();
    j["page"] = page && page->IsVissible() ? page->DumpCells() : nlohmann::ordered_json::array();
    // Before the catalogue is loaded the pointer is null and the sizes are reported as 0.
    j["catalogue"] = {{"buy_page_packs", GameHelper::BuyPacks ? GameHelper::BuyPacks->buy_page_packs.size() : 0},
                      {"deal_packs", GameHelper::BuyPacks ? GameHelper::BuyPacks->deal_packs.size() : 0},
                      {"more_packs", GameHelper::BuyPacks ? GameHelper::BuyPacks->more_packs.size() : 0}};
    return j;
  });
}

}  // namespace qv
