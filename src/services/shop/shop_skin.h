// Shared bits of the shop's screens: the price label, a pack's title, the count label with its icon.
#pragma once

#include <string>

#include "platform/core/math.h"
#include "state/app_default.h"

namespace qv {

class GameObject;
class Label;

namespace ShopSkin {

// "$4.99": the catalogue's prices are US dollars.
std::string PriceText(float price);
// The pack's `name`, or the text of its title key when it has one.
std::string PackTitle(const AppDefault::BuyPackData& pack);
std::string Lower(std::string s);
// An icon with a count label right of it ("x10"), in a holder named `name`; returns the label.
Label* IconCount(const std::string& name, GameObject* parent, const std::string& icon, Vec2 pos, float iconSize,
                 float fontSize);

}  // namespace ShopSkin
}  // namespace qv
