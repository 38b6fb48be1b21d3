/*
 * Builds and runs a popup that sells one deal pack. The registered builder makes the object tree
 * with blank texts; ShowDealPopup then draws a pack from the sellable deals, fills the texts from
 * its own copy of the pack and shows the popup. A tap on buy passes that pack's id to ShopPacks
 * and starts no closing here, while the close button starts the closing path, which ends in
 * destroying the object. A new offer therefore begins with Get again, not with a pointer kept from
 * the last one.
 */
#include "services/shop/buy_deal_popup.h"

#include "board/board_popup_skin.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/ui_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "services/shop/shop_packs.h"
#include "services/shop/shop_skin.h"
#include "state/game_helper.h"

namespace qv {

namespace {

constexpr float kW = 900, kH = 1100;
// Set by Get and weak, so it does not keep a destroyed popup alive; Existing reads it without
// asking the popup manager.
WeakRef<BuyDealPopup> g_existing;

GameObject* BuildDeal(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(BuyDealPopup::kTemplateName, parent)->gameObject();
  auto* p = root->AddComponent<BuyDealPopup>();
  GameObject* view = BoardPopupSkin::Panel(*p, root, {kW, kH});
  p->txtTitle = BoardPopupSkin::Ribbon(view, "Images/UI/ribbon_red", kH, "");
  p->btnClose = BoardPopupSkin::IconButton("btnClose", view, "Images/UI/btn_close", {kW / 2 - 40, kH / 2 - 40}, 110);

  Image* tag = UiSkin::Picture("goTag", view, "Images/UI/badge_tag", {0, 330}, {440, 120});
  p->txtTag = UiSkin::Text("txtTag", tag->gameObject(), "", {0, 4}, {400, 90}, 50, UiSkin::kTextLight);
  UiSkin::Picture("imgRays", view, "Images/UI/rays", {0, 90}, {460, 460});
  Image* bundle = UiSkin::Picture("imgDeal", view, "Images/Popups/BuyResult/bg_bundle_deluxe", {0, 100}, {400, 300});
  bundle->preserveAspect = true;

  Image* counts = UiSkin::Picture("goCounts", view, "Images/UI/panel_inner", {0, -150}, {800, 150});
  p->txtCoins = ShopSkin::IconCount("goCoins", counts->gameObject(), "Images/Common/coin", {-290, 0}, 80, 46);
  p->txtUndo = ShopSkin::IconCount("goUndo", counts->gameObject(), "Images/Common/icon_undo", {-40, 0}, 80, 46);
  p->txtHint = ShopSkin::IconCount("goHint", counts->gameObject(), "Images/Common/icon_hint", {130, 0}, 80, 46);
  p->txtShuffle = ShopSkin::IconCount("goShuffle", counts->gameObject(), "Images/Common/icon_shuffle", {300, 0}, 80, 46);

  p->btnBuy = BoardPopupSkin::KeyButton("btnBuy", view, "Images/UI/btn_primary", {0, -380}, {520, 170}, "");
  // The price is written into the button's own caption, found by its object name; renaming
  // "txtCaption" in the key button would break this lookup.
  p->txtDealPrice = p->btnBuy->gameObject()->FindDeep("txtCaption")->GetComponent<Label>();
  return root;
}

}  // namespace

void BuyDealPopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, BuildDeal); }

BuyDealPopup* BuyDealPopup::Get() {
  BuyDealPopup* p = AppPopupsManager::Ensure().GetPopup<BuyDealPopup>(kTemplateName);
  g_existing = p;
  return p;
}

BuyDealPopup* BuyDealPopup::Existing() { return g_existing.get(); }

int BuyDealPopup::popupId() const { return AppPopupsManager::PopupIdBuyDeal; }

// The match is on the exact text, so an empty tag or "3" gives 100.
int BuyDealPopup::MorePercentOfTag(const std::string& tag) {
  if (tag == "1") return 300;
  if (tag == "2") return 200;
  return 100;
}

bool BuyDealPopup::ShowDealPopup(std::function<void()> completion) {
  std::vector<AppDefault::BuyPackData> deals;
  if (GameHelper::BuyPacks)
    for (const auto& d : GameHelper::BuyPacks->deal_packs)
      if (!ShopPacks::WhyNotSellable(d)) deals.push_back(d);
  // With nothing to sell, the object that Get handed out is destroyed here, so a caller must drop
  // its pointer after false. The completion is not run in this case.
  if (deals.empty()) {
    log::Warn("Can't show Deal Popup As there is no deal to show!");
    GameObject::Destroy(gameObject());
    return false;
  }
  // The listeners are added on the first showing only, whatever the number of later calls.
  if (!wired_) {
    wired_ = true;
    AddOnceListener(btnBuy, [this] { ButtonTapAction(btnBuy); });
    AddOnceListener(btnClose, [this] { ButtonTapAction(btnClose); });
  }
  // The list is not empty here, so the upper bound cannot fall below 0. The pack is copied, which
  // keeps the texts and the id sent on purchase in step even if the catalogue is replaced
  // meanwhile.
  _packData = deals[static_cast<size_t>(Engine::Get().RandomRange(0, static_cast<int>(deals.size()) - 1))];
  txtTitle->SetText(ShopSkin::PackTitle(_packData));
  txtCoins->SetText("+" + std::to_string(_packData.coins));
  txtUndo->SetText("+" + std::to_string(_packData.undo));
  txtHint->SetText("+" + std::to_string(_packData.hint));
  txtShuffle->SetText("+" + std::to_string(_packData.shuffle));
  txtDealPrice->SetText(ShopSkin::PriceText(_packData.price));
  LocalizedText::Bind(*txtTag->gameObject(), "popup_deal_more")->SetArguments({std::to_string(MorePercentOfTag(_packData.tag))});
  GameHelper::PlaySound("popup_appear");
  // The popup can be gone by the time the callback runs, so it is reached through a weak
  // reference; the caller's completion runs either way.
  WeakRef<BuyDealPopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    if (BuyDealPopup* p = self.get()) p->RecordShowing();
    if (completion) completion();
  });
  return true;
}

void BuyDealPopup::ButtonTapAction(Button* btn) {
  log::Infof("BuyDealPopup:ButtonTapAction => {}", btn ? btn->gameObject()->name() : "");
  // Only the buy button is told apart; a tap passed in with any other button, or null, closes the
  // popup.
  if (btn == btnBuy) {
    GameHelper::PlaySound("btn_tap");
    EndAction();  // the store may answer cancelled: the buttons stay usable
    ShopPacks::ChoosePack(_packData._id);
    return;
  }
  GameHelper::PlaySound("btn_tap_close");
  ClosePopup(nullptr);
}

void BuyDealPopup::ClosePopup(std::function<void()> completion) {
  WeakRef<BuyDealPopup> self(this);
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    // The popup's own clean-up comes before the caller's completion, so the completion must not
    // rely on this popup still being there.
    if (BuyDealPopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

void BuyDealPopup::OnPopupClose() {
  FinishClose(CloseEnd::Destroy);
}

}  // namespace qv
