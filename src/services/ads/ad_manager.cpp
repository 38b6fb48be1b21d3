/*
 * Answers whether an ad may show, passes permitted requests on to AdMaxManager, and settles the
 * books when an ad ends. A request stores the caller's completion here first; the adapter later
 * calls one of the On… methods, which update time stamps and counts, send them out, and then run
 * the stored completion once. The policy tests read the settings, level and purchase state afresh
 * from GameHelper, so a changed value counts at the next question. Ad records sit in process-wide
 * lists beside the manager and outlive its Reset.
 */
#include "services/ads/ad_manager.h"

#include "platform/core/log.h"
#include "services/ads/ad_max_manager.h"
#include "state/game_helper.h"
#include "state/server_updates.h"

namespace qv {

namespace {

// Returned by reference so that Reset can empty the same pointer that Instance fills.
AdManager*& Slot() {
  static AdManager* instance = nullptr;
  return instance;
}

// Lives apart from AdManager, so AdManager::Reset keeps the records; AdReports::Clear empties
// them.
std::vector<AdReportRecord>& Records() {
  static std::vector<AdReportRecord> records;
  return records;
}

AdReports::Sink& SinkSlot() {
  static AdReports::Sink sink;
  return sink;
}

// The ad-watch event (the analytics work reads it from the records).
void AdWatched(const char* kind) {
  // The pairs become one JSON object because each starts with a string. The level is the one held
  // when the ad ends, not when it was asked for.
  AdReports::Add({"analytics", "ad_watch", {{"kind", kind}, {"level", GameHelper::Level()}}});
}

}  // namespace

AdManager& AdManager::Instance() {
  if (!Slot()) Slot() = new AdManager();
  return *Slot();
}

// Pending completions are dropped without running, and references taken from Instance() earlier
// dangle. The next Instance() call starts with zero counts and time stamps; the view counts in
// GameHelper are not touched.
void AdManager::Reset() {
  delete Slot();
  Slot() = nullptr;
}

// Returns a copy, and default settings while no configuration is there, so the policy tests need
// no check of their own.
AppDefault::AdsConfig AdManager::Config() { return GameHelper::AdsConfigData ? *GameHelper::AdsConfigData : AppDefault::AdsConfig{}; }

// The argument reaches only the log line, where an empty one is replaced by the configured name;
// AdMaxManager is started in either case.
void AdManager::InitialiseAllNetworkSdk(const std::string& mediation) {
  log::Infof("AdManager:InitialiseAllNetworkSdk => {}", mediation.empty() ? Config().mediation : mediation);
  ActiveMediationType = "MAX";
  AdMaxManager::Instance().InitialiseSdk();
}

// ---- Policy --------------------------------------------------------------------------------------

int64_t AdManager::SecondsSinceLastInterstitialAdShown() const {
  // This is the wait that is left, not the time gone by. With a last ad at 1000, a gap of 60 and
  // the clock at 1045 it gives 15; at 1060 it gives 0 and the policy lets the ad through.
  return LastTimeInterstitialAdShown + Config().interstitial.gap_seconds - GameHelper::TimeStamp();
}

int64_t AdManager::SecondsSinceLastOpenAdShown() const {
  return LastTimeOpenAdShown + Config().open.gap_seconds - GameHelper::TimeStamp();
}

// The count rises when an interstitial closes and lasts as long as this object. A frequency of 3
// refuses the fourth; a frequency of 0 refuses the first.
bool AdManager::IsInterstitialAdLimitReached() const { return InterstitialAdsShowCount >= Config().interstitial.frequency; }

bool AdManager::CanShowInterstitialAd() const {
  const AppDefault::AdsConfig c = Config();
  return c.interstitial.allow_ads && GameHelper::Level() >= c.interstitial.unlock_level &&
         SecondsSinceLastInterstitialAdShown() <= 0 && !GameHelper::IsRemoveAdsPurchased() && !IsInterstitialAdLimitReached();
}

// App-open ads share the shape of the interstitial test but have no per-run cap.
bool AdManager::CanShowOpenAd() const {
  const AppDefault::AdsConfig c = Config();
  return c.open.allow_ads && GameHelper::Level() >= c.open.unlock_level && SecondsSinceLastOpenAdShown() <= 0 &&
         !GameHelper::IsRemoveAdsPurchased();
}

bool AdManager::CanShowBannerAd() const {
  const AppDefault::AdsConfig c = Config();
  return c.banner.allow_ads && !GameHelper::IsRemoveAdsPurchased() && GameHelper::Level() >= c.banner.unlock_level;
}

// ---- Showing -------------------------------------------------------------------------------------

void AdManager::ShowInterstitialAds(std::function<void()> callBack) {
  // A refused request drops the callback without running it, so a caller whose flow must go on has
  // to ask CanShowInterstitialAd first.
  if (!CanShowInterstitialAd()) return;
  _interstitialAdCB = std::move(callBack);
  ShowInterstitialAdvertisement();
}

void AdManager::ShowOpenAds(std::function<void()> callBack) {
  if (!CanShowOpenAd()) return;
  _openAdCB = std::move(callBack);
  ShowOpenAdvertisement();
}

void AdManager::ShowRewardVideoAd(std::function<void()> callBack) {
  // Stored before the show call, because the adapter can answer at once through
  // OnRewardAdNotEarned, which must find and clear this completion. A caller that wants to hear
  // about a missed reward sets _rewardVideoNotEarnedCB before calling.
  _rewardVideoAdCB = std::move(callBack);
  ShowRewardVideoAdvertisement();
}

void AdManager::ShowBannerAd() {
  if (CanShowBannerAd()) ShowBannerAdvertisement();
}

// These forwards go straight to the adapter without the policy, so whoever calls them directly
// must have asked the matching CanShow method.
void AdManager::ShowInterstitialAdvertisement() { AdMaxManager::Instance().ShowIntertentialAd(); }
void AdManager::ShowOpenAdvertisement() { AdMaxManager::Instance().ShowOpenAd(); }
void AdManager::ShowRewardVideoAdvertisement() { AdMaxManager::Instance().ShowRewardVideoAd(); }
void AdManager::ShowBannerAdvertisement() { AdMaxManager::Instance().ShowBannerAd(); }
void AdManager::HideBannerAd() { AdMaxManager::Instance().HideBannerAd(); }
void AdManager::DestroyBannerAd() { AdMaxManager::Instance().DestroyBannerAd(); }

// ---- Accounting ----------------------------------------------------------------------------------

void AdManager::OnInterstitialAdClose() {
  // The gap runs from the close, so time spent in the ad does not use it up. The app-open gap was
  // already restarted when this ad was displayed.
  LastTimeInterstitialAdShown = GameHelper::TimeStamp();
  InterstitialAdsShowCount += 1;
  const int64_t views = GameHelper::InterstitialAdsViewCount() + 1;
  GameHelper::SetInterstitialAdsViewCount(views);
  ServerUpdates::Send("interstitial_ad_view_count", std::to_string(views));
  AdWatched("interstitial");
  // The member is emptied before the call, so the completion runs once and may itself request
  // another ad without its new callback being wiped afterwards.
  if (std::function<void()> cb = std::exchange(_interstitialAdCB, nullptr)) cb();
}

void AdManager::OnRewardAdComplete() {
  const int64_t views = GameHelper::RewardVideoAdsViewCount() + 1;
  GameHelper::SetRewardVideoAdsViewCount(views);
  ServerUpdates::Send("reward_ad_view_count", std::to_string(views));
  AdWatched("rewarded");
  // Cleared before the reward runs, so the close that follows cannot also report the video as
  // unearned.
  _rewardVideoNotEarnedCB = nullptr;
  // The only place a reward is granted: the caller's completion grants it, once.
  if (std::function<void()> cb = std::exchange(_rewardVideoAdCB, nullptr)) cb();
}

void AdManager::OnRewardAdNotEarned() {
  // Mirror of the earned path: the reward completion is thrown away first, and neither view count
  // nor report is made.
  _rewardVideoAdCB = nullptr;
  if (std::function<void()> cb = std::exchange(_rewardVideoNotEarnedCB, nullptr)) cb();
}

void AdManager::OnOpenAdClose() {
  // Both gaps restart here, which replaces the interstitial stamp set when this ad was displayed.
  LastTimeInterstitialAdShown = LastTimeOpenAdShown = GameHelper::TimeStamp();
  const int64_t views = GameHelper::OpenAdsViewCount() + 1;
  GameHelper::SetOpenAdsViewCount(views);
  ServerUpdates::Send("open_ad_view_count", std::to_string(views));
  AdWatched("open");
  if (std::function<void()> cb = std::exchange(_openAdCB, nullptr)) cb();
}

nlohmann::ordered_json AdManager::Dump() const {
  const HouseAdNetwork& net = HouseAdNetwork::Get();
  const AdMaxManager& max = AdMaxManager::Instance();
  nlohmann::ordered_json j;
  j["mediation"] = ActiveMediationType;
  j["initialised"] = max.IsInitalised;
  j["loaded"] = {{"interstitial", IsInterstitialAdLoaded},
                 {"rewarded", IsRewardVideoAdLoaded},
                 {"open", IsOpenAdLoaded},
                 {"banner", IsBannerAdLoaded}};
  // IsShowing is asked first because closing an ad leaves the last kind in place; with none
  // showing the entry is an empty string.
  j["visible"] = {{"banner", IsBannerAdVisible},
                  {"fullScreen", net.IsShowing() ? HouseAdKindName(net.showingKind()) : ""}};
  j["can"] = {{"interstitial", CanShowInterstitialAd()}, {"open", CanShowOpenAd()}, {"banner", CanShowBannerAd()}};
  j["counts"] = {{"interstitialThisRun", InterstitialAdsShowCount},
                 {"interstitialViews", GameHelper::InterstitialAdsViewCount()},
                 {"rewardedViews", GameHelper::RewardVideoAdsViewCount()},
                 {"openViews", GameHelper::OpenAdsViewCount()}};
  j["gaps"] = {{"lastInterstitial", LastTimeInterstitialAdShown},
               {"lastOpen", LastTimeOpenAdShown},
               {"interstitialWait", SecondsSinceLastInterstitialAdShown()},
               {"openWait", SecondsSinceLastOpenAdShown()}};
  j["rewardRetryAttempt"] = max._rewardAdRetryAttempt;
  j["removed"] = GameHelper::IsRemoveAdsPurchased();
  return j;
}

// ---- Reports -------------------------------------------------------------------------------------

void AdReports::Add(AdReportRecord record) {
  auto& r = Records();
  // Keeps the newest 512: with 512 stored, adding one drops the oldest first and the size ends at
  // 512 again.
  if (r.size() >= 512) r.erase(r.begin());
  r.push_back(record);
  // The sink gets a reference into the list, good only until the next Add or Clear; a sink that
  // keeps the record must copy it.
  if (SinkSlot()) SinkSlot()(r.back());
}

// Records added before the sink was set are not replayed to it; an empty sink turns the hand-over
// off.
void AdReports::SetSink(Sink sink) { SinkSlot() = std::move(sink); }
const std::vector<AdReportRecord>& AdReports::Recorded() { return Records(); }
void AdReports::Clear() { Records().clear(); }

}  // namespace qv
