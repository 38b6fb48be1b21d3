/*
 * Holds the selected language as an index into the locale list, with its string table and an
 * English table beside it. Initialize chooses the index and loads the tables; lookups and
 * selection call it themselves, so no start-up order is required of callers. A switch reloads the
 * tables, saves the code and then notifies listeners, which can therefore read the new texts at
 * once. Lookups go from the selected table to English to the key itself.
 */
#include "platform/l10n/localization.h"

#include <cstdlib>

#include "platform/assets/asset_paths.h"
#include "platform/core/log.h"
#include "platform/text/font_library.h"

namespace qv {
namespace {

// "fr_FR.UTF-8" -> "fr_FR"; "C" and "POSIX" name no language.
std::string SystemLocaleCode() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    // An unset, empty or language-less variable passes the turn to the next one, so LC_ALL=C with
    // LANG=fr_FR.UTF-8 still gives "fr_FR".
    if (!v || !*v) continue;
    std::string s(v);
    s = s.substr(0, s.find_first_of(".@"));
    if (s == "C" || s == "POSIX" || s.empty()) continue;
    return s;
  }
  return {};
}

const LocaleInfo& NoLocale() {
  // Static, because SelectedLocale hands out a reference to it.
  static const LocaleInfo none{"", ""};
  return none;
}

}  // namespace

Localization& Localization::Get() {
  static Localization service;
  return service;
}

void Localization::SetSelectionStore(LoadSelection load, SaveSelection save) {
  loadSelection_ = std::move(load);
  saveSelection_ = std::move(save);
}

// Listeners and the selection store are kept, so a later Initialize can still read the saved
// choice and subscribers need not register again.
void Localization::Reset() {
  initialized_ = false;
  locales_.clear();
  selected_ = -1;
  table_.reset();
  fallback_.reset();
  tableBroken_ = false;
  reportedMissing_.clear();
}

void Localization::Initialize() {
  if (initialized_) return;
  locales_ = LocaleList::Load();
  int index = -1;
  if (loadSelection_) {
    const std::string saved = loadSelection_();
    // An empty saved code gives -1 without a warning: nothing has been chosen yet, and the
    // system's language is tried next.
    index = LocaleList::IndexOf(locales_, saved);
    if (!saved.empty() && index < 0) log::Warnf("Localization:Initialize => saved locale '{}' is not offered", saved);
  }
  if (index < 0) index = LocaleList::IndexOf(locales_, SystemLocaleCode());
  // Index 0 exists because LocaleList::Load never returns an empty list.
  if (index < 0) index = 0;
  selected_ = index;
  initialized_ = true;
  LoadTables();
  log::Infof("Localization:Initialize => {} locales, selected '{}'", locales_.size(), SelectedLocale().code);
}

const LocaleInfo& Localization::SelectedLocale() const {
  if (selected_ < 0 || selected_ >= static_cast<int>(locales_.size())) return NoLocale();
  return locales_[static_cast<size_t>(selected_)];
}

std::optional<StringTable> Localization::LoadTable(const std::string& code) {
  const std::string name = "Localization/" + code;
  auto text = Assets::LoadText(name);
  if (!text) return std::nullopt;
  return StringTable::Parse(*text, name + ".json");
}

void Localization::LoadTables() {
  const std::string code = SelectedLocale().code;
  // Han characters take the shapes the reader's language expects (Japanese, Korean or Chinese forms).
  FontLibrary::Get().SetDefaultLocale(code);
  table_ = LoadTable(code);
  tableBroken_ = !table_.has_value();
  // English stands in for a broken table and for entries a language does not have yet (a key
  // added to the English table before the others are filled).
  if (code == kFallbackCode) {
    // With English selected, table_ already holds these texts. Otherwise the English table is
    // loaded once and kept across switches: French to Italian reuses it, while French to English
    // to French loads it again.
    fallback_.reset();
  } else if (!fallback_) {
    fallback_ = LoadTable(std::string(kFallbackCode));
  }
  if (tableBroken_)
    log::Errorf("Localization:LoadTables => no usable texts for '{}', showing {}", code,
                fallback_ ? "English" : "entry keys");
  // The new tables may lack other entries, so each load starts its reports afresh.
  reportedMissing_.clear();
}

bool Localization::SelectLocale(int index) {
  Initialize();
  if (index < 0 || index >= static_cast<int>(locales_.size())) {
    log::Errorf("Localization:SelectLocale => no locale at index {} of {}", index, locales_.size());
    return false;
  }
  // Returning before the save and the notices keeps a repeated choice from rebuilding screens.
  if (index == selected_) return true;
  selected_ = index;
  LoadTables();
  log::Infof("Localization:SelectLocale => '{}'", SelectedLocale().code);
  // The code is stored, not the index, so the choice survives a reordered list.
  if (saveSelection_) saveSelection_(SelectedLocale().code);
  Notify();
  return true;
}

bool Localization::SelectLocale(std::string_view code) {
  Initialize();
  const int index = LocaleList::IndexOf(locales_, code);
  if (index < 0) {
    log::Errorf("Localization:SelectLocale => locale '{}' is not offered", code);
    return false;
  }
  return SelectLocale(index);
}

std::string Localization::GetText(std::string_view key, const std::vector<std::string>& args,
                                  std::string_view table) {
  Initialize();
  std::optional<std::string> pattern;
  if (table_) pattern = table_->Find(table, key);
  // False when the whole table failed to load: LoadTables has logged that already, and a warning
  // for every entry English can supply would only repeat it.
  const bool missingHere = table_ && !pattern;
  if (!pattern && fallback_) pattern = fallback_->Find(table, key);
  if (missingHere || !pattern) {
    // Language, table and key together, such as "fr/Texts/play", so the same key in two tables is
    // reported separately.
    std::string id = SelectedLocale().code + "/" + std::string(table) + "/" + std::string(key);
    if (reportedMissing_.insert(id).second)
      log::Warnf("Localization:GetText => missing entry '{}' of table '{}' in '{}', showing {}", key, table,
                 SelectedLocale().code, pattern ? "English" : "the key");
  }
  if (!pattern) return std::string(key);
  return StringTable::Format(*pattern, args);
}

bool Localization::HasEntry(std::string_view key, std::string_view table) {
  Initialize();
  // English counts only when the selected language has no table at all; an entry GetText would
  // borrow from English gives false here.
  if (table_) return table_->Find(table, key).has_value();
  return fallback_ && fallback_->Find(table, key).has_value();
}

int Localization::AddLocaleChangedListener(Listener fn, std::shared_ptr<LifeToken> owner) {
  ListenerEntry e;
  e.id = nextListenerId_++;
  e.fn = std::move(fn);
  // An expired owner and an absent one both lock to null, so this flag tells a listener to drop
  // from one that lives until removed.
  e.owned = owner != nullptr;
  e.owner = owner;
  listeners_.push_back(std::move(e));
  return listeners_.back().id;
}

void Localization::RemoveLocaleChangedListener(int id) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
    if (it->id == id) {
      listeners_.erase(it);
      return;
    }
}

void Localization::Notify() {
  // Listeners may add or remove listeners (a screen rebuilding itself); walk the ids known now.
  std::vector<int> ids;
  for (const auto& l : listeners_) ids.push_back(l.id);
  // A copy, since a listener that calls Reset clears the list the reference points into.
  const LocaleInfo locale = SelectedLocale();
  for (int id : ids) {
    // Looked up afresh for each id because the previous call may have moved or erased entries. One
    // removed meanwhile is skipped; one added meanwhile waits for the next change.
    auto it = listeners_.begin();
    while (it != listeners_.end() && it->id != id) ++it;
    if (it == listeners_.end()) continue;
    if (it->owned) {
      auto owner = it->owner.lock();
      if (!owner || !owner->alive) {
        listeners_.erase(it);
        continue;
      }
    }
    Listener fn = it->fn;  // a copy: the listener may remove itself
    if (fn) fn(locale);
  }
}

}  // namespace qv
