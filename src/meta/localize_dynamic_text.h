// Fills numbers (and strings) into a localised entry on a label; the text follows the language.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/l10n/localized_string.h"

namespace qv {

class GameObject;
class Label;

class LocalizeDynamicText : public Component {
 public:
  // A dynamic text on the label of `obj` (or the first below it) for the entry, with the arguments.
  static LocalizeDynamicText* Attach(GameObject& obj, const std::string& key, std::vector<int64_t> params,
                                     const std::string& table = "Texts");

  void UpdateValue(const std::string& value, size_t idx);
  void UpdateValue(int64_t value, size_t idx);
  void UpdateValue(int64_t value, size_t idx, const std::string& hexColor);

  const std::vector<std::string>& arguments() const { return localizedString.arguments(); }
  std::string text() const;

  void OnEnable() override;
  void OnDisable() override;

  // Wired by the builder
  LocalizedString localizedString;
  Label* textComp = nullptr;
  std::vector<int64_t> listParams;

 private:
  bool argsSet_ = false;
  bool configured_ = false;
};

}  // namespace qv
