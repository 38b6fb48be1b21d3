/*
 * Runs the social login as a chain of SDK callbacks. A stored token is validated, otherwise a new
 * login is started, and both ways meet in OnSuccessfulLogin, which stores the user id and asks for
 * the name. OnFbUserInfo ends the chain on success and Fail on failure; both record LastOutcome
 * and stop the loader before they call back. The caller's two callbacks are members, so a login
 * started before the last one ended replaces them. SDK callbacks hold a weak reference and do
 * nothing once the instance is gone.
 */
#include "services/social/fb_manager.h"

#include "frame/widgets/loader_view.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "services/launch_manager.h"
#include "services/social/desktop_social_sdk.h"
#include "state/app_const.h"
#include "state/game_helper.h"

namespace qv {

FBManager& FBManager::Host() {
  if (FBManager* m = Instance()) return *m;
  return *GameObject::Create(kObjectName)->AddComponent<FBManager>();
}

void FBManager::Install() {
  // The hooks call Host() when they run instead of capturing an instance, so they still work after
  // the instance they last used has been destroyed.
  AppManager::Hooks().loginFacebook = [](std::function<void()> ok, std::function<void(const std::string&)> err) {
    Host().LoginFacebook(std::move(ok), std::move(err));
  };
  AppManager::Hooks().logoutFacebook = [] { LogoutFacebook(); };
  LaunchHooks& launch = LaunchManager::Hooks();
  launch.initializeFb = [](std::function<void()> done) { Host().InitializeFB(std::move(done)); };
  launch.fbIsLoggedIn = [] { return IsLoggedIn(); };
  launch.loginFb = [](std::function<void()> ok, std::function<void(const std::string&)> err) {
    Host().LoginFacebook(std::move(ok), std::move(err));
  };
  LastOutcome = "none";
}

// ---- Initialisation ---------------------------------------------------------------------------------

void FBManager::InitializeFB(std::function<void()> callback) {
  // Stored before the SDK is asked, because OnInitComplete takes it from here. With an SDK that is
  // already initialised it runs inside this call.
  _onFbInitCallback = std::move(callback);
  SocialSdk& sdk = SocialSdk::Current();
  if (sdk.IsInitialized()) return OnInitComplete();
  WeakRef<FBManager> self(this);
  const bool called = sdk.Init(
      [self] {
        if (FBManager* m = self.get()) m->OnInitComplete();
      },
      [self](bool shown) {
        if (FBManager* m = self.get()) m->OnHideGame(shown);
      });
  // A false return means the SDK will never run the completion, so it is run here; otherwise
  // whoever waits for the initialisation would be stuck.
  if (!called) {
    log::Errorf("FBManager:InitializeFB Exception => {}", "the SDK's initialisation failed");
    OnInitComplete();
  }
}

// The callback runs even when initialisation failed; the failure is only logged, and the caller
// goes on without the SDK.
void FBManager::OnInitComplete() {
  if (!SocialSdk::Current().IsInitialized()) log::Error("Failed to Initialize the Facebook SDK");
  // Moved to a local first, so a callback that calls InitializeFB again can store a new one while
  // this one still runs.
  if (auto cb = std::move(_onFbInitCallback)) cb();
}

void FBManager::OnHideGame(bool isGameShown) { log::Infof("FBManager:OnHideGame => {}", isGameShown); }

bool FBManager::IsLoggedIn() { return SocialSdk::Current().IsLoggedIn(); }

// ---- Login ------------------------------------------------------------------------------------------

void FBManager::LoginFacebook(std::function<void()> callback, std::function<void(const std::string&)> errCall) {
  _successfullLoginCallback = std::move(callback);
  _errCallback = std::move(errCall);
  SocialSdk& sdk = SocialSdk::Current();
  WeakRef<FBManager> self(this);
  // Asks for the stored token, not IsLoggedIn(): after a restart the desktop SDK has a token on
  // disk but is not logged in until it is validated.
  const auto token = sdk.CurrentAccessToken();
  if (!token) {
    std::string why;
    const bool started = sdk.LogInWithReadPermissions(
        {kReadPermission},
        [self](const SocialResult* r) {
          if (FBManager* m = self.get()) m->OnFbLoginResult(r);
        },
        &why);
    if (!started) {
      log::Errorf("FBManager:LoginFacebook Exception => {}", why);
      // The result callback never runs for a login that did not start, so the failure has to be
      // reported from here.
      Fail("FBManager:LoginFacebook Exception => " + why);
    }
    return;
  }
  // Only the user id: the token is a secret.
  log::Infof("FBManager:LoginFacebook => validating the stored login of user {}", token->userId);
  sdk.API("me?access_token", [self](const SocialResult* r) {
    if (FBManager* m = self.get()) m->OnAccessTokenValidate(r);
  });
}

void FBManager::OnAccessTokenValidate(const SocialResult* result) {
  if (SocialSdk::Current().IsLoggedIn() && result && result->error.empty()) return OnSuccessfulLogin();
  // The config may not be loaded yet; the message then carries an empty app name.
  const std::string appName = GameHelper::AwsConfigData ? GameHelper::AwsConfigData->AppName : std::string();
  Fail("FBManager:OnAccessTokenValidate:...User might have deleted the '" + appName + "' App from their FB Games...");
}

void FBManager::OnFbLoginResult(const SocialResult* result) {
  if (!result) {
    // The SDK gave no result: a failure, so the caller (the launch, a loader) goes on.
    Fail("FBManager:OnFbLoginResult:No Result");
    return;
  }
  std::string failure;
  // The first match wins: error, then cancelled, then an empty answer. A result with both an error
  // and the cancelled flag is reported as an error.
  if (!result->error.empty())
    failure = "FBManager:OnFbLoginResult:Error Response : " + result->error;
  else if (result->cancelled)
    failure = "FBManager:OnFbLoginResult:Cancelled Response : " + result->rawResult;
  else if (result->rawResult.empty())
    failure = "FBManager:OnFbLoginResult:Empty Response";
  if (failure.empty() && SocialSdk::Current().IsLoggedIn()) return OnSuccessfulLogin();
  // Also covers a result that looks good while the SDK says it is not logged in.
  if (failure.empty()) failure = "FBManager:OnFbLoginResult:Empty Response";
  Fail(failure);
}

void FBManager::OnSuccessfulLogin() {
  const auto token = SocialSdk::Current().CurrentAccessToken();
  // Read again because the login may have been removed since the result was made, for example by a
  // logout.
  if (!token) return Fail("FBManager:OnSuccessfulLogin => the login is gone");
  log::Infof("FBManager:OnSuccessfulLogin => user {}", token->userId);
  for (const auto& p : token->permissions) log::Infof("FBManager:OnSuccessfulLogin => permission {}", p);
  GameHelper::SetFbPlayerId(token->userId);
  WeakRef<FBManager> self(this);
  SocialSdk::Current().API("me?fields=id,name", [self](const SocialResult* r) {
    if (FBManager* m = self.get()) m->OnFbUserInfo(r);
  });
}

void FBManager::OnFbUserInfo(const SocialResult* result) {
  if (result && result->error.empty()) {
    const auto it = result->resultDictionary.find("name");
    // A missing name still counts as signed in and stores an empty player name; the desktop SDK
    // answers this way for "noname".
    GameHelper::SetPlayerName(it != result->resultDictionary.end() ? it->second : std::string());
    LastOutcome = "signed in";
    StopLoader();
    if (auto cb = std::move(_successfullLoginCallback)) {
      // Cleared before the call, not after it: the success callback may start another login, whose
      // error callback would otherwise be wiped.
      _errCallback = nullptr;
      cb();
    }
    return;
  }
  Fail("FBManager:OnFbUserInfo: Couldnt fetch UserInfo! Error " + (result ? result->error : std::string("no result")));
}

void FBManager::LoginStatusCallback(const SocialResult* result) {
  log::Infof("FBManager:LoginStatusCallback => {}", result ? (result->error.empty() ? "ok" : result->error) : "none");
}

// Ends only the SDK's login; the player id and name held by GameHelper are not changed here.
void FBManager::LogoutFacebook() { SocialSdk::Current().LogOut(); }

void FBManager::Fail(const std::string& message) {
  LastOutcome = message;
  StopLoader();
  // Dropped before the error callback runs, so a retry started from there keeps its own success
  // callback.
  _successfullLoginCallback = nullptr;
  if (auto err = std::move(_errCallback)) err(message);
}

void FBManager::StopLoader() {
  if (LoaderView* l = LoaderView::Instance()) l->StopLoader();
}

nlohmann::ordered_json FBManager::Dump() {
  nlohmann::ordered_json j{{"signedAs", GameHelper::SignedAs()},
                           {"playerName", GameHelper::PlayerName()},
                           {"fbPlayerId", GameHelper::FbPlayerId()},
                           {"sdkLoggedIn", IsLoggedIn()},
                           {"loginRewardCollected", GameHelper::FacebookLoginRewardCollectedStatus()},
                           {"lastOutcome", LastOutcome}};
  j["desktop"] = DesktopSocialSdk::Dump();
  return j;
}

}  // namespace qv
