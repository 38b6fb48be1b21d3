// The localisation service: the offered languages, the selected one, its texts and change notices.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/handle.h"
#include "platform/l10n/locale_list.h"
#include "platform/l10n/string_table.h"

namespace qv {

class Localization {
 public:
  // The table the game's screens read from.
  static constexpr std::string_view kTexts = "Texts";
  // The table that stands in for entries a broken locale file cannot give.
  static constexpr std::string_view kFallbackCode = "en";

  static Localization& Get();

  // Start-up: reads the locale list and picks the first language: the one saved by the selection
  // store, else the system's ($LC_ALL, $LC_MESSAGES, $LANG), else the first of the list. Calling it
  // again does nothing; Reset() forgets everything (tests, a new asset root).
  void Initialize();
  bool IsInitialized() const { return initialized_; }
  void Reset();

  // Where the chosen language is kept between runs (the app wires it to the preference store).
  using LoadSelection = std::function<std::string()>;
  using SaveSelection = std::function<void(const std::string& code)>;
  void SetSelectionStore(LoadSelection load, SaveSelection save);

  // The languages in popup order, and the selected one.
  const std::vector<LocaleInfo>& AvailableLocales() const { return locales_; }
  int SelectedLocaleIndex() const { return selected_; }
  const LocaleInfo& SelectedLocale() const;
  // Switches the language (initialising first when needed), makes it the text's locale hint and
  // tells every listener; the same
  // language again does nothing. False (with a log line) for an index or code not in the list.
  bool SelectLocale(int index);
  bool SelectLocale(std::string_view code);

  // The entry filled with its positional arguments. An entry the language lacks shows the English
  // text, one English lacks too shows its key (either logged once per language and key); before
  // initialisation the service initialises itself. HasEntry tells whether the language has it.
  std::string GetText(std::string_view key, const std::vector<std::string>& args = {},
                      std::string_view table = kTexts);
  bool HasEntry(std::string_view key, std::string_view table = kTexts);

  // Language changes. A listener whose owner (a component's or object's life token) is gone is
  // skipped and dropped, so screens need not unsubscribe when they are destroyed.
  using Listener = std::function<void(const LocaleInfo& locale)>;
  int AddLocaleChangedListener(Listener fn, std::shared_ptr<LifeToken> owner = nullptr);
  template <class Owner>
  int AddLocaleChangedListener(Owner* owner, Listener fn) {
    return AddLocaleChangedListener(std::move(fn), owner ? owner->lifeToken() : nullptr);
  }
  void RemoveLocaleChangedListener(int id);
  size_t listenerCount() const { return listeners_.size(); }

 private:
  Localization() = default;
  void LoadTables();
  static std::optional<StringTable> LoadTable(const std::string& code);
  void Notify();

  struct ListenerEntry {
    int id = 0;
    Listener fn;
    std::weak_ptr<LifeToken> owner;
    bool owned = false;
  };

  bool initialized_ = false;
  std::vector<LocaleInfo> locales_;
  int selected_ = -1;
  std::optional<StringTable> table_;     // the selected language's texts
  std::optional<StringTable> fallback_;  // English, for a language whose file is broken
  bool tableBroken_ = false;
  std::set<std::string, std::less<>> reportedMissing_;
  LoadSelection loadSelection_;
  SaveSelection saveSelection_;
  std::vector<ListenerEntry> listeners_;
  int nextListenerId_ = 1;
};

}  // namespace qv
