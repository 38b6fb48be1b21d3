/*
 * Carries a purchase from the tap to the credited goods. ChoosePack vets the pack and marks it as
 * in flight, the store answers through OnPurchaseAnswer, and a paid answer is stored as a pending
 * record before eventInAppSuccessful is raised. The flow that credits the goods then drops the
 * record with ForgetPending, while CreditPendingPurchases credits records left by an earlier run.
 * Memory-only lists tell the two apart: they start empty with the process, so a stored order
 * missing from the run list counts as an earlier run's.
 */
#include "services/shop/shop_packs.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "frame/app_events_listener.h"
#include "platform/core/log.h"
#include "platform/device/toast.h"
#include "platform/l10n/localization.h"
#include "platform/core/safe_json.h"
#include "platform/prefs/pref_store.h"
#include "services/ads/ad_manager.h"
#include "services/shop/store.h"
#include "state/game_helper.h"
#include "state/server_updates.h"

namespace qv {

namespace {

// Ties a kind to its product id and title key. An empty titleKey makes callers fall back to the
// pack's own name.
struct KindRow {
  PackKind kind;
  const char* id;
  const char* titleKey;
};
// Lookups scan from the top and stop at the first match, so ids and kinds must stay unique. Title
// keys need not be: the three coin packs share one.
constexpr KindRow kKinds[] = {
    {PackKind::PremiumBundle, "com.quorvel.app.product_premium_bundle", "generic_product_name_premium"},
    {PackKind::DeluxeBundle, "com.quorvel.app.product_deluxe_bundle", "generic_product_name_deluxe"},
    {PackKind::GrowthBundle, "com.quorvel.app.product_growth_bundle", "generic_product_name_growth"},
    {PackKind::Coins1, "com.quorvel.app.product_coin_1", "generic_product_name_coins"},
    {PackKind::Coins2, "com.quorvel.app.product_coin_2", "generic_product_name_coins"},
    {PackKind::Coins3, "com.quorvel.app.product_coin_3", "generic_product_name_coins"},
    {PackKind::PiggyBank, "com.quorvel.app.product_piggy_bank", ""},
    {PackKind::RemoveAds, "com.quorvel.app.product_remove_ads", "generic_product_name_removeads"},
    {PackKind::BuyDeal1, "com.quorvel.app.product_deal_1", "generic_product_name_deal1"},
    {PackKind::BuyDeal2, "com.quorvel.app.product_deal_2", "generic_product_name_deal2"},
    {PackKind::BuyDeal3, "com.quorvel.app.product_deal_3", "generic_product_name_deal3"},
};

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 0x7F have where char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// This run's purchase waiting for the store's answer.
struct InFlight {
  bool active = false;
  // Compared with the product id of the answer; it means something only while active is true.
  std::string product;
};
InFlight& Flight() {
  static InFlight f;
  return f;
}

// Orders paid in this run whose flow will credit them (the start-up credit leaves them alone).
std::vector<std::string>& RunOrders() {
  static std::vector<std::string> orders;
  return orders;
}
// Orders already answered in this run (a second answer for one is ignored).
std::vector<std::string>& AnsweredOrders() {
  // Only paid answers with an order id are added, so a cancel or a failure leaves no trace here.
  static std::vector<std::string> orders;
  return orders;
}

// Replaces the whole stored list, so callers pass every record they want to keep. An empty list
// removes the key, which PendingPurchases reads as no records.
void Save(const std::vector<PendingPurchase>& list) {
  nlohmann::json arr = nlohmann::json::array();
  for (const auto& p : list) arr.push_back(p.ToJson());
  PrefStore& prefs = GameHelper::Prefs();
  if (list.empty()) prefs.DeleteKey(ShopPacks::KeyPendingPurchases);
  else prefs.SetString(ShopPacks::KeyPendingPurchases, SafeJson::Dump(arr));
  prefs.Flush();
  if (const std::string err = prefs.writeError(); !err.empty()) {
    log::Errorf("ShopPacks:SavePending => the pending purchases could not be stored: {}", err);
    // Cleared once logged, so the next save does not report this error again.
    prefs.ClearWriteError();
  }
}

// Adds the goods straight to the player's totals, without a popup. Nothing here marks the record
// as credited: the caller must drop it from the stored list, or the next start adds the goods
// again.
void Credit(const PendingPurchase& p) {
  int64_t coins = p.coins;
  // With 0 coins in the record and 500 in the bank, 500 are credited and the bank is set to 0. A
  // record that already says 500 skips this, so coins saved up since then stay in the bank.
  if (p.piggyBank && coins <= 0) {
    // Paid, but the bank was not emptied before the game stopped: empty it now.
    coins = static_cast<int64_t>(GameHelper::PiggyBankCoins());
    GameHelper::SetPiggyBankCoins(0);
    ServerUpdates::Send("piggy_coins", "0");
  }
  if (coins > 0) GameHelper::UpdateTotalCoinsBy(coins);
  if (p.undo > 0) GameHelper::UpdateHelpCountBy(HelpType::Undo, p.undo);
  if (p.hint > 0) GameHelper::UpdateHelpCountBy(HelpType::Hint, p.hint);
  if (p.shuffle > 0) GameHelper::UpdateHelpCountBy(HelpType::Shuffle, p.shuffle);
  if (p.removeAds) {
    // OnPurchaseAnswer sets this flag as soon as the payment is known, so it may be set already;
    // the server is then not told twice. The event and the banner removal run in both cases.
    if (!GameHelper::IsRemoveAdsPurchased()) {
      GameHelper::SetIsRemoveAdsPurchased(true);
      ServerUpdates::Send("is_remove_ads_purchased", "1");
    }
    AppEventsListener::eventRemoveAdsPurchased.Raise();
    AdManager::Instance().DestroyBannerAd();
  }
}

}  // namespace

// ---- Pending records ------------------------------------------------------------------------------

nlohmann::json PendingPurchase::ToJson() const {
  // FromJson reads these same keys. Renaming one here would make it read records already on a
  // device as lacking that value.
  return {{"order", order}, {"product", product}, {"coins", coins}, {"undo", undo}, {"hint", hint},
          {"shuffle", shuffle}, {"remove_ads", removeAds}, {"piggy_bank", piggyBank}};
}

// A record without a text order and product is refused, since it could be neither matched nor
// credited. A missing or non-integer amount only reads as 0.
std::optional<PendingPurchase> PendingPurchase::FromJson(const nlohmann::json& j) {
  if (!j.is_object() || !j.contains("order") || !j["order"].is_string() || !j.contains("product") ||
      !j["product"].is_string())
    return std::nullopt;
  PendingPurchase p;
  p.order = j["order"].get<std::string>();
  p.product = j["product"].get<std::string>();
  auto num = [&j](const char* k) -> int64_t {
    if (!j.contains(k) || !j[k].is_number_integer()) return 0;
    // Stored amounts are forced into range: -5 becomes 0, and anything above 2^40 becomes 2^40.
    return std::clamp<int64_t>(j[k].get<int64_t>(), 0, int64_t{1} << 40);
  };
  p.coins = num("coins");
  // The lower cap of 1,048,576 keeps the value within int32_t before the cast; a stored 5,000,000
  // becomes 1,048,576.
  p.undo = static_cast<int32_t>(std::min<int64_t>(num("undo"), 1 << 20));
  p.hint = static_cast<int32_t>(std::min<int64_t>(num("hint"), 1 << 20));
  p.shuffle = static_cast<int32_t>(std::min<int64_t>(num("shuffle"), 1 << 20));
  p.removeAds = j.value("remove_ads", false);
  p.piggyBank = j.value("piggy_bank", false);
  return p;
}

// Reads the store afresh on each call and returns a copy, so a change to the list counts only
// after Save.
std::vector<PendingPurchase> ShopPacks::PendingPurchases() {
  std::vector<PendingPurchase> out;
  const std::string text = GameHelper::Prefs().GetString(KeyPendingPurchases, "");
  if (text.empty()) return out;
  // Parsed with the depth guard: a crafted, deeply nested value must not overflow the stack.
  const nlohmann::json j = SafeJson::Parse(text, KeyPendingPurchases);
  if (!j.is_array()) {
    log::Errorf("ShopPacks:PendingPurchases => {} is not a list; kept as it is", KeyPendingPurchases);
    return out;
  }
  for (const auto& e : j) {
    if (auto p = PendingPurchase::FromJson(e)) out.push_back(*p);
    else log::Errorf("ShopPacks:PendingPurchases => an unreadable record is skipped: {}", SafeJson::Dump(e));
  }
  return out;
}

// With orders A and B stored and B paid in this run, A is credited, B is saved back and 1 is
// returned. Credits and list must be stored together: credits alone would be given again at the
// next start, and the shortened list alone would lose them.
int ShopPacks::CreditPendingPurchases() {
  // Credits and the shortened list reach the disk in one commit.
  PrefStore::FlushHold hold(GameHelper::Prefs());
  std::vector<PendingPurchase> list = PendingPurchases();
  int credited = 0;
  std::vector<PendingPurchase> keep;
  for (const auto& p : list) {
    if (std::find(RunOrders().begin(), RunOrders().end(), p.order) != RunOrders().end()) {
      keep.push_back(p);  // this run's flow credits it
      continue;
    }
    log::Infof("ShopPacks:CreditPendingPurchases => order {} of {} paid earlier, credited now", p.order, p.product);
    Credit(p);
    ++credited;
  }
  if (credited > 0 || keep.size() != list.size()) Save(keep);
  return credited;
}

// Removes one record per call, the first of this product that belongs to this run. An earlier
// run's record for the same product stays, as its goods are still owed.
void ShopPacks::ForgetPending(const std::string& product) {
  std::vector<PendingPurchase> list = PendingPurchases();
  for (auto it = list.begin(); it != list.end(); ++it) {
    auto run = std::find(RunOrders().begin(), RunOrders().end(), it->order);
    if (it->product != product || run == RunOrders().end()) continue;
    // The run entry and the record go together. A record left without its run entry would look
    // like an earlier run's and be credited a second time.
    RunOrders().erase(run);
    list.erase(it);
    Save(list);
    return;
  }
}

// Once the amount is stored, Credit pays exactly that instead of emptying the bank again. A record
// that already has a positive amount is passed over, so a later call cannot overwrite it.
void ShopPacks::SetPendingPiggyCoins(int64_t coins) {
  std::vector<PendingPurchase> list = PendingPurchases();
  for (auto& p : list)
    if (p.piggyBank && p.coins <= 0 && std::find(RunOrders().begin(), RunOrders().end(), p.order) != RunOrders().end()) {
      p.coins = std::max<int64_t>(coins, 0);
      Save(list);
      return;
    }
}

// Stored records stay. They now look like an earlier run's, so calling CreditPendingPurchases next
// acts out a restart.
void ShopPacks::ResetRun() {
  Flight() = InFlight{};
  RunOrders().clear();
  AnsweredOrders().clear();
}

// ---- Packs ----------------------------------------------------------------------------------------

std::optional<AppDefault::BuyPackData> ShopPacks::FindPack(const std::string& id) {
  if (!GameHelper::BuyPacks) return std::nullopt;
  const AppDefault::InAppData& p = *GameHelper::BuyPacks;
  // The lists are searched in this order, and an id found in two of them gives the pack of the
  // earlier list.
  for (const auto* list : {&p.buy_page_packs, &p.deal_packs, &p.more_packs})
    for (const auto& pack : *list)
      if (pack._id == id) return pack;
  return std::nullopt;
}

// The match is exact, including case. None does not stop a sale: ChoosePack still sells a
// catalogue pack that has no row in the table.
PackKind ShopPacks::KindOfPack(const std::string& id) {
  for (const auto& row : kKinds)
    if (id == row.id) return row.kind;
  return PackKind::None;
}

const char* ShopPacks::IdOfKind(PackKind kind) {
  for (const auto& row : kKinds)
    if (row.kind == kind) return row.id;
  return "";
}

// Looser than KindOfPack: "x_Remove_Ads_2" counts as ad removal here although its kind is None.
// OnPurchaseAnswer uses this test to decide what the purchase credits.
bool ShopPacks::IsRemoveAdsPack(const std::string& id) {
  if (id.find_first_not_of(" \t\r\n") == std::string::npos) return false;
  return Lower(id).find("remove_ads") != std::string::npos;
}

std::string ShopPacks::PackTitleKey(const std::string& id) {
  for (const auto& row : kKinds)
    if (id == row.id) return row.titleKey;
  return {};
}

bool ShopPacks::IsSinglePack(const AppDefault::BuyPackData& pack) { return pack.type.find("single") != std::string::npos; }

std::optional<std::string> ShopPacks::WhyNotSellable(const AppDefault::BuyPackData& pack) {
  if (pack._id.find_first_not_of(" \t\r\n") == std::string::npos) return std::string("no id");
  // The finite check is needed for NaN, which would pass a plain "<= 0" test because every such
  // comparison with it is false.
  if (!std::isfinite(pack.price) || pack.price <= 0) return "price " + std::to_string(pack.price);
  if (pack.coins < 0 || pack.undo < 0 || pack.hint < 0 || pack.shuffle < 0) return std::string("a negative amount");
  return std::nullopt;
}

bool ShopPacks::purchaseInFlight() { return Flight().active; }

// All checks come before the purchase is marked as in flight, so a refused choice leaves no state
// behind.
void ShopPacks::ChoosePack(const std::string& id) {
  const std::optional<AppDefault::BuyPackData> pack = FindPack(id);
  if (!pack) {
    log::Warnf("ShopPacks:ChoosePack => no pack '{}'", id);
    return;
  }
  const PackKind kind = KindOfPack(id);
  if (kind == PackKind::RemoveAds && GameHelper::IsRemoveAdsPurchased()) {
    log::Info("ShopPacks:ChoosePack => ads are already removed");
    return;
  }
  if (const auto why = WhyNotSellable(*pack)) {
    log::Warnf("ShopPacks:ChoosePack => '{}' cannot be sold: {}", id, *why);
    return;
  }
  if (Flight().active) {
    log::Infof("ShopPacks:ChoosePack => a purchase of '{}' is still waiting for the store; '{}' ignored",
               Flight().product, id);
    return;
  }
  // Set before the store is called, because OnPurchaseAnswer ignores an answer when nothing is in
  // flight.
  Flight() = InFlight{true, id};
  Store::Current().Purchase(*pack, [](const PurchaseAnswer& a) { OnPurchaseAnswer(a); });
}

void ShopPacks::OnPurchaseAnswer(const PurchaseAnswer& a) {
  // Tested first so that a repeated answer for an old order cannot end a newer purchase of the
  // same product that is still waiting.
  if (!a.orderId.empty() && std::find(AnsweredOrders().begin(), AnsweredOrders().end(), a.orderId) != AnsweredOrders().end()) {
    log::Warnf("ShopPacks:OnPurchaseAnswer => order {} was answered before; ignored", a.orderId);
    return;
  }
  if (!Flight().active) {
    log::Warnf("ShopPacks:OnPurchaseAnswer => {} answer for '{}' without a purchase waiting; ignored",
               PurchaseResultName(a.result), a.productId);
    return;
  }
  // The purchase stays in flight here, so its own answer can still arrive and be taken.
  if (a.productId != Flight().product) {
    log::Warnf("ShopPacks:OnPurchaseAnswer => the answer names '{}' but '{}' was bought; not credited", a.productId,
               Flight().product);
    return;
  }
  // Cleared before the result is looked at, so paid, cancelled and failed all free the way for the
  // next purchase.
  Flight() = InFlight{};
  if (a.result != PurchaseResult::Paid) {
    log::Infof("ShopPacks:OnPurchaseAnswer => '{}' {}{}", a.productId, PurchaseResultName(a.result),
               a.error.empty() ? "" : ": " + a.error);
    // A cancel is the player's own choice; a failure is told.
    if (a.result == PurchaseResult::Failed) Toast::Show(Localization::Get().GetText("toast_purchase_failed"));
    return;
  }
  if (a.orderId.empty()) {
    log::Errorf("ShopPacks:OnPurchaseAnswer => '{}' paid without an order id; not credited", a.productId);
    return;
  }
  AnsweredOrders().push_back(a.orderId);
  // Looked up again because the answer brings only an id and the catalogue may have changed while
  // the store was busy.
  const std::optional<AppDefault::BuyPackData> pack = FindPack(a.productId);
  if (!pack) {
    log::Errorf("ShopPacks:OnPurchaseAnswer => '{}' paid but no longer in the catalogue; not credited", a.productId);
    return;
  }
  const PackKind kind = KindOfPack(pack->_id);

  // Kept until credited: a game stopped from here on credits it at the next start.
  PendingPurchase p;
  p.order = a.orderId;
  p.product = pack->_id;
  p.removeAds = IsRemoveAdsPack(pack->_id);
  p.piggyBank = kind == PackKind::PiggyBank;
  // These two kinds carry no amounts. The bank's coins are known only once it is emptied, and ad
  // removal credits the flag alone, even if the catalogue lists coins for the pack.
  if (!p.piggyBank && !p.removeAds) {
    p.coins = pack->coins;
    p.undo = pack->undo;
    p.hint = pack->hint;
    p.shuffle = pack->shuffle;
  }
  std::vector<PendingPurchase> list = PendingPurchases();
  list.push_back(p);
  // From here on CreditPendingPurchases leaves this order to the running flow, even when called
  // later in the same run.
  RunOrders().push_back(p.order);
  Save(list);

  if (p.removeAds) {
    GameHelper::SetIsRemoveAdsPurchased(true);
    ServerUpdates::Send("is_remove_ads_purchased", "1");
  }
  // Raised last, since a listener may end in ForgetPending, which needs both the stored record and
  // the run entry.
  AppEventsListener::eventInAppSuccessful.Raise(*pack, kind);
}

nlohmann::ordered_json ShopPacks::Dump() {
  nlohmann::ordered_json j;
  j["store"] = Store::Current().name();
  j["purchaseInFlight"] = Flight().active ? Flight().product : "";
  j["testStoreSheet"] = TestStore::SheetShowing();
  nlohmann::ordered_json pending = nlohmann::ordered_json::array();
  // The trip through text turns the plain json into an ordered_json, the type of the list it
  // joins.
  for (const auto& p : PendingPurchases()) pending.push_back(nlohmann::ordered_json::parse(SafeJson::Dump(p.ToJson())));
  j["pendingPurchases"] = std::move(pending);
  return j;
}

}  // namespace qv
