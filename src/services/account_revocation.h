// Removing the player's account once confirmed in the revoke popup: the server is asked first, and
// only when it confirms is the local player reset (then the game ends). A refusal, an error or a
// server that does not answer within its time-out shows the failure alert and keeps everything.
#pragma once

#include <functional>

namespace qv {

struct AccountRevocationHooks {
  // Signs out of the social login. Empty: the stored sign-in goes back to a guest.
  std::function<void()> logoutFb;
  // Ends the game after the confirming alert. Empty: AppLifeCycle::QuitGame.
  std::function<void()> quitGame;
};

class AccountRevocation {
 public:
  static AccountRevocationHooks& Hooks();
  // The whole step, for the settings popup's RevokeButtonTapAction. `done` (may be empty) learns
  // whether the account was deleted.
  static void Run(std::function<void(bool deleted)> done = nullptr);
  // The local reset after the server confirmed: first-run coins, level 1 and helps, level and
  // daily-bonus records anew, no login reward, the first theme, no kept server updates.
  static void ResetLocalPlayer();
};

}  // namespace qv
