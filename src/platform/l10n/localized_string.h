// One localised entry with its positional arguments; tells its subscribers each time its text changes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/handle.h"

namespace qv {

class LocalizedString {
 public:
  LocalizedString() = default;
  LocalizedString(std::string table, std::string key) : table_(std::move(table)), key_(std::move(key)) {}
  ~LocalizedString();
  // A copy names the same entry with the same arguments, without the subscribers.
  LocalizedString(const LocalizedString& o) : table_(o.table_), key_(o.key_), args_(o.args_) {}
  LocalizedString& operator=(const LocalizedString& o);

  // The entry ("Texts", "popup_win_title_"); changing it refreshes the subscribers' text.
  void SetEntry(std::string table, std::string key);
  const std::string& table() const { return table_; }
  const std::string& key() const { return key_; }
  bool empty() const { return key_.empty(); }

  // Positional arguments: {0} is the first.
  void SetArguments(std::vector<std::string> args);
  void SetArgument(size_t index, std::string value);  // grows the list when needed
  const std::vector<std::string>& arguments() const { return args_; }

  // The current text in the selected language.
  std::string GetLocalizedString() const;

  // Called at once with the current text, then on every change of the language, the entry or an
  // argument, until unsubscribed or the owner (a life token) is gone.
  using Handler = std::function<void(const std::string& text)>;
  int Subscribe(Handler fn, std::shared_ptr<LifeToken> owner = nullptr);
  void Unsubscribe(int id);
  void UnsubscribeAll();
  size_t subscriberCount() const { return handlers_.size(); }

  // Sends the current text to every subscriber.
  void RefreshString();

 private:
  struct Entry {
    int id = 0;
    Handler fn;
    std::weak_ptr<LifeToken> owner;
    bool owned = false;
  };
  bool OwnerGone(const Entry& e) const;
  void Hook();
  void Unhook();

  std::string table_;
  std::string key_;
  std::vector<std::string> args_;
  std::vector<Entry> handlers_;
  int nextId_ = 1;
  int localeListener_ = 0;  // our listener on the service while anyone subscribes
};

}  // namespace qv
