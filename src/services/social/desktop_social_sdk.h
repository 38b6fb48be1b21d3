// DESKTOP STAND-IN for the social network: there is no social network on this desktop build, so
// a local sign-in sheet asks for a name and issues a local token kept in the data folder; later
// launches validate it. The token itself is stored enciphered, and the list of issued tokens
// keeps only their SHA-256, never the token.
//
// The setting QV_SOCIAL_SIGNIN (or SetAnswer, for tests) answers without the sheet:
//   "sheet" (default), "success:NAME", "noname", "cancel", "error", "empty" (a result with
//   nothing in it), "none" (no result at all), "unstartable" (the login cannot start),
//   "revoked" (stored tokens no longer validate).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "services/social/social_sdk.h"

namespace qv {

class DesktopSocialSdk : public SocialSdk {
 public:
  static constexpr const char* kSessionFile = "social_session.json";
  static constexpr const char* kIssuedFile = "social_issued_tokens.json";
  static constexpr const char* kSettingEnv = "QV_SOCIAL_SIGNIN";

  enum class Answer { Sheet, Success, NoName, Cancel, Error, Empty, None, Unstartable };
  struct Setting {
    Answer answer = Answer::Sheet;
    std::string name;
    bool revoked = false;
  };
  // Tests answer here; nothing set: the environment's setting.
  static void SetAnswer(std::optional<Setting> setting);
  static Setting CurrentSetting();
  static Setting ParseSetting(const std::string& text);

  bool IsInitialized() const override { return initialized_; }
  bool Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) override;
  bool IsLoggedIn() const override;
  std::optional<SocialAccessToken> CurrentAccessToken() const override;
  bool LogInWithReadPermissions(const std::vector<std::string>& permissions, ResultCallback callback,
                                std::string* why) override;
  void LogOut() override;
  void API(const std::string& query, ResultCallback callback) override;

  // Issues a token for the name and signs in with it (the sheet's Sign in).
  SocialResult IssueToken(const std::string& name, const std::vector<std::string>& permissions);
  // Forgets every issued token: stored logins stop validating.
  static void RevokeIssuedTokens();
  static nlohmann::ordered_json Dump();

 private:
  struct Issued {
    std::string userId;
    std::string name;
  };
  std::optional<Issued> Validate(const SocialAccessToken& token) const;
  static std::filesystem::path Dir();

  bool initialized_ = false;
  bool loggedIn_ = false;
  std::function<void(bool)> onHideGame_;
};

}  // namespace qv
