// What every scene manager does when a pack was paid: the piggy bank pays out through the reward
// popup, any other pack closes the shop (or deal) and shows its result, whose closing credits it.
#pragma once

#include "state/app_default.h"
#include "state/app_default_enums.h"

namespace qv {

class ShopCrediting {
 public:
  // The listener of eventInAppSuccessful (one for the whole run; it acts on the open scene).
  static void Install();
  static void OnInAppSuccessful(const AppDefault::BuyPackData& pack, PackKind kind);
  static void ShowBuyResultPage(const AppDefault::BuyPackData& pack);
  static void OnBuyResultPopupClose(const AppDefault::BuyPackData& pack);
  // The piggy bank's coins as a reward popup; the purchase is forgotten once they are collected.
  static void OfferPiggyCoins(int64_t coins);
};

}  // namespace qv
