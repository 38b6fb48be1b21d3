// Binds a label to an entry of a localisation table, so its text follows the chosen language.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/l10n/localized_string.h"

namespace qv {

class GameObject;
class Label;

class LocalizedText : public Component {
 public:
  // Binds the label on `obj` (or the first below it) to the entry; nullptr when there is no label.
  static LocalizedText* Bind(GameObject& obj, const std::string& key, const std::string& table = "Texts");
  // Stops following an entry: the label keeps whatever is written into it next.
  static void Detach(GameObject& obj);
  // Fills the state store's SetLocalizationData hook with Bind.
  static void InstallHook();

  void SetEntry(const std::string& table, const std::string& key);
  void SetArguments(std::vector<std::string> args);
  void Clear();
  const LocalizedString& entry() const { return string_; }

  Label* label = nullptr;

 private:
  LocalizedString string_;
};

}  // namespace qv
