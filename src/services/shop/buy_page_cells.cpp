/*
 * Makes the two kinds of shop row and fills them from a catalogue pack. Create builds the widgets
 * once with blank texts and a tap listener; PopulateData then stores the pack and decides which
 * picture, amounts and button the row shows, from the pack's name, prices and amounts. Taps are
 * not handled here but passed with a tag to OnButtonTapAction, which the owning page sets. The
 * small cell also runs the free-coins countdown, where RefreshFreeCoins sets the button and timer
 * and Update checks them against the wall clock.
 */
#include <algorithm>

#include "board/board_popup_skin.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/timer_text_view.h"
#include "frame/widgets/ui_skin.h"
#include "platform/core/game_object.h"
#include "platform/l10n/localization.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "services/ads/ad_button.h"
#include "services/ads/ad_manager.h"
#include "services/shop/buy_page_popup.h"
#include "services/shop/shop_packs.h"
#include "services/shop/shop_skin.h"
#include "state/app_const.h"
#include "state/game_helper.h"

namespace qv {

namespace {

constexpr float kCellW = 920;
// The page stacks rows by the height each one was created with, so a change here moves the rows
// below without further edits.
constexpr float kBigH = 360, kSmallH = 170;
constexpr int64_t kFreeCoinsSeconds = 3600 * 6;  // FreeCoinsHourIntervel

// Makes a button with an empty caption and hands that caption back through label, which must not
// be null, so that PopulateData can write the price later.
Button* PriceButton(const std::string& name, GameObject* parent, const char* picture, Vec2 pos, Vec2 size,
                    Label** label, float font = 52) {
  Button* b = BoardPopupSkin::KeyButton(name, parent, picture, pos, size, "", font);
  *label = b->gameObject()->FindDeep("txtCaption")->GetComponent<Label>();
  return b;
}

}  // namespace

// ---- Big cell ----------------------------------------------------------------------------------------

BuyPageBigCell* BuyPageBigCell::Create(GameObject* parent) {
  // The position is only a placeholder: the page's LayoutList places the row.
  Image* bg = UiSkin::Picture("BuyPageBigCell", parent, "Images/UI/shop_cell_big", {0, 0}, {kCellW, kBigH});
  GameObject* go = bg->gameObject();
  auto* c = go->AddComponent<BuyPageBigCell>();
  c->imgBigIcon = UiSkin::Picture("imgBigIcon", go, "Images/Popups/Shop/pack_premium", {-300, -10}, {270, 270});
  c->imgBigIcon->preserveAspect = true;
  c->txtTitle = UiSkin::Text("txtTitle", go, "", {120, 120}, {600, 80}, 54, UiSkin::kTextDark, TextAnchor::MiddleLeft);
  c->goRewards = UiSkin::Rect("goRewards", go, {120, 10}, {600, 150})->gameObject();
  auto count = [c](const char* name, const char* icon, Vec2 pos) {
    Label* l = ShopSkin::IconCount(name, c->goRewards, icon, pos, 64, 44);
    return l;
  };
  c->txtRewardCoins = count("goCoins", "Images/Common/coin", {-160, 38});
  c->txtRewardUndo = count("goUndo", "Images/Common/icon_undo", {60, 38});
  c->txtRewardHint = count("goHint", "Images/Common/icon_hint", {-160, -38});
  c->txtRewardShuffle = count("goShuffle", "Images/Common/icon_shuffle", {60, -38});
  // The no-ads note takes the same rectangle as the rewards, so PopulateData must show one and
  // hide the other.
  c->goRemoveAdd = UiSkin::Rect("goRemoveAdd", go, {120, 10}, {600, 150})->gameObject();
  Label* note = BoardPopupSkin::KeyText("txtNoAds", c->goRemoveAdd, "popup_shop_no_ads", {0, 0}, {580, 140}, 44);
  note->SetWrap(true);
  c->goRemoveAdd->SetActive(false);
  c->btnBuy = PriceButton("btnBuy", go, "Images/UI/btn_primary", {250, -115}, {330, 120}, &c->txtBuyPrice);
  // The raw cell pointer is held by a button that is a child of the cell. The action is tested on
  // each tap because the owner sets it after Create returns.
  c->btnBuy->AddListener([c] {
    if (c->OnButtonTapAction) c->OnButtonTapAction(c, kTagChoose);
  });
  Image* tag = UiSkin::Picture("goTag", go, "Images/UI/badge_tag", {-330, 130}, {230, 100});
  c->goTag = tag->gameObject();
  c->txtTag = UiSkin::Text("txtTag", c->goTag, "", {0, 2}, {200, 86}, 34, UiSkin::kTextLight);
  c->txtTag->SetWrap(true);
  return c;
}

bool BuyPageBigCell::PopulateData(const AppDefault::BuyPackData& pack) {
  _packdata = pack;
  txtTitle->SetText(ShopSkin::PackTitle(pack));
  txtBuyPrice->SetText(ShopSkin::PriceText(pack.price));
  // A tag that is empty or made only of spaces and tabs hides the badge.
  goTag->SetActive(pack.tag.find_first_not_of(" \t") != std::string::npos);
  // The comparison is exact and case-sensitive: "POPULAR" gets the popular text, any other tag the
  // best-price one.
  LocalizedText::Bind(*txtTag->gameObject(), pack.tag == "POPULAR" ? "popup_shop_tag_popular" : "popup_shop_tag_best_price");
  const std::string name = ShopSkin::Lower(pack.name);
  const char* icon = "pack_premium";
  bool visible = true;
  // Both panels are reset first, so a cell filled a second time does not keep the no-ads state of
  // its previous pack.
  goRewards->SetActive(true);
  goRemoveAdd->SetActive(false);
  // The lower-cased name picks the picture and the first match wins, so "Deluxe Growth" gets the
  // deluxe one. A name that matches nothing keeps the premium picture.
  if (name.find("deluxe") != std::string::npos) {
    icon = "pack_deluxe";
  } else if (name.find("growth") != std::string::npos) {
    icon = "pack_growth";
  } else if (name.find("remove") != std::string::npos) {
    icon = "pack_remove_ads";
    // Once ad removal is owned the row has nothing left to offer, so it is hidden and the false
    // result says so; the page leaves inactive rows out of its layout.
    if (GameHelper::IsRemoveAdsPurchased()) {
      visible = false;
    } else {
      goRewards->SetActive(false);
      goRemoveAdd->SetActive(true);
    }
  }
  UiSkin::SetPicture(imgBigIcon, std::string("Images/Popups/Shop/") + icon);
  const std::pair<Label*, int64_t> rows[] = {
      {txtRewardCoins, pack.coins}, {txtRewardUndo, pack.undo}, {txtRewardHint, pack.hint}, {txtRewardShuffle, pack.shuffle}};
  for (const auto& [label, value] : rows) {
    label->SetText("x" + std::to_string(value));
    // The label's parent is switched rather than the label, so a reward of 0 takes its whole entry
    // away instead of showing "x0".
    label->gameObject()->parent()->SetActive(value > 0);
  }
  gameObject()->SetActive(visible);
  return visible;
}

// ---- Small cell --------------------------------------------------------------------------------------

BuyPageSmallCell* BuyPageSmallCell::Create(GameObject* parent) {
  Image* bg = UiSkin::Picture("BuyPageSmallCell", parent, "Images/UI/shop_cell_small", {0, 0}, {kCellW, kSmallH});
  GameObject* go = bg->gameObject();
  auto* c = go->AddComponent<BuyPageSmallCell>();
  c->imgRewardCoins = UiSkin::Picture("imgRewardCoins", go, "Images/Common/icon_coins_pile_1", {-360, 0}, {140, 140});
  c->imgRewardCoins->preserveAspect = true;
  c->imgRewardNotCoins = UiSkin::Picture("imgRewardNotCoins", go, "Images/Common/icon_undo", {-360, 0}, {120, 120});
  c->imgRewardNotCoins->preserveAspect = true;
  c->txtRewardValue = UiSkin::Text("txtRewardValue", go, "", {-130, 0}, {300, 100}, 60, UiSkin::kTextDark,
                                   TextAnchor::MiddleLeft);
  // The four buttons share one place and size; PopulateData hides them all and then shows a single
  // one.
  const Vec2 at{250, 0}, size{330, 120};
  c->btnBuy = PriceButton("btnBuy", go, "Images/UI/btn_primary", at, size, &c->txtBuyPrice);
  c->btnAdVideo = BoardPopupSkin::KeyButton("btnAdVideo", go, "Images/UI/btn_video", at, size, "generic_btn_free", 50);
  BoardPopupSkin::PlaceVideoCaption(c->btnAdVideo, 6, size.y - 50);  // clear of the button's video icon
  c->adVideo = c->btnAdVideo->gameObject()->AddComponent<AdButton>();
  c->adVideo->btnAd = c->btnAdVideo;
  c->adVideo->imgAdIcon = c->btnAdVideo->gameObject()->GetComponent<Image>();
  c->btnFreeCoins = PriceButton("btnFreeCoins", go, "Images/UI/btn_orange", at, size, &c->txtFreeCoinsButton, 46);
  c->_freeCoinsTimerTV = c->txtFreeCoinsButton->gameObject()->AddComponent<TimerTextView>();
  c->_freeCoinsTimerTV->textPro = c->txtFreeCoinsButton;
  c->btnBuyWithCoins = PriceButton("btnBuyWithCoins", go, "Images/UI/btn_coin_price", at, size, &c->txtCoinPrice);
  c->txtCoinPrice->gameObject()->GetComponent<RectTransform>()->SetAnchoredPosition({30, 6});
  Image* coin = UiSkin::Picture("imgCoin", c->btnBuyWithCoins->gameObject(), "Images/Common/coin", {-95, 6}, {64, 64});
  coin->preserveAspect = true;
  // This order must match the tags array below, because the loop pairs the two by index. A button
  // added to one list alone would report the wrong tag.
  c->AllBtns = {c->btnAdVideo, c->btnFreeCoins, c->btnBuyWithCoins, c->btnBuy};
  const int tags[] = {kTagVideo, kTagFreeCoins, kTagBuyWithCoins, kTagChoose};
  for (int i = 0; i < 4; ++i) {
    const int tag = tags[i];
    c->AllBtns[i]->AddListener([c, tag] {
      if (c->OnButtonTapAction) c->OnButtonTapAction(c, tag);
    });
  }
  return c;
}

// Picks one kind of offer for the row in a fixed order: video, free coins, real money, then a help
// paid with coins. Returns false and hides the row when none applies.
bool BuyPageSmallCell::PopulateData(const AppDefault::BuyPackData& pack) {
  _packdata = pack;
  imgRewardCoins->gameObject()->SetActive(false);
  imgRewardNotCoins->gameObject()->SetActive(false);
  for (Button* b : AllBtns) b->gameObject()->SetActive(false);
  txtRewardValue->SetText("x" + std::to_string(pack.coins));
  const std::string name = ShopSkin::Lower(pack.name);
  Button* shown = nullptr;
  std::string icon;
  freeCoins_ = false;
  // Tested before "free", so a pack named "Free Video Ads" becomes a video row and not a six-hour
  // free one.
  if (name.find("video ads") != std::string::npos) {
    shown = btnAdVideo;
    icon = "coins_pile_2";
    adVideo->ToggleUserInteraction(AdManager::Instance().IsRewardVideoAdLoaded);
  } else if (name.find("free") != std::string::npos) {
    shown = btnFreeCoins;
    icon = "coins_pile_1";
    freeCoins_ = true;
  } else if (pack.gold_price <= 0 && pack._id.find_first_not_of(" \t") != std::string::npos) {
    // A pack the store cannot sell leaves shown null, which makes the row unusable further down.
    if (!ShopPacks::WhyNotSellable(pack)) {
      shown = btnBuy;
      // The pile grows with the amount: 150 coins give pile 3, 200 to 299 give pile 4, and 300 or
      // more give pile 5.
      icon = std::string("coins_pile_") + (pack.coins < 200 ? "3" : (pack.coins < 300 ? "4" : "5"));
      txtBuyPrice->SetText(ShopSkin::PriceText(pack.price));
    }
  } else if (pack.gold_price > 0) {
    // The first positive amount decides the row. With undo 0, hint 3 and shuffle 2 it shows the
    // hint picture and "x3".
    const std::pair<int32_t, const char*> helps[] = {{pack.undo, "undo"}, {pack.hint, "hint"}, {pack.shuffle, "shuffle"}};
    for (const auto& [value, help] : helps)
      if (value > 0) {
        shown = btnBuyWithCoins;
        icon = help;
        txtRewardValue->SetText("x" + std::to_string(value));
        txtCoinPrice->SetText(std::to_string(pack.gold_price));
        break;
      }
  }
  usable_ = shown != nullptr && pack.coins >= 0;
  if (!usable_) {
    gameObject()->SetActive(false);
    return false;
  }
  // The coin piles contain "coin" in their names and go to the larger picture; "undo", "hint" and
  // "shuffle" go to the other one.
  Image* img = icon.find("coin") != std::string::npos ? imgRewardCoins : imgRewardNotCoins;
  UiSkin::SetPicture(img, "Images/Common/icon_" + icon);
  img->gameObject()->SetActive(true);
  shown->gameObject()->SetActive(true);
  if (freeCoins_) RefreshFreeCoins();
  return true;
}

// Despite its name, the stored value is used as the time of the last collection. Collected at
// 10000 and read at 20000, it gives 10000 - 20000 + 21600 = 11600 seconds left; zero or less means
// ready.
int64_t BuyPageSmallCell::freeCoinsSecondsLeft() const {
  return GameHelper::SecondsSinceFreeCoinsByAdCollected() - GameHelper::TimeStamp() + kFreeCoinsSeconds;
}

void BuyPageSmallCell::RefreshFreeCoins() {
  if (!freeCoins_) return;
  const int64_t left = freeCoinsSecondsLeft();
  // Remembers which state the button now shows, so that Update can notice when the clock says
  // otherwise.
  readyShown_ = left <= 0;
  btnFreeCoins->SetInteractable(left <= 0);
  if (left <= 0) {
    _freeCoinsTimerTV->StopTimer();
    txtFreeCoinsButton->SetText(Localization::Get().GetText("generic_btn_free"));
    return;
  }
  WeakRef<BuyPageSmallCell> self(this);
  // At the end of the countdown the time left is worked out afresh, so the button opens by the
  // clock and not merely because the timer ran out. The weak reference covers a cell destroyed
  // while the timer runs.
  _freeCoinsTimerTV->StartTimer(left, 0, [self](int) {
    if (BuyPageSmallCell* c = self.get()) c->RefreshFreeCoins();
  }, false, "");
}

void BuyPageSmallCell::Update(float dt) {
  // The wall clock can jump (back from the background, a changed device clock): follow it.
  poll_ += dt;
  // The check runs about once a second, and only for a free-coins row.
  if (!freeCoins_ || poll_ < 1) return;
  poll_ = 0;
  const bool ready = freeCoinsSecondsLeft() <= 0;
  // A gap of up to 2 seconds between clock and timer is tolerated, so ordinary rounding does not
  // restart the countdown. If the clock jumps an hour ahead, the two differ by about 3600 and the
  // timer is set again.
  if (ready != readyShown_ || (!ready && std::llabs(freeCoinsSecondsLeft() - _freeCoinsTimerTV->secondsLeft()) > 2))
    RefreshFreeCoins();
}

}  // namespace qv
