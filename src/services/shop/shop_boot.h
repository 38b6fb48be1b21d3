// Puts the shop in the slots the board and home ask through, and registers its popups.
#pragma once

namespace qv {

void InstallShop();
// The dump's "shop" section.
void AddShopDumpSection();

}  // namespace qv
