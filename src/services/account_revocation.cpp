/*
 * Carries an account removal from the connection check through the server request to the local
 * reset and the closing alert. The loader is started before the request and stopped in both
 * callbacks. The hooks replace the sign-out and quit steps.
 */
#include "services/account_revocation.h"

#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/alert_popup.h"
#include "frame/widgets/loader_view.h"
#include "platform/core/log.h"
#include "platform/core/reachability.h"
#include "platform/l10n/localization.h"
#include "services/app_life_cycle.h"
#include "services/pending_server_updates.h"
#include "services/services_manager.h"
#include "state/app_const.h"
#include "state/game_helper.h"

namespace qv {

AccountRevocationHooks& AccountRevocation::Hooks() {
  // One shared set for the whole program, returned by reference so that callers can fill it in.
  static AccountRevocationHooks hooks;
  return hooks;
}

void AccountRevocation::ResetLocalPlayer() {
  // Without loaded player data this part is skipped, but the records and settings below are still
  // reset.
  if (GameHelper::MyData) {
    // A plain write: the level setter only ever raises the level.
    AppDefault::UserData& d = *GameHelper::MyData;
    d.coins = AppConst::DefaultCoins;
    d.level = 1;
    d.undo_count = AppConst::DefaultUndo;
    d.hint_count = AppConst::DefaultHint;
    d.shuffle_count = AppConst::DefaultShuffle;
    GameHelper::SaveMyData("RevokeAccount!");
  }
  GameHelper::SetFacebookLoginRewardCollectedStatus(false);
  GameHelper::InitializeLevelsData(true);
  GameHelper::InitializeDailyBonusData(true);
  GameHelper::SetCurrentTheme(ThemeType::Fruits);
  PendingServerUpdates::Clear();  // they belong to the removed account
}

void AccountRevocation::Run(std::function<void(bool)> done) {
  AlertPopup* alert = AlertPopup::Get();
  if (!Reachability::IsReachable()) {
    if (alert) alert->ShowNoInternetAlert(nullptr);
    if (done) done(false);
    return;
  }
  if (LoaderView* l = LoaderView::Instance())
    l->StartLoader(LoaderView::LoaderTypeSkip, Localization::Get().GetText("ui_launch_loading"));
  auto stopLoader = [] {
    // The loader is looked up again when stopping, since it may be gone by the time the server
    // answers.
    if (LoaderView* l = LoaderView::Instance()) l->StopLoader();
  };
  // Both callbacks keep their own copy of done, so they do not depend on Run's arguments still
  // existing.
  ServicesManager::RevokeAccount(
      [done, stopLoader](const AppDefault::MiscResponseData&) {
        log::Info("AccountRevocation:Run => the server removed the account");
        ResetLocalPlayer();
        if (Hooks().logoutFb) {
          Hooks().logoutFb();
        } else {
          GameHelper::SetSignedAs(std::string(AppConst::LoginTypeGuest));
          GameHelper::SetPlayerName(std::string(AppConst::LoginTypeGuest));
          GameHelper::SetFbPlayerId("");
        }
        stopLoader();
        if (AlertPopup* a = AlertPopup::Get()) {
          // Quitting waits for the player to close the alert, while done(true) is called right
          // after it is shown. The hook is read at closing time.
          a->OnCloseAction = [] {
            if (Hooks().quitGame) Hooks().quitGame();
            else AppLifeCycle::QuitGame();
          };
          a->ShowRevokeSuccessfulAlert(nullptr);
        }
        if (done) done(true);
      },
      [done, stopLoader](const std::string& why) {
        // Only the first 200 characters are logged; shorter reasons are kept whole.
        log::Warnf("AccountRevocation:Run => not removed, nothing changed: {}", why.substr(0, 200));
        stopLoader();
        if (AlertPopup* a = AlertPopup::Get()) a->ShowRevokeFailAlert(nullptr);
        if (done) done(false);
      });
}

}  // namespace qv
