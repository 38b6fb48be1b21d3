// What the home and its popups ask of the layers above (login, account removal, leaderboard,
// cover ad, banner, notifications, language). Ads and the shop go through BoardServices. Each slot
// is filled at start-up by the layer that owns it; an empty slot answers "not available".
#pragma once

#include <functional>
#include <string>

namespace qv {

struct MetaServices {
  // ---- Cover ad (the app-open ad at landing) ---------------------------------------------------
  std::function<bool()> isOpenAdLoaded;
  std::function<void()> showOpenAd;
  std::function<void()> showBannerAd;

  // ---- Login and account -----------------------------------------------------------------------
  // Starts the social login; exactly one of the two runs when it ends.
  std::function<void(std::function<void()> success, std::function<void(const std::string&)> error)> login;
  std::function<void(std::function<void()> done)> logout;
  // Opens the revoke confirmation; the services layer removes the account after it.
  std::function<void()> showRevokePopup;

  // ---- Leaderboard, notifications, arrears ----------------------------------------------------
  std::function<void()> showLeaderboard;
  std::function<void()> scheduleForegroundNotifications;
  // Reads the stored local and remote notification payloads (a coin notification becomes an arrear).
  std::function<void()> processPendingNotifications;
  std::function<void()> registerForPushNotifications;
  // Opens the arrear bonus popup with the title once no popup shows (empty: the board's own helper).
  std::function<void(const std::string& title)> showArrearBonus;

  // ---- Language --------------------------------------------------------------------------------
  // The life-cycle hub's locale change (empty: the localisation service directly).
  std::function<void(int localeIdx)> changeLocale;
  std::function<int()> selectedLocaleIdx;

  static MetaServices& Get();

  // Answers with the fallbacks.
  static bool OpenAdLoaded();
  static void ChangeLocale(int localeIdx);
  static int SelectedLocaleIdx();
  static void ShowArrearBonus(const std::string& title);
};

}  // namespace qv
