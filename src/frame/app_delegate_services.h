// The application object's duties that live in the services layer (banner, arrear bonus, language,
// games service, quitting, account removal), reachable from the screens of the layers below it.
// The services layer fills the slots at start-up; an empty slot does nothing.
#pragma once

#include <functional>
#include <string>

namespace qv {

struct AppDelegateServices {
  std::function<void()> checkForBannerAd;
  std::function<void(const std::string& title)> showArrearBonus;
  std::function<void(int localeId)> changeLocale;
  std::function<int()> selectedLocaleIdx;
  std::function<void(bool isManualRequest)> loginToGamesService;
  std::function<void()> updateTotalStarsToLeaderboard;
  std::function<void()> showLeaderboards;
  std::function<void()> quitGame;
  // Opens the revoke popup with the action its confirm button runs once it closed.
  std::function<void(std::function<void()> revokeAction)> showRevokePopup;
  // The account removal (server first, local reset only on its confirmation); `done` learns whether
  // the account was deleted.
  std::function<void(std::function<void(bool deleted)> done)> revokeAccount;

  static AppDelegateServices& Get() {
    static AppDelegateServices slots;
    return slots;
  }
};

}  // namespace qv
