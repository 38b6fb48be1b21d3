// What the game uses of the social network's SDK: initialisation, the access token, login with
// read permissions, logout and Graph requests. The desktop's stand-in is DesktopSocialSdk.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

struct SocialResult {
  std::string error;
  bool cancelled = false;
  std::string rawResult;
  std::map<std::string, std::string> resultDictionary;
};

struct SocialAccessToken {
  std::string userId;
  std::string tokenString;  // a secret: never logged
  std::vector<std::string> permissions;
};

class SocialSdk {
 public:
  using ResultCallback = std::function<void(const SocialResult* result)>;
  virtual ~SocialSdk() = default;
  virtual bool IsInitialized() const = 0;
  // False when the call itself fails (the completion then never runs).
  virtual bool Init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHideGame) = 0;
  virtual bool IsLoggedIn() const = 0;
  virtual std::optional<SocialAccessToken> CurrentAccessToken() const = 0;
  // False (with `why`) when the login cannot start; the callback then never runs.
  virtual bool LogInWithReadPermissions(const std::vector<std::string>& permissions, ResultCallback callback,
                                        std::string* why) = 0;
  virtual void LogOut() = 0;
  virtual void API(const std::string& query, ResultCallback callback) = 0;

  // The SDK in use (the desktop stand-in unless a test sets another; nullptr restores it).
  static SocialSdk& Current();
  static void Set(std::shared_ptr<SocialSdk> sdk);
};

}  // namespace qv
