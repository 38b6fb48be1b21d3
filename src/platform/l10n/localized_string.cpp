/*
 * Resolves a table, key and arguments to text and pushes it to its handlers whenever any of these
 * or the language changes. It listens to Localization only while it has handlers: the first
 * Subscribe hooks it, and losing the last handler unhooks it. Without handlers, changes cost no
 * lookup and the text is resolved on request.
 */
#include "platform/l10n/localized_string.h"

#include "platform/l10n/localization.h"

namespace qv {

LocalizedString::~LocalizedString() { Unhook(); }

// Handlers belong to the receiving object: its own stay and are told the new text, and those of
// the source are not taken over.
LocalizedString& LocalizedString::operator=(const LocalizedString& o) {
  if (this == &o) return *this;
  table_ = o.table_;
  key_ = o.key_;
  args_ = o.args_;
  RefreshString();
  return *this;
}

void LocalizedString::SetEntry(std::string table, std::string key) {
  table_ = std::move(table);
  key_ = std::move(key);
  RefreshString();
}

void LocalizedString::SetArguments(std::vector<std::string> args) {
  args_ = std::move(args);
  RefreshString();
}

void LocalizedString::SetArgument(size_t index, std::string value) {
  // Gaps become empty strings: index 2 on a one-argument list gives three, with the middle one
  // empty.
  if (index >= args_.size()) args_.resize(index + 1);
  args_[index] = std::move(value);
  RefreshString();
}

std::string LocalizedString::GetLocalizedString() const {
  if (key_.empty()) return {};
  return Localization::Get().GetText(key_, args_, table_.empty() ? Localization::kTexts : table_);
}

int LocalizedString::Subscribe(Handler fn, std::shared_ptr<LifeToken> owner) {
  Entry e;
  e.id = nextId_++;
  e.fn = std::move(fn);
  e.owned = owner != nullptr;
  e.owner = owner;
  handlers_.push_back(e);
  Hook();
  // The new handler gets the current text at once. The call uses the local entry, so a handler
  // that changes the list cannot disturb it.
  if (e.fn) e.fn(GetLocalizedString());
  return e.id;
}

void LocalizedString::Unsubscribe(int id) {
  for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
    if (it->id == id) {
      handlers_.erase(it);
      break;
    }
  if (handlers_.empty()) Unhook();
}

void LocalizedString::UnsubscribeAll() {
  handlers_.clear();
  Unhook();
}

bool LocalizedString::OwnerGone(const Entry& e) const {
  if (!e.owned) return false;
  auto owner = e.owner.lock();
  return !owner || !owner->alive;
}

void LocalizedString::RefreshString() {
  if (handlers_.empty()) return;
  const std::string text = GetLocalizedString();
  std::vector<int> ids;
  for (const auto& h : handlers_) ids.push_back(h.id);
  for (int id : ids) {
    auto it = handlers_.begin();
    while (it != handlers_.end() && it->id != id) ++it;
    if (it == handlers_.end()) continue;
    if (OwnerGone(*it)) {
      handlers_.erase(it);
      continue;
    }
    Handler fn = it->fn;
    if (fn) fn(text);
  }
  // Dropping handlers of dead owners may have emptied the list.
  if (handlers_.empty()) Unhook();
}

void LocalizedString::Hook() {
  // Zero means not hooked; Localization numbers its listeners from 1.
  if (localeListener_ != 0) return;
  // The callback holds a bare this and no owner token, so the destructor has to unhook it.
  localeListener_ = Localization::Get().AddLocaleChangedListener([this](const LocaleInfo&) { RefreshString(); });
}

void LocalizedString::Unhook() {
  if (localeListener_ == 0) return;
  Localization::Get().RemoveLocaleChangedListener(localeListener_);
  localeListener_ = 0;
}

}  // namespace qv
