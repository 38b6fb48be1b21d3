// The shop's packs: finding one by id, its kind and title key, and choosing one — which pays through
// the store first and credits exactly once per paid purchase (a purchase paid but not yet credited is
// kept in the preference store and credited at the next start).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "state/app_default.h"
#include "state/app_default_enums.h"

namespace qv {

struct PurchaseAnswer;

// A paid purchase not yet credited, as kept under QvPendingPurchases.
struct PendingPurchase {
  std::string order;
  std::string product;
  int64_t coins = 0;
  int32_t undo = 0, hint = 0, shuffle = 0;
  bool removeAds = false;
  bool piggyBank = false;  // coins: what the bank held when it was emptied (0: not emptied yet)
  nlohmann::json ToJson() const;
  static std::optional<PendingPurchase> FromJson(const nlohmann::json& j);
};

class ShopPacks {
 public:
  static constexpr const char* KeyPendingPurchases = "QvPendingPurchases";

  static std::optional<AppDefault::BuyPackData> FindPack(const std::string& id);
  static PackKind KindOfPack(const std::string& id);
  static bool IsRemoveAdsPack(const std::string& id);
  static std::string PackTitleKey(const std::string& id);
  static const char* IdOfKind(PackKind kind);
  // `type` contains "single" (as written; the shop page lower-cases it first).
  static bool IsSinglePack(const AppDefault::BuyPackData& pack);
  // A pack the store may sell and the game can credit: an id, a positive finite price and no negative
  // amount. The reason when not.
  static std::optional<std::string> WhyNotSellable(const AppDefault::BuyPackData& pack);

  // Choosing a pack: pays through the store, then (paid) the ad-removal flag and the hub's
  // eventInAppSuccessful. Nothing for an unknown id, ads already removed, or a purchase in flight.
  static void ChoosePack(const std::string& id);
  // The store's answer of the purchase in flight (tests may call it with odd answers).
  static void OnPurchaseAnswer(const PurchaseAnswer& answer);
  static bool purchaseInFlight();

  // ---- Pending purchases ---------------------------------------------------------------------------
  static std::vector<PendingPurchase> PendingPurchases();
  // Credits every purchase paid in an earlier run and not credited then (once, then forgotten).
  static int CreditPendingPurchases();
  // The purchase of this run for `product` has been credited by its flow: forget it.
  static void ForgetPending(const std::string& product);
  // The piggy-bank purchase of this run now holds the amount the emptied bank had.
  static void SetPendingPiggyCoins(int64_t coins);

  // The dump's "shop" section.
  static nlohmann::ordered_json Dump();
  // Forgets this run's flow state (tests).
  static void ResetRun();
};

}  // namespace qv
