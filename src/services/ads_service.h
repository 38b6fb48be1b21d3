// What the life cycle asks of the ads (banner, app-open ad). The ads work supplies the real one;
// until then every question answers "not available" and nothing is shown.
#pragma once

#include <memory>

namespace qv {

class AdsService {
 public:
  virtual ~AdsService() = default;
  virtual bool CanShowBannerAd() const { return false; }
  virtual bool IsBannerAdLoaded() const { return false; }
  virtual void ShowBannerAdvertisement() {}
  virtual bool CanShowOpenAd() const { return false; }
  virtual void ClearOpenAdCompletion() {}
  virtual void ShowOpenAdvertisement() {}

  static AdsService& Current();
  // Replaces the service (the ads work at start-up, tests); nullptr goes back to "not available".
  static void Set(std::shared_ptr<AdsService> service);
};

}  // namespace qv
