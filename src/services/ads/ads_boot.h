// Puts the ads work in the slots the lower layers ask through: the board's and home's video,
// interstitial and banner questions, the life cycle's AdsService, the launch's SDK start.
#pragma once

namespace qv {

void InstallAds();
// The dump's "ads" section.
void AddAdsDumpSection();

}  // namespace qv
