/*
 * Connects the application object to its running duties: language, pause and resume, banner,
 * arrear bonus, games service and quitting. Install fills the slots that lower layers call, and
 * most of these look up the live component at call time and do nothing when there is none. Start
 * then prepares localization, which language changes depend on. Work that cannot finish at once is
 * kept as a listener id or routine id, where 0 means nothing is waiting.
 */
#include "services/app_life_cycle.h"

#include <SDL.h>

#include "frame/app_delegate.h"
#include "frame/app_delegate_services.h"
#include "frame/app_events_listener.h"
#include "frame/popups/app_popups_manager.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/l10n/localization.h"
#include "services/account_revocation.h"
#include "services/ads_service.h"
#include "services/games_service.h"
#include "services/revoke_popup.h"
#include "state/deployment_settings.h"
#include "state/game_helper.h"

namespace qv {

// Built on first use, so other code can fill the slots before a component exists and whatever the
// order of static initialization.
AppLifeCycleHooks& AppLifeCycle::Hooks() {
  static AppLifeCycleHooks hooks;
  return hooks;
}

void AppLifeCycle::Install() {
  AppDelegate::Hooks().awake = [](AppDelegate& d) {
    // The check keeps one component per object, as this hook can run both from the delegate's own
    // wake and from the direct call at the end of Install.
    if (!d.gameObject()->GetComponent<AppLifeCycle>()) d.gameObject()->AddComponent<AppLifeCycle>();
  };
  AppDelegate::Hooks().applicationPause = [](AppDelegate&, bool paused) {
    if (AppLifeCycle* l = Instance()) l->OnApplicationPause(paused);
  };
  // The screens below this layer reach the duties through the application object's slots.
  AppDelegateServices& slots = AppDelegateServices::Get();
  slots.checkForBannerAd = [] {
    if (AppLifeCycle* l = Instance()) l->CheckForBannerAd();
  };
  slots.showArrearBonus = [](const std::string& title) {
    if (AppLifeCycle* l = Instance()) l->ShowArrearBonus(title);
  };
  slots.changeLocale = [](int id) {
    if (AppLifeCycle* l = Instance()) l->ChangeLocale(id);
  };
  // Index 0 stands in while there is no component.
  slots.selectedLocaleIdx = [] { return Instance() ? Instance()->SelectedLocaleIdx() : 0; };
  slots.loginToGamesService = [](bool manual) {
    if (AppLifeCycle* l = Instance()) l->LoginToGamesService(manual);
  };
  slots.updateTotalStarsToLeaderboard = [] {
    if (AppLifeCycle* l = Instance()) l->UpdateTotalStarsToLeaderboard();
  };
  slots.showLeaderboards = [] {
    // OnApplicationPause reads this on the way back and then sets it to true again, so the
    // app-open ad is held back for one return.
    GameHelper::CanShowAppBgFgSwitchAd = false;  // the player leaves and comes back
    GamesService::Current().ShowLeaderboards();
  };
  slots.quitGame = [] { QuitGame(); };
  slots.showRevokePopup = [](std::function<void()> action) {
    if (RevokePopup* p = RevokePopup::Get()) {
      // The action is stored before the popup shows, so the button has it from the start. With no
      // popup the action is dropped without being called.
      p->RevokeButtonTapAction = std::move(action);
      p->ShowPopup(nullptr);
    }
  };
  slots.revokeAccount = [](std::function<void(bool)> done) { AccountRevocation::Run(std::move(done)); };
  // The frame makes the application object before this layer starts: give it the duties now.
  if (AppDelegate* d = AppDelegate::Instance()) AppDelegate::Hooks().awake(*d);
}

void AppLifeCycle::Start() {
  // A duplicate of the persistent singleton must not start localization a second time.
  if (isDuplicate()) return;
  InitializeLocalizationSettings([this] { OnLocalizationSettingsInitialized(); });
}

// ---- Language ------------------------------------------------------------------------------------

void AppLifeCycle::InitializeLocalizationSettings(std::function<void()> completion) {
  // While this is true, ChangeLocale ignores requests.
  _isLocaleSelectionInProgress = true;
  // The lambda captures nothing and takes its data as parameters, because a coroutine copies
  // parameters into its own frame. Captures would live in the temporary lambda and be gone after
  // the first suspension.
  CallEnumerator([](AppLifeCycle* self, std::function<void()> done) -> Routine {
    Localization& l10n = Localization::Get();
    if (!l10n.IsInitialized()) l10n.Initialize();
    auto ready = Until([&l10n] { return l10n.IsInitialized(); });
    co_await ready;
    self->_isLocaleSelectionInProgress = false;
    self->_isLocalizationSettingsInitialized = true;
    // Both flags are updated before this call; SetLocale's completion calls SetLocale again and
    // would start another initialization if the flag were still false.
    if (done) done();
  }(this, std::move(completion)));
}

void AppLifeCycle::OnLocalizationSettingsInitialized() {
  const Localization& l10n = Localization::Get();
  const int idx = l10n.SelectedLocaleIndex();
  // An index outside the list, such as -1 for no selection, falls back to the first language.
  _selectedLocaleIdx = idx >= 0 && idx < static_cast<int>(l10n.AvailableLocales().size()) ? idx : 0;
}

void AppLifeCycle::ChangeLocale(int localeId) {
  if (_isLocaleSelectionInProgress || localeId == _selectedLocaleIdx) return;
  SetLocale(localeId);
}

void AppLifeCycle::SetLocale(int localeId) {
  // Too early a request is carried through initialization: the stored index is first read from
  // localization, then this method runs again with the wanted id and passes this test.
  if (!_isLocalizationSettingsInitialized) {
    InitializeLocalizationSettings([this, localeId] {
      OnLocalizationSettingsInitialized();
      SetLocale(localeId);
    });
    return;
  }
  Localization& l10n = Localization::Get();
  // With three languages the valid ids are 0 to 2; others leave the selection as it was.
  if (localeId < 0 || localeId >= static_cast<int>(l10n.AvailableLocales().size())) {
    log::Warnf("AppDelegate:SetLocale => no language at {}", localeId);
    return;
  }
  _selectedLocaleIdx = localeId;
  l10n.SelectLocale(localeId);
}

// ---- Background and foreground ------------------------------------------------------------------

void AppLifeCycle::OnApplicationPause(bool bground) {
  log::Infof("AppDelegate:OnApplicationPause => {}", bground ? "background" : "foreground");
  // Runs for both directions, before the ad and before IsAppInBackground changes.
  if (Hooks().scheduleLocalNotifications) Hooks().scheduleLocalNotifications(bground);
  if (!bground) {
    AdsService& ads = AdsService::Current();
    // Without an ads configuration the app-open ad is allowed.
    const bool allowed = GameHelper::AdsConfigData ? GameHelper::AdsConfigData->open.allow_ads_app_bg : true;
    if (GameHelper::CanShowAppBgFgSwitchAd && GameHelper::CurrentSceneId != SceneId::SceneIdLaunch && allowed &&
        ads.CanShowOpenAd()) {
      // Drops a completion left from an earlier request, so it does not run for this ad.
      ads.ClearOpenAdCompletion();
      ads.ShowOpenAdvertisement();
    }
    // Reset after the test on each return to the foreground, so a suppression lasts for one return
    // and not longer.
    GameHelper::CanShowAppBgFgSwitchAd = true;
  }
  GameHelper::IsAppInBackground = bground;
}

// ---- Banner --------------------------------------------------------------------------------------

void AppLifeCycle::CheckForBannerAd() {
  AdsService& ads = AdsService::Current();
  if (!ads.CanShowBannerAd()) return;
  if (ads.IsBannerAdLoaded()) return ShowBannerAd(true);
  // One waiting listener is enough; repeated checks before the banner loads must not add more.
  if (_bannerListener) return;
  _bannerListener = AppEventsListener::eventBannerAdLoadStatus.AddListener(this, [this](bool loaded) { ShowBannerAd(loaded); });
}

void AppLifeCycle::ShowBannerAd(bool isAdLoaded) {
  // A failed load leaves the listener in place, so a later successful load still shows the banner.
  if (!isAdLoaded) return;
  // Asked again because the permission may have changed while the banner was loading.
  if (AdsService::Current().CanShowBannerAd()) AdsService::Current().ShowBannerAdvertisement();
  if (_bannerListener) {
    // The id is copied and the field cleared before the removal, so the component already counts
    // as not waiting when the listener goes.
    const uint64_t id = _bannerListener;
    _bannerListener = 0;
    AppEventsListener::eventBannerAdLoadStatus.RemoveListener(id);
  }
}

// ---- Arrear bonus --------------------------------------------------------------------------------

void AppLifeCycle::ShowArrearBonus(const std::string& titleStr) {
  // Tested on each retry as well, so the waiting ends once the bonus is no longer owed.
  if (!GameHelper::ArrearBonus) return;
  // A new call replaces the pending retry, so there is one timer and the latest title is used.
  if (_arrearRetry) StopRoutine(_arrearRetry);
  _arrearRetry = 0;
  AppPopupsManager* popups = AppPopupsManager::Instance();
  if (popups && popups->IsShowingAnyPopup()) {
    _arrearRetry = CallAfterWait(
        [this, titleStr] {
          // Cleared first, or the call below would try to stop the very routine that is running
          // it.
          _arrearRetry = 0;
          ShowArrearBonus(titleStr);
        },
        kArrearRetrySeconds);
    return;
  }
  if (!Hooks().showArrearBonusPopup) {
    log::Warn("AppDelegate:ShowArrearBonus => no arrear popup in this build; the bonus stays owed");
    return;
  }
  Hooks().showArrearBonusPopup(titleStr);
}

// ---- Games service -------------------------------------------------------------------------------

void AppLifeCycle::ActivateGamesService() { GamesService::Current().Activate(true); }

void AppLifeCycle::LoginToGamesService(bool isManualRequest) {
  if (GameHelper::ConnectedToGamesService) return;
  WeakRef<AppLifeCycle> self(this);
  // Sign-in may answer after the component is gone, so the callback holds it weakly.
  GamesService::Current().Authenticate(isManualRequest, [self](int status) {
    if (AppLifeCycle* l = self.get()) l->OnGamesServiceAuthentication(status);
  });
}

void AppLifeCycle::OnGamesServiceAuthentication(int status) {
  // A status other than success also clears the flag, which turns off score reports and lets the
  // next login request through.
  GameHelper::ConnectedToGamesService = status == GamesService::kStatusSuccess;
  log::Infof("AppDelegate:OnGamesServiceAuthentication => {}", GameHelper::ConnectedToGamesService ? "signed in" : "not signed in");
}

void AppLifeCycle::UpdateTotalStarsToLeaderboard() {
  if (!GameHelper::ConnectedToGamesService) return;
  WeakRef<AppLifeCycle> self(this);
  GamesService::Current().ReportScore(DeploymentSettings::Current()->GamesLeaderboardId, GameHelper::TotalStarsCollected(),
                                      [self](bool ok) {
                                        if (AppLifeCycle* l = self.get()) l->OnLeaderboardUpdate(ok);
                                      });
}

void AppLifeCycle::OnLeaderboardUpdate(bool success) {
  log::Infof("AppDelegate:OnLeaderboardUpdate => {}", success ? "reported" : "failed");
}

// Puts a quit event in SDL's queue and returns, so the main loop ends through its usual event
// handling and code after this call still runs.
void AppLifeCycle::QuitGame() {
  log::Info("AppDelegate:QuitGame");
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

}  // namespace qv
