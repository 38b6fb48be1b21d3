/*
 * Routes requests from the meta screens to whichever slot is filled in one shared instance, and
 * otherwise falls back to a plain local answer or action.
 */
#include "meta/meta_services.h"

#include "board/arrear_bonus_popup.h"
#include "platform/core/log.h"
#include "platform/l10n/localization.h"

namespace qv {

MetaServices& MetaServices::Get() {
  static MetaServices services;
  return services;
}

bool MetaServices::OpenAdLoaded() {
  const auto& f = Get().isOpenAdLoaded;
  return f && f();
}

void MetaServices::ChangeLocale(int localeIdx) {
  if (const auto& f = Get().changeLocale) {
    f(localeIdx);
    return;
  }
  Localization& l10n = Localization::Get();
  if (!l10n.IsInitialized()) l10n.Initialize();
  // Selecting the current locale again is skipped only on this fallback path; a filled slot
  // receives every request, repeated or not.
  if (localeIdx == l10n.SelectedLocaleIndex()) return;
  l10n.SelectLocale(localeIdx);
}

int MetaServices::SelectedLocaleIdx() {
  if (const auto& f = Get().selectedLocaleIdx) return f();
  Localization& l10n = Localization::Get();
  if (!l10n.IsInitialized()) l10n.Initialize();
  // A negative index means no selection, and callers get 0 instead.
  return l10n.SelectedLocaleIndex() < 0 ? 0 : l10n.SelectedLocaleIndex();
}

void MetaServices::ShowArrearBonus(const std::string& title) {
  if (const auto& f = Get().showArrearBonus) {
    f(title);
    return;
  }
  ArrearBonusPopup::ShowArrearBonus(title);
}

}  // namespace qv
