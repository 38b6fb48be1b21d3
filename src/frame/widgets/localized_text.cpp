/*
 * Keeps a label's text in step with a localisation entry by subscribing to a string object and
 * writing each value it delivers. Bind finds or adds the component beside the label, and Detach
 * clears the entry so that plain text can be set. InstallHook offers Bind to the state store, with
 * "Texts" for an empty table name.
 */
#include "frame/widgets/localized_text.h"

#include "platform/core/game_object.h"
#include "platform/ui/label.h"
#include "state/game_helper.h"

namespace qv {

LocalizedText* LocalizedText::Bind(GameObject& obj, const std::string& key, const std::string& table) {
  Label* label = obj.GetComponentInChildren<Label>(true);
  if (!label) return nullptr;
  GameObject* host = label->gameObject();
  LocalizedText* text = host->GetComponent<LocalizedText>();
  if (!text) text = host->AddComponent<LocalizedText>();
  text->label = label;
  text->SetEntry(table, key);
  return text;
}

void LocalizedText::Detach(GameObject& obj) {
  if (Label* label = obj.GetComponentInChildren<Label>(true))
    if (auto* text = label->gameObject()->GetComponent<LocalizedText>()) text->Clear();
}

void LocalizedText::InstallHook() {
  GameHelper::Hooks().setLocalizationData = [](GameObject& obj, const std::string& entry, const std::string& table) {
    return Bind(obj, entry, table.empty() ? std::string("Texts") : table) != nullptr;
  };
}

void LocalizedText::SetEntry(const std::string& table, const std::string& key) {
  // The old subscription goes first, or rebinding would leave two callbacks writing to one label.
  string_.UnsubscribeAll();
  string_.SetEntry(table, key);
  // Held weakly because the label may be destroyed before the callback runs.
  WeakRef<Label> weak(label);
  string_.Subscribe([weak](const std::string& t) {
    if (Label* l = weak.get()) l->SetText(t);
  }, lifeToken());
}

void LocalizedText::SetArguments(std::vector<std::string> args) { string_.SetArguments(std::move(args)); }

void LocalizedText::Clear() {
  string_.UnsubscribeAll();
  string_.SetEntry("", "");
}

}  // namespace qv
