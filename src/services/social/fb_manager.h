// The social login: initialisation of the network's SDK, login with the basic profile permission
// (or validation of a stored login), then the player's name. Persistent single instance.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "frame/app_manager.h"
#include "platform/core/persistent_singleton.h"
#include "services/social/social_sdk.h"

namespace qv {

class FBManager : public PersistentSingleton<FBManager, AppManager> {
 public:
  static constexpr const char* kObjectName = "FBManager";
  static constexpr const char* kReadPermission = "public_profile";

  // The live instance, made on a persistent object of its own when there is none.
  static FBManager& Host();
  // Fills the scene-manager base's login and logout slots and the launch's social steps.
  static void Install();

  void InitializeFB(std::function<void()> callback);
  void OnInitComplete();
  void OnHideGame(bool isGameShown);
  static bool IsLoggedIn();
  void LoginFacebook(std::function<void()> callback, std::function<void(const std::string&)> errCall);
  void OnFbLoginResult(const SocialResult* result);
  void OnAccessTokenValidate(const SocialResult* result);
  void OnSuccessfulLogin();
  void OnFbUserInfo(const SocialResult* result);
  void LoginStatusCallback(const SocialResult* result);
  static void LogoutFacebook();
  void CheckForExpressLogin() {}
  void ActivateFacebookApp() {}

  // The dump's "login" section: sign-in type, name, ids (never a token), the last outcome.
  static nlohmann::ordered_json Dump();
  static inline std::string LastOutcome = "none";

 private:
  void Fail(const std::string& message);
  static void StopLoader();

  std::function<void()> _onFbInitCallback;
  std::function<void()> _successfullLoginCallback;
  std::function<void(const std::string&)> _errCallback;
};

}  // namespace qv
