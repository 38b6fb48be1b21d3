/*
 * Runs the shop page: a scrolling list of packs, the coin total and the "More offers" footer. Each
 * showing rebuilds the cells from the current catalogue, with the small ones hidden until the
 * footer button reveals them. Cell taps come back to OnCellButtonTap, which sends the pack to the
 * store, shows a reward video, credits the free coins or trades coins for a help. Closing destroys
 * the cells but only deactivates the page, so listeners are wired once while the per-opening flags
 * are reset each time. Those flags decide whether an interstitial may follow and whether another
 * help can be bought.
 */
#include "services/shop/buy_page_popup.h"

#include "board/board_popup_skin.h"
#include "board/board_services.h"
#include "board/reward_popup.h"
#include "frame/app_events_listener.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/ui_skin.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "services/ads/ad_button.h"
#include "services/ads/ad_manager.h"
#include "services/shop/buy_deal_popup.h"
#include "services/shop/shop_packs.h"
#include "services/shop/shop_skin.h"
#include "state/game_helper.h"

namespace qv {

namespace {

constexpr float kW = 1000, kH = 1720;
constexpr float kListW = 940, kListH = 1330, kSpacing = 18;
// Weak, so that Existing does not hold on to a page that has been destroyed.
WeakRef<BuyPagePopup> g_existing;

GameObject* BuildPage(GameObject* parent) {
  GameObject* root = UiSkin::Stretched(BuyPagePopup::kTemplateName, parent)->gameObject();
  auto* p = root->AddComponent<BuyPagePopup>();
  GameObject* view = BoardPopupSkin::Panel(*p, root, {kW, kH});
  BoardPopupSkin::Ribbon(view, "Images/UI/ribbon_blue", kH, "generic_shop");
  p->btnClose = BoardPopupSkin::IconButton("btnClose", view, "Images/UI/btn_close", {kW / 2 - 40, kH / 2 - 40}, 110);

  Image* bar = UiSkin::Picture("goTotalCoins", view, "Images/Common/coin_bar", {0, kH / 2 - 175}, {380, 90});
  p->goTotalCoins = bar->gameObject();
  Image* coin = UiSkin::Picture("imgCoin", p->goTotalCoins, "Images/Common/coin", {-150, 0}, {80, 80});
  coin->preserveAspect = true;
  p->txtTotalCoins = UiSkin::Text("txtTotalCoins", p->goTotalCoins, "0", {30, 0}, {260, 70}, 50, UiSkin::kTextLight);

  RectTransform* list = UiSkin::Rect("tblViewHolder", view, {0, -90}, {kListW, kListH});
  p->tblView = ScrollRect::Create("tblView", list->gameObject());
  p->tblView->gameObject()->GetComponent<RectTransform>()->Stretch();

  // The footer with the show-more button, moved to the end of the list when the cells are built.
  p->goFooterView = UiSkin::Rect("goFooterView", p->tblView->content()->gameObject(), {0, 0}, {kListW, 170})->gameObject();
  p->btnShowMore = BoardPopupSkin::KeyButton("btnShowMore", p->goFooterView, "Images/UI/btn_secondary", {0, 0},
                                             {560, 140}, "popup_shop_more_offers", 52);
  return root;
}

}  // namespace

void BuyPagePopup::RegisterTemplate() { Templates::Register(std::string("Popups/") + kTemplateName, BuildPage); }

BuyPagePopup* BuyPagePopup::Get() {
  BuyPagePopup* p = AppPopupsManager::Ensure().GetPopup<BuyPagePopup>(kTemplateName);
  g_existing = p;
  return p;
}

BuyPagePopup* BuyPagePopup::Existing() { return g_existing.get(); }

int BuyPagePopup::popupId() const { return AppPopupsManager::PopupIdBuyPage; }

void BuyPagePopup::ShowPopup(std::function<void()> completion) {
  // The content is prepared before the base class shows the popup, so the page does not appear
  // with the cells of an earlier opening.
  DataInitialization();
  GameHelper::PlaySound("popup_appear");
  WeakRef<BuyPagePopup> self(this);
  AppPopup::ShowPopup([self, completion = std::move(completion)] {
    if (BuyPagePopup* p = self.get()) p->OnPopupShow();
    if (completion) completion();
  });
}

void BuyPagePopup::DataInitialization() {
  // The page object outlives its closing, so adding these listeners on each opening would make one
  // tap or coin change act several times.
  if (!wired_) {
    wired_ = true;
    AppEventsListener::eventTotalCoinsUpdated.AddListener(this, &BuyPagePopup::OnTotalCoinsUpdated);
    btnClose->AddListener([this] { ButtonTapAction(btnClose); });
    btnShowMore->AddListener([this] { ButtonTapAction(btnShowMore); });
  }
  // The coin bar stays hidden until OnPopupShow turns it on.
  goTotalCoins->SetActive(false);
  // Holds until the first cell tap: a player who uses an offer is not given an interstitial on
  // closing.
  _canShowInterstitialAdOnClose = true;
  helpRewardPending_ = false;
  // The packs are copied, and a catalogue that is not there yet gives an empty list, so the page
  // opens with just the footer.
  _buyPagePacks = GameHelper::BuyPacks ? GameHelper::BuyPacks->buy_page_packs : std::vector<AppDefault::BuyPackData>{};
  if (_buyPagePacks.empty()) log::Warn("BuyPagePopup:DataInitialization => the catalogue has no shop page packs");
  BuildCells();
  UpdateTotalCoinsLable(txtTotalCoins, false);
  // Has to come before LayoutList, which drops the footer when this button is off, as ShowMore
  // leaves it after an earlier opening.
  btnShowMore->gameObject()->SetActive(true);
  LayoutList();
  // Each opening starts at the top of the list.
  tblView->StopMovement();
  tblView->SetScrollOffset({0, 0});
}

void BuyPagePopup::OnPopupShow() {
  RecordShowing();
  goTotalCoins->SetActive(true);
}

void BuyPagePopup::OnTotalCoinsUpdated(uint64_t, uint64_t) { UpdateTotalCoinsLable(txtTotalCoins, true); }

// Replaces all cells with new ones made from _buyPagePacks. Packs whose type contains "single"
// become small cells, the others big ones.
void BuyPagePopup::BuildCells() {
  GameObject* content = tblView->content()->gameObject();
  goFooterView->SetActive(false);
  for (BuyPageBigCell* c : _bigCells) GameObject::Destroy(c->gameObject());
  for (BuyPageSmallCell* c : _smallCells) GameObject::Destroy(c->gameObject());
  _bigCells.clear();
  _smallCells.clear();
  for (const auto& pack : _buyPagePacks) {
    const bool single = ShopSkin::Lower(pack.type).find("single") != std::string::npos;
    if (single) {
      BuyPageSmallCell* cell = BuyPageSmallCell::Create(content);
      cell->OnButtonTapAction = [this](BuyPageCell* c, int tag) { OnCellButtonTap(c, tag); };
      // No check comes first here: the small cell judges the pack itself, and one without a usable
      // button is kept in the list but not revealed by ShowMore.
      cell->PopulateData(pack);
      _smallCells.push_back(cell);
      continue;
    }
    // A big cell has its title and picture chosen by name, so a blank name gives no cell.
    if (pack.name.find_first_not_of(" \t\r\n") == std::string::npos) {
      log::Warnf("BuyPagePopup:BuildCells => pack '{}' has no name; no cell", pack._id);
      continue;
    }
    if (const auto why = ShopPacks::WhyNotSellable(pack)) {
      log::Warnf("BuyPagePopup:BuildCells => pack '{}' cannot be sold ({}); no cell", pack._id, *why);
      continue;
    }
    BuyPageBigCell* cell = BuyPageBigCell::Create(content);
    cell->OnButtonTapAction = [this](BuyPageCell* c, int tag) { OnCellButtonTap(c, tag); };
    // The result is not needed: a cell that hides itself, such as ad removal already bought, stays
    // in _bigCells and LayoutList passes over it.
    cell->PopulateData(pack);
    _bigCells.push_back(cell);
  }
  // The footer goes last; the small cells wait for "More offers".
  goFooterView->SetParent(content);
  goFooterView->SetActive(true);
  // This also hides the usable cells that PopulateData has just left on, so ShowMore asks
  // hasUsableButton and not the active state.
  for (BuyPageSmallCell* c : _smallCells) c->gameObject()->SetActive(false);
}

void BuyPagePopup::LayoutList() {
  // Big cells first, then the small ones (in catalogue order within each), then the footer.
  std::vector<GameObject*> rows;
  for (BuyPageBigCell* c : _bigCells)
    if (c->gameObject()->activeSelf()) rows.push_back(c->gameObject());
  for (BuyPageSmallCell* c : _smallCells)
    if (c->gameObject()->activeSelf()) rows.push_back(c->gameObject());
  if (goFooterView->activeSelf() && btnShowMore->gameObject()->activeSelf()) rows.push_back(goFooterView);
  // One gap above the first row and one below each row. A big cell of 360 and the footer of 170
  // give 18 + 378 + 188 = 584.
  float total = kSpacing;
  for (GameObject* g : rows) total += g->GetComponent<RectTransform>()->sizeDelta().y + kSpacing;
  RectTransform* content = tblView->content();
  content->SetSizeDelta({0, total});
  // Rows hang from the top edge, so y runs downwards from -18. In the same example the big cell is
  // centred at -18 - 180 = -198, y moves to -396, and the footer is centred at -481.
  float y = -kSpacing;
  for (GameObject* g : rows) {
    RectTransform* rt = g->GetComponent<RectTransform>();
    const float h = rt->sizeDelta().y;
    // Anchoring to the top centre keeps a row's offset independent of the content height set
    // above.
    rt->SetAnchors({0.5f, 1}, {0.5f, 1});
    rt->SetAnchoredPosition({0, y - h / 2});
    y -= h + kSpacing;
  }
  // Once the button is gone the footer is switched off too; BuildCells turns it on again at the
  // next opening.
  if (!goFooterView->activeSelf() || !btnShowMore->gameObject()->activeSelf()) goFooterView->SetActive(false);
}

void BuyPagePopup::ShowMore() {
  // Hidden first, so that LayoutList leaves the footer out and the small cells take its place.
  btnShowMore->gameObject()->SetActive(false);
  for (BuyPageSmallCell* c : _smallCells) {
    if (!c->hasUsableButton()) continue;
    c->gameObject()->SetActive(true);
    // Time has passed since the cell was filled, so the countdown is worked out again as the row
    // appears.
    if (c->isFreeCoins()) c->RefreshFreeCoins();
  }
  LayoutList();
}

void BuyPagePopup::ButtonTapAction(Button* btn) {
  if (btn == btnShowMore) {
    GameHelper::PlaySound("btn_tap");
    ShowMore();
    return;
  }
  if (btn == btnClose) {
    GameHelper::PlaySound("btn_tap_close");
    ClosePopup(nullptr);
  }
}

void BuyPagePopup::OnCellButtonTap(BuyPageCell* cell, int tag) {
  // Taps that arrive during the closing are dropped, so no purchase or credit starts from a page
  // on its way out.
  if (!cell || isClosing()) return;
  _canShowInterstitialAdOnClose = false;
  GameHelper::PlaySound("btn_tap");
  // A copy, because closing the page destroys the cell while the pack may still be in use.
  const AppDefault::BuyPackData pack = cell->PackData();
  // A big cell goes to the store whatever its tag, which also makes the cast below valid: only
  // small cells get past this test.
  if (!cell->isSmall() || tag == BuyPageCell::kTagChoose) {
    ShopPacks::ChoosePack(pack._id);
    return;
  }
  auto* small = static_cast<BuyPageSmallCell*>(cell);
  switch (tag) {
    case BuyPageCell::kTagVideo: {
      const int64_t coins = pack.coins;
      // The button is blocked while the video is up, and the callback then sets it by whether
      // another video is loaded.
      if (small->adVideo) small->adVideo->ToggleUserInteraction(false);
      WeakRef<BuyPageSmallCell> weak(small);
      // The callback keeps the amount by value and does not touch the page, so an earned reward is
      // still given when the page or cell is gone by then.
      BoardServices::ShowRewardVideo([coins, weak](bool earned) {
        if (earned) {
          if (RewardPopup* r = RewardPopup::Get()) r->ShowPopup(HelpType::Coin, coins, nullptr);
          else GameHelper::UpdateTotalCoinsBy(coins);
        }
        if (BuyPageSmallCell* c = weak.get(); c && c->adVideo)
          c->adVideo->ToggleUserInteraction(AdManager::Instance().IsRewardVideoAdLoaded);
      });
      return;
    }
    case BuyPageCell::kTagFreeCoins:
      // Credits once: the button waits six hours from now.
      if (small->freeCoinsSecondsLeft() > 0) return;
      GameHelper::UpdateTotalCoinsBy(pack.coins);
      // Storing the time comes before the refresh, which reads it to start the new countdown.
      GameHelper::SetSecondsSinceFreeCoinsByAdCollected(GameHelper::TimeStamp());
      small->RefreshFreeCoins();
      return;
    case BuyPageCell::kTagBuyWithCoins:
      BuyHelpWithCoins(pack);
      return;
    default:
      return;
  }
}

// Trades the player's coins for the first positive amount in the pack, shown through the reward
// popup.
void BuyPagePopup::BuyHelpWithCoins(const AppDefault::BuyPackData& pack) {
  if (helpRewardPending_) return;  // a reward of this page still waits to be collected
  if (pack.gold_price <= 0) return;
  // A balance equal to the price is enough. The cast to unsigned is sound because prices of 0 or
  // less have already returned; a negative one would turn into a huge number.
  if (GameHelper::TotalCoins() < static_cast<uint64_t>(pack.gold_price)) {
    // Cleared so that the page's own close action does not run when the page gives way to the deal
    // popup.
    OnCloseAction = nullptr;
    ClosePopup([] {
      if (BuyDealPopup* deal = BuyDealPopup::Get()) deal->ShowDealPopup(nullptr);
    });
    return;
  }
  HelpType type = HelpType::None;
  int64_t value = 0;
  const std::pair<HelpType, int64_t> order[] = {
      {HelpType::Coin, pack.coins}, {HelpType::Undo, pack.undo}, {HelpType::Hint, pack.hint}, {HelpType::Shuffle, pack.shuffle}};
  // With coins 0, undo 0, hint 3 and shuffle 1, the result is Hint with 3.
  for (const auto& [t, v] : order)
    if (v > 0) {
      type = t;
      value = v;
      break;
    }
  // Checked before the price is taken, so a pack that gives nothing costs nothing.
  if (type == HelpType::None) return;
  GameHelper::UpdateTotalCoinsBy(-static_cast<int64_t>(pack.gold_price));
  RewardPopup* reward = RewardPopup::Get();
  if (!reward) {
    log::Warn("BuyPagePopup:BuyHelpWithCoins => no reward popup; the help is credited at once");
    // The price is already paid at this point, so without a popup the reward has to be credited
    // directly.
    if (type == HelpType::Coin) GameHelper::UpdateTotalCoinsBy(value);
    else GameHelper::UpdateHelpCountBy(type, static_cast<int32_t>(value));
    return;
  }
  // Blocks a second purchase until the reward popup closes. It is set before the popup is shown,
  // so the close action cannot run ahead of it and leave the flag stuck.
  helpRewardPending_ = true;
  WeakRef<BuyPagePopup> self(this);
  reward->OnCloseAction = [self] {
    if (BuyPagePopup* p = self.get()) p->helpRewardPending_ = false;
  };
  reward->ShowPopup(type, value, nullptr);
}

void BuyPagePopup::ClosePopup(std::function<void()> completion) {
  WeakRef<BuyPagePopup> self(this);
  AppPopup::ClosePopup([self, completion = std::move(completion)] {
    BuyPagePopup* p = self.get();
    // Read before the close action and the completion run, as either may change the page. A page
    // that no longer exists gives no interstitial.
    const bool interstitial = p && p->_canShowInterstitialAdOnClose;
    if (p) p->OnPopupClose();
    if (completion) completion();
    // Without an ads configuration the interstitial counts as allowed; it comes last, after the
    // completion.
    const bool allowed = GameHelper::AdsConfigData ? GameHelper::AdsConfigData->interstitial.allow_ads_store : true;
    if (interstitial && allowed) AdManager::Instance().ShowInterstitialAds(nullptr);
  });
}

void BuyPagePopup::OnPopupClose() {
  for (BuyPageBigCell* c : _bigCells) GameObject::Destroy(c->gameObject());
  for (BuyPageSmallCell* c : _smallCells) GameObject::Destroy(c->gameObject());
  // The lists must be emptied along with the cells, or the next BuildCells would destroy the same
  // objects again.
  _bigCells.clear();
  _smallCells.clear();
  ForgetShowing();
  // The action is taken out of the member before it is called, so it runs at most once and may set
  // a new one.
  std::function<void()> action = std::exchange(OnCloseAction, nullptr);
  if (action) action();
  gameObject()->SetActive(false);
}

// Lists big cells, then small ones, hidden ones included with "visible" false; after a close the
// array is empty.
nlohmann::ordered_json BuyPagePopup::DumpCells() const {
  nlohmann::ordered_json cells = nlohmann::ordered_json::array();
  auto add = [&cells](const BuyPageCell* c, const char* size) {
    nlohmann::ordered_json j;
    j["cell"] = size;
    j["id"] = c->PackData()._id;
    j["title"] = ShopSkin::PackTitle(c->PackData());
    j["visible"] = c->gameObject()->activeSelf();
    cells.push_back(std::move(j));
  };
  for (const BuyPageBigCell* c : _bigCells) add(c, "big");
  for (const BuyPageSmallCell* c : _smallCells) add(c, "small");
  return cells;
}

}  // namespace qv
