// The platform's games service (sign-in, the leaderboard of total stars). The desktop has none: its
// stand-in reports "not signed in", so leaderboard reports are skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qv {

class GamesService {
 public:
  static constexpr int kStatusSuccess = 0;
  static constexpr int kStatusNotSignedIn = 1;

  virtual ~GamesService() = default;
  virtual void Activate(bool debugLogging);
  // Completes with a status: 0 signed in, anything else not.
  virtual void Authenticate(bool manual, std::function<void(int status)> completion);
  virtual void ReportScore(const std::string& leaderboardId, int64_t score, std::function<void(bool ok)> completion);
  virtual void ShowLeaderboards();

  static GamesService& Current();
  static void Set(std::shared_ptr<GamesService> service);
};

}  // namespace qv
