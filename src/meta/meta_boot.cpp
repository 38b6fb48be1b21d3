/*
 * Connects the meta screens to the frame and the board at start-up, and reports their state on
 * request. Boot registers the popup builders and the home scene, then fills hooks and slots with
 * lambdas that do their work only when called. The dump starts from the frame's own popup JSON and
 * adds values read at that moment, so it shows the state at the call, not at boot.
 */
#include "meta/meta_boot.h"

#include "frame/frame_automation.h"

#include "board/board_services.h"
#include "frame/app_manager.h"
#include "frame/popups/app_popups_manager.h"
#include "meta/all_levels_popup.h"
#include "meta/chapter_unlock_popup.h"
#include "meta/daily_bonus_manager.h"
#include "meta/daily_bonus_popup.h"
#include "meta/home_manager.h"
#include "meta/language_select_popup.h"
#include "meta/lucky_wheel_popup.h"
#include "meta/meta_services.h"
#include "meta/settings_popup.h"
#include "meta/theme_select_popup.h"
#include "platform/automation/state_dump.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene_manager.h"
#include "platform/l10n/localization.h"
#include "state/game_helper.h"

namespace qv {

void MetaBoot::Boot() {
  AllLevelsPopup::RegisterTemplate();
  ChapterUnlockPopup::RegisterTemplate();
  DailyBonusPopup::RegisterTemplate();
  LuckyWheelPopup::RegisterTemplate();
  SettingsPopup::RegisterTemplate();
  LanguageSelectPopup::RegisterTemplate();
  ThemeSelectPopup::RegisterTemplate();
  HomeManager::RegisterScene();

  AppManager::Hooks().dailyBonusCollectible = [] {
    return DailyBonusManager::IsDailyBonusUnlocked() && DailyBonusManager::CanCollectTodayReward();
  };
  BoardServices& board = BoardServices::Get();
  board.showThemePopup = [] { HomeManager::OpenThemePopup(); };
  board.showDailyBonusPopup = [](std::function<void()> closed) { HomeManager::OpenDailyBonusPopup(std::move(closed)); };
  board.showChapterUnlockPopup = [](int level) { ChapterUnlockPopup::ShowForLevel(level); };

  // Inside this member function the unqualified name finds MetaBoot::DumpPopups, not the frame
  // function it extends.
  AddDumpSection("popups", [] { return DumpPopups(); });
}

// The first call below needs its qv:: prefix; without it the method would call itself without end.
nlohmann::ordered_json MetaBoot::DumpPopups() {
  // The frame's popup state, and what the meta screens change.
  nlohmann::ordered_json j = qv::DumpPopups();
  j["dailyBonus"] = DailyBonusManager::Dump();
  // The stored value is used as the time of the last video spin: with 1000000 stored and 1010000
  // now, 1000000 + 14400 - 1010000 leaves 4400 seconds. Once the wait is over the result turns
  // negative and is held at 0.
  j["wheel"] = {{"lastVideoSpin", GameHelper::SecondsSinceWheelSpinByAd()},
                {"videoSpinInSeconds", std::max<int64_t>(0, GameHelper::SecondsSinceWheelSpinByAd() +
                                                                LuckyWheelPopup::kVideoCooldownSeconds - GameHelper::TimeStamp())}};
  {
    // The wheel that shows now, with its last drawn slice.
    if (AppPopupsManager* m = AppPopupsManager::Instance())
      for (AppPopup* p : m->VisiblePopups())
        if (auto* w = dynamic_cast<LuckyWheelPopup*>(p)) {
          j["wheel"]["spinning"] = w->isWheelSpinning;
          j["wheel"]["spins"] = w->spinCount();
          // Until a slice has been drawn the optional is empty, and the keys that describe the
          // draw are left out.
          if (w->lastOutput()) {
            j["wheel"]["slice"] = w->lastOutput()->stoppingIdx;
            j["wheel"]["value"] = w->lastOutput()->stoppingValue;
            j["wheel"]["prize"] = std::string(NameOf(w->resultType()));
            j["wheel"]["angle"] = w->wSpin ? w->wSpin->ClockwiseAngle() : 0.f;
          }
        }
  }
  j["selectedLevel"] = GameHelper::SelectedLevel;
  j["isLevelSelectedManually"] = GameHelper::IsLevelSelectedManually;
  Localization& l10n = Localization::Get();
  // The index is tested before SelectedLocale is asked; with nothing selected the dump gets an
  // empty string.
  j["locale"] = l10n.IsInitialized() && l10n.SelectedLocaleIndex() >= 0 ? l10n.SelectedLocale().code : std::string();
  j["theme"] = std::string(NameOf(GameHelper::CurrentTheme()));
  if (HomeManager* h = HomeManager::Current()) {
    j["home"] = {{"canSpinWheelByAd", h->canSpinWheelByAd()}, {"coverAdShown", h->coverAdShown()},
                 {"isUserWelcomed", h->isUserWelcomed()}, {"appeared", h->appearFinished()}};
  }
  return j;
}

}  // namespace qv
