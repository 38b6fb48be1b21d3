/*
 * Turns pack data into what the shop's screens show: a price text, a title in the player's
 * language where there is one, and an icon with its count.
 */
#include "services/shop/shop_skin.h"

#include <cctype>

#include "frame/widgets/ui_skin.h"
#include "platform/l10n/localization.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/rect_transform.h"
#include "services/shop/shop_packs.h"
#include "state/app_helper.h"

namespace qv::ShopSkin {

std::string PriceText(float price) { return "$" + AppHelper::GetCurrencyFormatOfValue(price, 2); }

std::string PackTitle(const AppDefault::BuyPackData& pack) {
  const std::string key = ShopPacks::PackTitleKey(pack._id);
  return key.empty() ? pack.name : Localization::Get().GetText(key);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

Label* IconCount(const std::string& name, GameObject* parent, const std::string& icon, Vec2 pos, float iconSize,
                 float fontSize) {
  // For iconSize 50 the holder is 130 wide. Measured from its centre, the icon covers -65 to -15
  // and the label -15 to 65, so the two fill the holder without overlapping. The factors belong
  // together: change one and the others must follow.
  GameObject* holder = UiSkin::Rect(name, parent, pos, {iconSize * 2.6f, iconSize})->gameObject();
  Image* img = UiSkin::Picture("imgIcon", holder, icon, {-iconSize * 0.8f, 0}, {iconSize, iconSize});
  img->preserveAspect = true;
  return UiSkin::Text("txtCount", holder, "", {iconSize * 0.5f, 0}, {iconSize * 1.6f, iconSize}, fontSize,
                      UiSkin::kTextDark, TextAnchor::MiddleLeft);
}

}  // namespace qv::ShopSkin
