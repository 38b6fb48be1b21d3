#include "app/game_boot.h"

#include <algorithm>

#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/device/toast.h"
#include "platform/l10n/localization.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/renderer2d.h"
#include "board/board_boot.h"
#include "frame/app_events_listener.h"
#include "frame/frame_boot.h"
#include "meta/meta_boot.h"
#include "meta/meta_services.h"
#include "services/account_revocation.h"
#include "services/ads_service.h"
#include "services/app_life_cycle.h"
#include "services/games_service.h"
#include "services/revoke_popup.h"
#include "services/services_boot.h"
#include "state/app_const.h"
#include "state/game_helper.h"

namespace qv::app {

namespace {
constexpr const char* kSelectedLocaleKey = "selected-locale";
constexpr const char* kStoreWriteFailedToast =
    "Your progress cannot be saved on this device right now. It is kept until you close the game.";
}

// The home's calls into the services layer: language through the life cycle, the cover ad and the
// banner through the ads, the leaderboard through the games service, account removal through the
// revoke popup.
void ConnectMetaServices() {
  MetaServices& meta = MetaServices::Get();
  meta.changeLocale = [](int idx) {
    if (AppLifeCycle* life = AppLifeCycle::Get()) life->ChangeLocale(idx);
    else Localization::Get().SelectLocale(idx);
  };
  meta.selectedLocaleIdx = [] {
    if (AppLifeCycle* life = AppLifeCycle::Get()) return life->SelectedLocaleIdx();
    return std::max(0, Localization::Get().SelectedLocaleIndex());
  };
  meta.isOpenAdLoaded = [] { return AdsService::Current().CanShowOpenAd(); };
  meta.showOpenAd = [] { AdsService::Current().ShowOpenAdvertisement(); };
  meta.showBannerAd = [] {
    if (AppLifeCycle* life = AppLifeCycle::Get()) life->CheckForBannerAd();
  };
  meta.showLeaderboard = [] {
    if (AppLifeCycle* life = AppLifeCycle::Get()) {
      life->ActivateGamesService();
      if (!GameHelper::ConnectedToGamesService) life->LoginToGamesService(true);
    }
    GamesService::Current().ShowLeaderboards();
  };
  meta.showRevokePopup = [] {
    RevokePopup* popup = RevokePopup::Get();
    if (!popup) return;
    popup->RevokeButtonTapAction = [] { AccountRevocation::Run(); };
    popup->ShowPopup(nullptr);
  };
}

std::string BootGame(Engine& engine) {
  engine.scenes().Register(kEmptyScene, [] {
    Engine::Get().renderer().camera().background = Color::FromRGBA(0x27476eff);
  });

  // When the player's store stops accepting writes the run goes on in memory; the player is told once.
  GameHelper::Hooks().storeWriteFailed = [](const std::string& why) {
    log::Errorf("GameBoot:StoreWriteFailed => {}", why);
    Toast::Show(kStoreWriteFailedToast);
  };

  // The state store announces coin changes through the event hub.
  GameHelper::Hooks().totalCoinsUpdated = [](uint64_t oldCoins, uint64_t newCoins) {
    AppEventsListener::eventTotalCoinsUpdated.Raise(oldCoins, newCoins);
  };

  // The localisation service keeps the chosen language in the player's store.
  Localization::Get().SetSelectionStore(
      [] { return GameHelper::Prefs().GetString(kSelectedLocaleKey); },
      [](const std::string& code) {
        GameHelper::Prefs().SetString(kSelectedLocaleKey, code);
        GameHelper::Prefs().Flush();
      });

  // The state store opens the player's store in the data folder and reads its records, so the
  // automation dump shows the player from the first frame.
  AudioSystem::Instance();
  GameHelper::EnsureInitialized();
  GameHelper::LoadRecordsAtLaunch();

  BootFrame(engine);
  BootServices(engine);

  // ---- Game layers: add each layer's boot call here (register scenes, sorting layers, dump sections)
  // ---- and return the layer's start scene instead of the empty one.
  BoardBoot::Boot();

  MetaBoot::Boot();
  ConnectMetaServices();

  // The game starts in the launch scene, which lands on the board (first levels) or the home screen.
  return std::string(AppConst::SceneLaunch);
}

}  // namespace qv::app
