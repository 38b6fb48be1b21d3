/*
 * Shows what a paid pack gives and hands the pack over for crediting when the popup closes. The
 * builder lays out every variant once under one root; ShowPopup then switches on the single
 * amount, the bundle or the ad removal and keeps a copy of the pack. The three buttons share one
 * handler, which leads through ClosePopup to OnPopupClose. There the callbacks and the pack are
 * taken out of the popup before it is destroyed, then run. A caller therefore sets OnResultClose
 * before the popup can close, as the pack reaches nobody otherwise.
 */
#include "services/shop/buy_result_popup.h"

#include "board/board_popup_skin.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/ui_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "services/shop/shop_packs.h"
#include "services/shop/shop_skin.h"
#include "state/app_helper.h"
#include "state/game_helper.h"

namespace qv {

namespace {

// Panel size in layout units; the ribbon and the close button are placed from it. The close button
// lands at 900 / 2 - 40 = 410 across and 1060 / 2 - 40 = 490 up.
constexpr float kW = 900, kH = 1060;
// A weak reference, as OnPopupClose destroys the popup; Existing() can therefore return null and
// callers must check.
WeakRef<BuyResultPopup> g_existing;

// Builds all three variants side by side in one tree and wires them to the component on the root.
// Texts that depend on the pack start empty and are filled in by ShowPopup.
GameObject* BuildResult(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(BuyResultPopup::kTemplateName, parent)->gameObject();
  auto* p = root->AddComponent<BuyResultPopup>();
  GameObject* view = BoardPopupSkin::Panel(*p, root, {kW, kH});
  p->txtTitle = BoardPopupSkin::Ribbon(view, "Images/UI/ribbon_green", kH, "");
  p->btnClose = BoardPopupSkin::IconButton("btnClose", view, "Images/UI/btn_close", {kW / 2 - 40, kH / 2 - 40}, 110);

  p->goBuySuccessful = UiSkin::Rect("goBuySuccessful", view, {0, 330}, {800, 100})->gameObject();
  BoardPopupSkin::KeyText("txtSuccess", p->goBuySuccessful, "popup_buy_result_success", {0, 0}, {800, 100}, 56);

  p->goSingleReward = UiSkin::Rect("goSingleReward", view, {0, 20}, {800, 500})->gameObject();
  UiSkin::Picture("imgRays", p->goSingleReward, "Images/UI/rays", {0, 40}, {520, 520});
  p->imgRewardSingle = UiSkin::Picture("imgRewardSingle", p->goSingleReward, "Images/Popups/BuyResult/coin_pile_1",
                                       {0, 60}, {340, 340});
  p->imgRewardSingle->preserveAspect = true;
  p->txtSingleReward = UiSkin::Text("txtSingleReward", p->goSingleReward, "", {0, -200}, {600, 110}, 90);

  p->goMultiReward = UiSkin::Rect("goMultiReward", view, {0, 20}, {820, 520})->gameObject();
  p->imgRewardMulti = UiSkin::Picture("imgRewardMulti", p->goMultiReward, "Images/Popups/BuyResult/bg_bundle_premium",
                                      {0, 110}, {420, 300});
  p->imgRewardMulti->preserveAspect = true;
  // The four counters share this parent so that one SetActive hides or shows them together.
  p->goMultiCounts = UiSkin::Rect("goMultiCounts", p->goMultiReward, {0, -150}, {820, 200})->gameObject();
  p->txtMultiRewardCoins = ShopSkin::IconCount("goCoins", p->goMultiCounts, "Images/Common/coin", {-290, 0}, 80, 46);
  p->txtMultiRewardUndo = ShopSkin::IconCount("goUndo", p->goMultiCounts, "Images/Common/icon_undo", {-40, 0}, 80, 46);
  p->txtMultiRewardHint = ShopSkin::IconCount("goHint", p->goMultiCounts, "Images/Common/icon_hint", {130, 0}, 80, 46);
  p->txtMultiRewardShuffle =
      ShopSkin::IconCount("goShuffle", p->goMultiCounts, "Images/Common/icon_shuffle", {300, 0}, 80, 46);
  p->imgRemoveAd = UiSkin::Picture("imgRemoveAd", p->goMultiReward, "Images/Popups/BuyResult/remove_ads", {0, 70},
                                   {360, 360});
  p->imgRemoveAd->preserveAspect = true;
  // The caption is a child of the picture, so it appears and disappears with imgRemoveAd and needs
  // no switch of its own.
  p->txtRemoveAd = BoardPopupSkin::KeyText("txtRemoveAd", p->imgRemoveAd->gameObject(), "popup_buy_result_no_ads",
                                           {0, -240}, {760, 100}, 50);

  p->btnCollect = BoardPopupSkin::KeyButton("btnCollect", view, "Images/UI/btn_primary", {0, -390}, {480, 160},
                                            "generic_btn_collect");
  // Sits on the same spot as btnCollect; ShowPopup must leave just one of the two active.
  p->btnOk = BoardPopupSkin::KeyButton("btnOk", view, "Images/UI/btn_primary", {0, -390}, {480, 160}, "generic_btn_ok");
  return root;
}

}  // namespace

// The key is "Popups/BuyResultPopup"; Get() asks the popup manager by the same kTemplateName, so
// registration has to come first.
void BuyResultPopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, BuildResult); }

BuyResultPopup* BuyResultPopup::Get() {
  BuyResultPopup* p = AppPopupsManager::Ensure().GetPopup<BuyResultPopup>(kTemplateName);
  // Stored even when null, so Existing() reflects the outcome of the latest Get().
  g_existing = p;
  return p;
}

BuyResultPopup* BuyResultPopup::Existing() { return g_existing.get(); }

int BuyResultPopup::popupId() const { return AppPopupsManager::PopupIdBuyResult; }

// The header keeps the base overload private, so outside callers have to name a pack. All per-pack
// content is set before the base class starts the showing.
void BuyResultPopup::ShowPopup(const AppDefault::BuyPackData& pack, std::function<void()> completion) {
  if (!wired_) {
    wired_ = true;
    // Closing credits the pack: once per showing.
    for (Button* b : {btnClose, btnOk, btnCollect})
      if (b) AddOnceListener(b, [this, b] { ButtonTapAction(b); });
  }
  // Kept by value because the pack is needed again at close, long after the caller's reference may
  // have gone.
  _packData = pack;
  if (goBuySuccessful) goBuySuccessful->SetActive(true);
  if (txtTitle) txtTitle->SetText(ShopSkin::PackTitle(pack));
  const bool single = ShopPacks::IsSinglePack(pack);
  // Tested after the single check, so exactly one of three layouts is chosen: single, ad removal
  // or bundle.
  const bool removeAds = !single && ShopPacks::IsRemoveAdsPack(pack._id);
  goSingleReward->SetActive(single);
  goMultiReward->SetActive(!single);
  if (single) {
    // Clamped at 0 before the cast: a negative count such as -1 would turn into a huge unsigned
    // number.
    txtSingleReward->SetText(AppHelper::GetCurrencyFormatOfValue(static_cast<uint64_t>(std::max<int64_t>(0, pack.coins)), false));
    // The pile grows with the amount: 999 coins give picture 1, 1000 to 2999 give picture 2, and
    // 3000 or more give picture 3.
    const char* n = pack.coins < 1000 ? "1" : (pack.coins < 3000 ? "2" : "3");
    UiSkin::SetPicture(imgRewardSingle, std::string("Images/Popups/BuyResult/coin_pile_") + n);
  } else if (removeAds) {
    // Both this branch and the bundle branch set the same three objects, so neither depends on
    // what was active before.
    imgRemoveAd->gameObject()->SetActive(true);
    imgRewardMulti->gameObject()->SetActive(false);
    goMultiCounts->SetActive(false);
  } else {
    imgRemoveAd->gameObject()->SetActive(false);
    imgRewardMulti->gameObject()->SetActive(true);
    goMultiCounts->SetActive(true);
    txtMultiRewardCoins->SetText(AppHelper::GetCurrencyFormatOfValue(static_cast<uint64_t>(std::max<int64_t>(0, pack.coins)), false));
    txtMultiRewardUndo->SetText(std::to_string(pack.undo));
    txtMultiRewardHint->SetText(std::to_string(pack.hint));
    txtMultiRewardShuffle->SetText(std::to_string(pack.shuffle));
    const std::string name = ShopSkin::Lower(pack.name);
    // The first match wins, so a name holding both words gets the deluxe picture; a name with
    // neither falls back to premium. The words here must stay in lower case to match the lowered
    // name.
    const char* bg = name.find("deluxe") != std::string::npos   ? "deluxe"
                     : name.find("growth") != std::string::npos ? "growth"
                                                                : "premium";
    UiSkin::SetPicture(imgRewardMulti, std::string("Images/Popups/BuyResult/bg_bundle_") + bg);
  }
  // Collect for what is credited; OK for the ad removal, which gives nothing to collect.
  btnCollect->gameObject()->SetActive(!removeAds);
  btnOk->gameObject()->SetActive(removeAds);
  GameHelper::PlaySound("popup_appear");
  // The callback may run after the popup is gone, so it holds a weak reference and checks it; the
  // caller's completion runs either way.
  WeakRef<BuyResultPopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    if (BuyResultPopup* p = self.get()) p->RecordShowing();
    if (completion) completion();
  });
}

// The close button takes the same path as Collect and OK, differing only in its sound, so
// dismissing the popup also credits the pack.
void BuyResultPopup::ButtonTapAction(Button* btn) {
  log::Infof("BuyResultPopup:ButtonTapAction => {}", btn ? btn->gameObject()->name() : "");
  GameHelper::PlaySound(btn == btnClose ? "btn_tap_close" : "btn_tap");
  ClosePopup(nullptr);
}

// The popup's own close work runs before the completion, so by then OnResultClose has already been
// called.
void BuyResultPopup::ClosePopup(std::function<void()> completion) {
  WeakRef<BuyResultPopup> self(this);
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    if (BuyResultPopup* p = self.get()) p->OnPopupClose();
    if (completion) completion();
  });
}

// Everything needed later is moved or copied into locals first, since the members must not be read
// once the object is destroyed. Exchanging the callbacks with null also means that neither can run
// twice. The general close action goes first and the credit last.
void BuyResultPopup::OnPopupClose() {
  ForgetShowing();
  std::function<void()> action = std::exchange(OnCloseAction, nullptr);
  std::function<void(const AppDefault::BuyPackData&)> credit = std::exchange(OnResultClose, nullptr);
  const AppDefault::BuyPackData pack = _packData;
  GameObject::Destroy(gameObject());
  if (action) action();
  if (credit) credit(pack);
}

}  // namespace qv
