/*
 * Drives the house-ad network on behalf of AdManager. Start-up initialises the network and then,
 * in staggered steps, subscribes to each kind's callbacks and starts its first load. From there
 * each full-screen kind runs in a circle: loaded raises AdManager's flag, showing lowers it, and
 * the close or a failure starts the next load. Network callbacks and delayed steps look the
 * adapter up again instead of holding a pointer, and delayed steps also compare serials, so Reset
 * may replace the object at any time. Revenue callbacks of all kinds end as records in AdReports.
 */
#include "services/ads/ad_max_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "frame/app_delegate.h"
#include "frame/app_events_listener.h"
#include "platform/core/log.h"
#include "services/ads/ad_manager.h"
#include "state/game_helper.h"

namespace qv {

namespace {

AdMaxManager*& Slot() {
  static AdMaxManager* instance = nullptr;
  return instance;
}

// A variable that is set but empty counts as unset, so the built-in value is used.
std::string Setting(const char* env, const char* builtIn) {
  const char* v = std::getenv(env);
  return v && *v ? std::string(v) : std::string(builtIn);
}

// Both are looked up on each use, never cached, so a manager replaced by its Reset is picked up at
// once.
AdManager& Ads() { return AdManager::Instance(); }
HouseAdNetwork& Net() { return HouseAdNetwork::Get(); }

}  // namespace

// The environment is read on each call, so a changed full-screen unit counts from the next load;
// the banner's is read when the banner is created.
std::string AdConstants::BannerAdUnitId() { return Setting("QV_AD_UNIT_BANNER", "3f1c9a0b5d7e2468"); }
std::string AdConstants::InterstitialAdUnitId() { return Setting("QV_AD_UNIT_INTERSTITIAL", "a84e21c07b9d3f15"); }
std::string AdConstants::RewardedAdUnitId() { return Setting("QV_AD_UNIT_REWARDED", "5b0d7e93c1a2f486"); }
std::string AdConstants::OpenAdUnitId() { return Setting("QV_AD_UNIT_OPEN", "c27f40e8a9b1d635"); }

AdMaxManager& AdMaxManager::Instance() {
  if (!Slot()) Slot() = new AdMaxManager();
  return *Slot();
}

// Builds the replacement at once, unlike AdManager::Reset, because it needs its serial now. The
// first adapter has serial 0 and the replacements get 1, 2, 3…, so steps scheduled by an older one
// never match.
void AdMaxManager::Reset() {
  static int resets = 0;
  delete Slot();
  Slot() = new AdMaxManager();
  Slot()->serial_ = ++resets;
}

// ---- Start-up ------------------------------------------------------------------------------------

void AdMaxManager::InitialiseSdk() {
  // The flag rises only when the network reports ready. A second call before that gets this far
  // but is ignored by HouseAdNetwork::Initialise, which is already under way.
  if (IsInitalised) return;
  // The id goes in before Initialise; without a player id it is left unset.
  if (!GameHelper::PlayerId().empty()) Net().SetUserId(GameHelper::PlayerId());
  // The delayed steps find the adapter anew: one replaced meanwhile (a test) has another serial.
  const int serial = serial_;
  // Captures the number rather than `this`, which would dangle after a Reset. It yields null when
  // the current adapter is not the one that started the work.
  auto live = [serial]() -> AdMaxManager* {
    AdMaxManager& m = Instance();
    return m.serial_ == serial ? &m : nullptr;
  };
  Net().Initialise([live] {
    AdMaxManager* m = live();
    if (!m || m->IsInitalised) return;
    // Set before any kind is initialised, since the show methods refuse to work until it is true.
    m->IsInitalised = true;
    log::Info("AdMaxManager:InitialiseSdk => initialised");
    AppDelegate& host = AppDelegate::Host();
    // The first loads are spread out: app-open at once, interstitial after 0.25, rewarded after
    // 0.5 and banner after 1.0. Rewarded stands outside the purchase test, so players who removed
    // ads can still earn rewards.
    host.CallAfterWait([live] { if (AdMaxManager* a = live()) a->InitializeRewardedAds(); }, 0.5);
    // Tested once, at this moment. A purchase made later leaves these kinds loading, and
    // AdManager's CanShow tests are what refuse them then.
    if (!GameHelper::IsRemoveAdsPurchased()) {
      m->InitializeOpenAds();
      host.CallAfterWait([live] { if (AdMaxManager* a = live()) a->InitializeInterstitialAds(); }, 0.25);
      host.CallAfterWait([live] { if (AdMaxManager* a = live()) a->InitializeBannerAds(); }, 1.0);
    }
  });
}

void AdMaxManager::Subscribe(HouseAdKind kind) {
  // This is the network's own callback record, filled in place. The lambdas capture nothing and
  // call Instance() when they fire, so they go on working after a Reset.
  HouseAdCallbacks& cb = Net().callbacks(kind);
  auto revenue = [](const HouseAdInfo& info) { Instance().OnAdRevenuePaidEvent(info); };
  // For events the ads policy has no bookkeeping for.
  auto nothing = [](const HouseAdInfo&) {};
  switch (kind) {
    case HouseAdKind::Interstitial:
      cb.loaded = [](const HouseAdInfo& i) { Instance().OnInterstitialAdLoadedEvent(i); };
      cb.loadFailed = [](const std::string& e) { Instance().OnInterstitialAdFailedEvent(e); };
      cb.displayFailed = [](const std::string& e) { Instance().OnInterstitialAdFailedToDisplayEvent(e); };
      cb.displayed = [](const HouseAdInfo& i) { Instance().OnInterstitialAdDisplayedEvent(i); };
      cb.hidden = [](const HouseAdInfo& i) { Instance().OnInterstitialAdDismissedEvent(i); };
      cb.clicked = nothing;
      break;
    case HouseAdKind::Rewarded:
      cb.loaded = [](const HouseAdInfo& i) { Instance().OnRewardedAdLoadedEvent(i); };
      cb.loadFailed = [](const std::string& e) { Instance().OnRewardedAdFailedEvent(e); };
      cb.displayFailed = [](const std::string& e) { Instance().OnRewardedAdFailedToDisplayEvent(e); };
      cb.displayed = nothing;
      cb.clicked = nothing;
      cb.hidden = [](const HouseAdInfo& i) { Instance().OnRewardedAdHiddenEvent(i); };
      cb.rewardReceived = [](const HouseAdInfo& i) { Instance().OnRewardedAdReceivedRewardEvent(i); };
      break;
    case HouseAdKind::AppOpen:
      cb.loaded = [](const HouseAdInfo& i) { Instance().OnOpenAdLoadedEvent(i); };
      cb.loadFailed = [](const std::string& e) { Instance().OnOpenAdFailedEvent(e); };
      cb.displayFailed = [](const std::string& e) { Instance().OnOpenAdFailedToDisplayEvent(e); };
      cb.displayed = [](const HouseAdInfo& i) { Instance().OnOpenAdDisplayedEvent(i); };
      cb.hidden = [](const HouseAdInfo& i) { Instance().OnOpenAdDismissedEvent(i); };
      cb.clicked = nothing;
      break;
    case HouseAdKind::Banner:
      cb.loaded = [](const HouseAdInfo& i) { Instance().OnBannerAdLoadedEvent(i); };
      cb.loadFailed = [](const std::string& e) { Instance().OnBannerAdLoadFailedEvent(e); };
      // A banner has no displayed or hidden handler: ShowBannerAd and HideBannerAd keep its
      // visible flag themselves.
      cb.clicked = cb.expanded = cb.collapsed = nothing;
      break;
  }
  // Set after the switch because revenue is treated alike for all four kinds.
  cb.revenuePaid = revenue;
}

void AdMaxManager::InitializeInterstitialAds() {
  // Subscribing comes before loading in each of these starters; otherwise the result of the first
  // load could go unheard, and no retry would follow.
  Subscribe(HouseAdKind::Interstitial);
  LoadInterstitialAd();
}
void AdMaxManager::InitializeRewardedAds() {
  Subscribe(HouseAdKind::Rewarded);
  LoadRewardedAd();
}
void AdMaxManager::InitializeOpenAds() {
  Subscribe(HouseAdKind::AppOpen);
  LoadOpenAd();
}
void AdMaxManager::InitializeBannerAds() {
  // The network ignores the four colour numbers passed below; BuildBanner paints the black strip
  // itself.
  Subscribe(HouseAdKind::Banner);
  // Bottom centre on an opaque black background; the SDK loads its content by itself.
  Net().CreateBanner(AdConstants::BannerAdUnitId(), 0, 0, 0, 1);
}

// The network ignores a load while one is running or an ad is ready, so these can be called freely
// from retries, closes and show requests.
void AdMaxManager::LoadInterstitialAd() { Net().Load(HouseAdKind::Interstitial, AdConstants::InterstitialAdUnitId()); }
void AdMaxManager::LoadRewardedAd() { Net().Load(HouseAdKind::Rewarded, AdConstants::RewardedAdUnitId()); }
void AdMaxManager::LoadOpenAd() { Net().Load(HouseAdKind::AppOpen, AdConstants::OpenAdUnitId()); }

// Takes the load method as a member pointer so all full-screen kinds share one guarded timer.
void AdMaxManager::RetryLater(double seconds, void (AdMaxManager::*load)()) {
  retryDelays.push_back(seconds);
  // Only the latest 64 delays are kept, so a long offline run does not grow the list.
  if (retryDelays.size() > 64) retryDelays.erase(retryDelays.begin());
  const int serial = serial_;
  AppDelegate::Host().CallAfterWait([serial, load] {
    AdMaxManager& m = Instance();
    // A retry scheduled by a replaced adapter is dropped here.
    if (m.serial_ == serial) (m.*load)();
  }, seconds);
}

// ---- Showing -------------------------------------------------------------------------------------

void AdMaxManager::ShowIntertentialAd() {
  if (!IsInitalised) return;
  // Nothing is shown this time; the request only starts a load so that a later one can succeed.
  if (!Net().IsReady(HouseAdKind::Interstitial)) return LoadInterstitialAd();
  GameHelper::CanShowAppBgFgSwitchAd = false;
  // Showing uses the ad up, so the flag falls now and the next loaded event raises it again.
  Ads().IsInterstitialAdLoaded = false;
  Net().Show(HouseAdKind::Interstitial);
}

void AdMaxManager::ShowRewardVideoAd() {
  // Unlike the other kinds, a video that cannot start is reported at once: its caller waits for
  // either the reward or the refusal, and silence would leave that flow hanging.
  if (!IsInitalised) return Ads().OnRewardAdNotEarned();
  if (!Net().IsReady(HouseAdKind::Rewarded)) {
    LoadRewardedAd();
    return Ads().OnRewardAdNotEarned();
  }
  GameHelper::CanShowAppBgFgSwitchAd = false;
  Ads().IsRewardVideoAdLoaded = false;
  // Forgets the previous video before Show, so its reward can neither block this one's nor hide an
  // early close.
  rewardEarned_ = false;
  Net().Show(HouseAdKind::Rewarded);
}

void AdMaxManager::ShowOpenAd() {
  if (!IsInitalised) return;
  if (!Net().IsReady(HouseAdKind::AppOpen)) return LoadOpenAd();
  GameHelper::CanShowAppBgFgSwitchAd = false;
  Ads().IsOpenAdLoaded = false;
  Net().Show(HouseAdKind::AppOpen);
}

void AdMaxManager::ShowBannerAd() {
  AdManager& a = Ads();
  // Showing twice or before content arrives does nothing. The policy is not asked here;
  // AdManager::ShowBannerAd does that.
  if (!IsInitalised || !a.IsBannerAdLoaded || a.IsBannerAdVisible) return;
  // The flag changes before the event is raised, so listeners that read it see the new state.
  // Hiding and destroying keep the same order.
  a.IsBannerAdVisible = true;
  AppEventsListener::eventBannerAdDisplayStatusUpdate.Raise();
  Net().ShowBanner();
}

void AdMaxManager::HideBannerAd() {
  AdManager& a = Ads();
  if (!a.IsBannerAdLoaded || !a.IsBannerAdVisible) return;
  a.IsBannerAdVisible = false;
  AppEventsListener::eventBannerAdDisplayStatusUpdate.Raise();
  Net().HideBanner();
}

void AdMaxManager::DestroyBannerAd() {
  AdManager& a = Ads();
  if (!a.IsBannerAdLoaded) {
    // Nothing on screen yet, but no content may come later either.
    Net().DestroyBanner();
    return;
  }
  // Both flags fall together, and the status event goes out even if the loaded banner was not
  // visible.
  a.IsBannerAdLoaded = false;
  a.IsBannerAdVisible = false;
  AppEventsListener::eventBannerAdDisplayStatusUpdate.Raise();
  Net().DestroyBanner();
}

// ---- Callbacks: interstitial ---------------------------------------------------------------------

void AdMaxManager::OnInterstitialAdLoadedEvent(const HouseAdInfo&) { Ads().IsInterstitialAdLoaded = true; }
// Fixed wait of 3 seconds however often it fails; the growing delay belongs to rewarded videos
// only.
void AdMaxManager::OnInterstitialAdFailedEvent(const std::string& error) {
  log::Infof("AdMaxManager:OnInterstitialAdFailedEvent => {}", error);
  RetryLater(3, &AdMaxManager::LoadInterstitialAd);
}
void AdMaxManager::OnInterstitialAdFailedToDisplayEvent(const std::string& error) {
  log::Warnf("AdMaxManager:OnInterstitialAdFailedToDisplayEvent => {}", error);
  // The network used the ad up before reporting the failure, so a new one is needed. No gap or
  // count changes, since nothing was seen.
  LoadInterstitialAd();
}
// Showing one full-screen kind restarts the other's gap. With an app-open gap of 30, an
// interstitial displayed at 100 holds app-open ads back until 130.
void AdMaxManager::OnInterstitialAdDisplayedEvent(const HouseAdInfo&) { Ads().LastTimeOpenAdShown = GameHelper::TimeStamp(); }
void AdMaxManager::OnInterstitialAdDismissedEvent(const HouseAdInfo&) {
  // The reload is started before the bookkeeping, so the next ad is already on its way while the
  // caller's completion runs.
  LoadInterstitialAd();
  Ads().OnInterstitialAdClose();
}

// ---- Callbacks: rewarded -------------------------------------------------------------------------

void AdMaxManager::OnRewardedAdLoadedEvent(const HouseAdInfo&) {
  // Rewarded videos have no CanShow test, so the remote switch acts here: when it is off, the
  // video is loaded but the flag stays false and it is not offered. Without a configuration it is
  // offered.
  Ads().IsRewardVideoAdLoaded = GameHelper::AdsConfigData ? GameHelper::AdsConfigData->rewarded.allow_ads : true;
  _rewardAdRetryAttempt = 0;
}
void AdMaxManager::OnRewardedAdFailedEvent(const std::string& error) {
  _rewardAdRetryAttempt += 1;
  // The first failure waits 2 seconds, the third 8, the sixth 64, and later ones stay at 64
  // because the exponent is capped at 6. A successful load sets the count back to 0.
  const double delay = std::pow(2.0, std::min(6, _rewardAdRetryAttempt));
  log::Infof("AdMaxManager:OnRewardedAdFailedEvent => {}; next try in {} s", error, delay);
  RetryLater(delay, &AdMaxManager::LoadRewardedAd);
}
void AdMaxManager::OnRewardedAdFailedToDisplayEvent(const std::string& error) {
  log::Warnf("AdMaxManager:OnRewardedAdFailedToDisplayEvent => {}", error);
  LoadRewardedAd();
  // The caller is told here because a video that never appeared sends no hidden event.
  Ads().OnRewardAdNotEarned();
}
void AdMaxManager::OnRewardedAdHiddenEvent(const HouseAdInfo&) {
  LoadRewardedAd();
  // Hidden arrives with or without a reward. An earned one was already completed while the video
  // was still on screen, so only the unearned close is passed on.
  if (!rewardEarned_) Ads().OnRewardAdNotEarned();
  rewardEarned_ = false;
}
void AdMaxManager::OnRewardedAdReceivedRewardEvent(const HouseAdInfo&) {
  // A repeated report for the same video grants nothing more. The flag rises before the completion
  // runs, so even a report made during it is stopped.
  if (rewardEarned_) return;
  rewardEarned_ = true;
  Ads().OnRewardAdComplete();
}

// ---- Callbacks: app-open -------------------------------------------------------------------------

void AdMaxManager::OnOpenAdLoadedEvent(const HouseAdInfo&) { Ads().IsOpenAdLoaded = true; }
void AdMaxManager::OnOpenAdFailedEvent(const std::string& error) {
  log::Infof("AdMaxManager:OnOpenAdFailedEvent => {}", error);
  RetryLater(3, &AdMaxManager::LoadOpenAd);
}
void AdMaxManager::OnOpenAdFailedToDisplayEvent(const std::string& error) {
  log::Warnf("AdMaxManager:OnOpenAdFailedToDisplayEvent => {}", error);
  LoadOpenAd();
}
// Counterpart of the interstitial's displayed event: an app-open ad holds interstitials back from
// the moment it appears.
void AdMaxManager::OnOpenAdDisplayedEvent(const HouseAdInfo&) { Ads().LastTimeInterstitialAdShown = GameHelper::TimeStamp(); }
void AdMaxManager::OnOpenAdDismissedEvent(const HouseAdInfo&) {
  // Here the bookkeeping and the caller's completion run before the reload, the reverse of the
  // interstitial's order.
  Ads().OnOpenAdClose();
  LoadOpenAd();
}

// ---- Callbacks: banner ---------------------------------------------------------------------------

void AdMaxManager::OnBannerAdLoadedEvent(const HouseAdInfo&) {
  // The banner refreshes again and again, so loaded events repeat; listeners hear only the change
  // from not loaded to loaded.
  if (Ads().IsBannerAdLoaded) return;
  Ads().IsBannerAdLoaded = true;
  AppEventsListener::eventBannerAdLoadStatus.Raise(true);
}
void AdMaxManager::OnBannerAdLoadFailedEvent(const std::string& error) {
  log::Infof("AdMaxManager:OnBannerAdLoadFailedEvent => {}", error);
  // Likewise, a run of failed refreshes raises the event once at most, and a first load that fails
  // raises none.
  if (!Ads().IsBannerAdLoaded) return;
  Ads().IsBannerAdLoaded = false;
  AppEventsListener::eventBannerAdLoadStatus.Raise(false);
}

// ---- Revenue -------------------------------------------------------------------------------------

void AdMaxManager::OnAdRevenuePaidEvent(const HouseAdInfo& info) { PostAdRevenueEventOnAttribution(info); }

void AdMaxManager::PostAdRevenueEventOnAttribution(const HouseAdInfo& info) {
  // Test players produce no attribution record, yet their impression still goes to analytics
  // below.
  if (!GameHelper::IsTestPlayer()) {
    // An empty waterfall gives a blank entry, so the two fields taken from it stay present in the
    // record.
    const HouseAdInfo::NetworkResponse first = info.waterfall.empty() ? HouseAdInfo::NetworkResponse{} : info.waterfall.front();
    nlohmann::ordered_json p;
    p["monetizationNetwork"] = info.networkName;
    p["mediationNetwork"] = "quorvel_house";
    p["revenue"] = info.revenue;
    p["currency"] = "USD";
    p["country"] = Net().countryCode();
    p["ad_unit"] = info.adUnitId;
    p["ad_type"] = info.adFormat;
    p["placement"] = info.placement;
    p["network_placement"] = info.networkPlacement;
    p["adapterClassName"] = first.adapterClassName;
    p["MediatedNetwork"] = first.name;
    p["af_quantity"] = "1";
    AdReports::Add({"attribution", "ad_revenue", std::move(p)});
  }
  PostAdRevenueEventOnAnalytics(info);
}

void AdMaxManager::PostAdRevenueEventOnAnalytics(const HouseAdInfo& info) {
  nlohmann::ordered_json p;
  p["ad_platform"] = "QuorvelHouse";
  p["ad_source"] = info.networkName;
  p["ad_unit_name"] = info.adUnitId;
  p["ad_format"] = info.adFormat;
  p["value"] = info.revenue;
  p["currency"] = "USD";
  // A test player's impression is named "ad_impression_test", which keeps it apart from real ones
  // under the same parameters.
  AdReports::Add({"analytics", std::string("ad_impression") + (GameHelper::IsTestPlayer() ? "_test" : ""), std::move(p)});
}

}  // namespace qv
