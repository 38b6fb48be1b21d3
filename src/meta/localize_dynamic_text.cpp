/*
 * Keeps a label showing a localized entry filled with arguments. Attach stores the entry and its
 * numbers, then OnEnable turns them into string arguments and subscribes the label to the entry's
 * text. OnDisable drops the subscription but keeps the arguments, so enabling again only has to
 * subscribe.
 */
#include "meta/localize_dynamic_text.h"

#include <fmt/format.h>

#include "platform/core/game_object.h"
#include "platform/core/handle.h"
#include "platform/core/log.h"
#include "platform/ui/label.h"

namespace qv {

LocalizeDynamicText* LocalizeDynamicText::Attach(GameObject& obj, const std::string& key, std::vector<int64_t> params,
                                                 const std::string& table) {
  Label* label = obj.GetComponentInChildren<Label>(true);
  if (!label) {
    log::Errorf("LocalizeDynamicText:Attach => no label under {}", obj.name());
    return nullptr;
  }
  GameObject* host = label->gameObject();
  // A component already on the label is reused, so attaching again changes the entry instead of
  // adding a second writer.
  LocalizeDynamicText* t = host->GetComponent<LocalizeDynamicText>();
  if (!t) t = host->AddComponent<LocalizeDynamicText>();
  // OnEnable returns early while a subscriber exists, so the old one has to go first.
  t->localizedString.UnsubscribeAll();
  t->textComp = label;
  t->listParams = std::move(params);
  t->localizedString.SetEntry(table, key);
  t->argsSet_ = false;
  t->configured_ = true;
  // A reused component is already enabled, and a new one stops at the configured_ check if enabled
  // during AddComponent, so the call is made by hand.
  if (t->isActiveAndEnabled()) t->OnEnable();
  return t;
}

void LocalizeDynamicText::OnEnable() {
  if (!configured_) return;  // Attach fills it first
  if (!argsSet_) {
    if (listParams.empty()) {
      log::Errorf("LocalizeDynamicText:listParams can not be Empty! {}", gameObject() ? gameObject()->name() : "");
      listParams.push_back(1);
    }
    std::vector<std::string> args;
    for (int64_t p : listParams) args.push_back(std::to_string(p));
    localizedString.SetArguments(std::move(args));
    argsSet_ = true;
  }
  if (localizedString.subscriberCount() > 0) return;
  WeakRef<Label> weak(textComp);
  localizedString.Subscribe([weak](const std::string& t) {
    if (Label* l = weak.get()) l->SetText(t);
  }, lifeToken());
}

void LocalizeDynamicText::OnDisable() { localizedString.UnsubscribeAll(); }

std::string LocalizeDynamicText::text() const { return localizedString.GetLocalizedString(); }

void LocalizeDynamicText::UpdateValue(const std::string& value, size_t idx) {
  // A new component has no arguments until OnEnable has run; an update before that is logged and
  // dropped.
  if (idx >= localizedString.arguments().size()) {
    log::Errorf("LocalizeDynamicText1:index out of bounds! {} size {}", idx, localizedString.arguments().size());
    return;
  }
  localizedString.SetArgument(idx, value);
}

void LocalizeDynamicText::UpdateValue(int64_t value, size_t idx) {
  if (idx >= localizedString.arguments().size()) {
    log::Errorf("LocalizeDynamicText2:index out of bounds! {} size {}", idx, localizedString.arguments().size());
    return;
  }
  localizedString.SetArgument(idx, std::to_string(value));
}

void LocalizeDynamicText::UpdateValue(int64_t value, size_t idx, const std::string& hexColor) {
  if (idx >= localizedString.arguments().size()) {
    log::Errorf("LocalizeDynamicText3:index out of bounds! {} size {}", idx, localizedString.arguments().size());
    return;
  }
  // Value 5 with "#FF0000" becomes "<color=#FF0000>5</color>".
  localizedString.SetArgument(idx, fmt::format("<color={0}>{1}</color>", hexColor, value));
}

}  // namespace qv
