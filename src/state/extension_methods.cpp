// ExtensionMethods: the parts that are not templates.
#include "state/extension_methods.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace qv {

std::string ExtensionMethods::Replace(std::string_view text, std::string_view oldValue, std::string_view newValue,
                                      size_t startIndex) {
  if (startIndex > text.size() || oldValue.empty()) return std::string(text);
  const size_t at = text.find(oldValue, startIndex);
  if (at == std::string_view::npos) return std::string(text);
  std::string out(text);
  out.erase(at, oldValue.size());
  out.insert(startIndex, newValue);
  return out;
}

void ExtensionMethods::ClearAllChildren(GameObject* parent) {
  if (!parent) return;
  for (size_t i = parent->childCount(); i-- > 0;) GameObject::Destroy(parent->child(i));
}

void ExtensionMethods::SetActiveAllChildren(GameObject* parent, bool active) {
  if (!parent) return;
  for (size_t i = 0; i < parent->childCount(); ++i) parent->child(i)->SetActive(active);
}

void ExtensionMethods::SetParentWithPosition(GameObject* obj, GameObject* parent, Vec3 localPosition) {
  if (!obj) return;
  obj->SetParent(parent);
  obj->SetLocalPosition(localPosition);
}

std::optional<int> ExtensionMethods::Last(const IntRange& range) {
  if (range.count == 0) {
    log::Error("Range is invalid");
    return std::nullopt;
  }
  return range.first + range.count - 1;
}

std::mt19937_64& ExtensionMethods::Random() {
  if (Engine* e = Engine::Current()) return e->random();
  static std::mt19937_64 own{std::random_device{}()};
  return own;
}

bool ExtensionMethods::Contains(const IntRange& range, int n) {
  return range.first <= n && n < range.first + range.count;
}

}  // namespace qv
