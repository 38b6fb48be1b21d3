/*
 * Gives the meta popups a shared blocker switch, an alert for services that are absent, and the
 * picture path of the current theme.
 */
#include "meta/meta_skin.h"

#include <cctype>

#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/alert_popup.h"
#include "frame/widgets/interaction_blocker.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/l10n/localization.h"
#include "state/app_default_enums.h"
#include "state/game_helper.h"

namespace qv::MetaSkin {

void ShowBlocker(bool show) {
  // Without a popup layer or a blocker the request is dropped silently.
  if (AppPopupsManager* m = AppPopupsManager::Instance(); m && m->interactionBlocker)
    m->interactionBlocker->ToggleVisibility(show, true);
}

void ShowNotAvailable() {
  log::Info("MetaSkin:ShowNotAvailable => the service is not available in this build");
  AlertPopup* alert = AppPopupsManager::Ensure().PopupAlert();
  if (!alert) return;
  Localization& l10n = Localization::Get();
  alert->ShowWithOkButton(l10n.GetText("popup_alert_not_available_title"), l10n.GetText("popup_alert_not_available_body"),
                          nullptr);
}

std::string ThemeBackgroundPath() {
  std::string name(NameOf(GameHelper::CurrentTheme()));
  // The cast to unsigned char matters because tolower is undefined for negative char values. A
  // theme named "Forest" would give "Images/Themes/forest/bg".
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "Images/Themes/" + name + "/bg";
}

}  // namespace qv::MetaSkin
