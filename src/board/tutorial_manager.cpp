/*
 * Shows and hides a level's tutorial by switching the explanation box, the world dim and the
 * manager's own object together. Awake and ShowTutorialLevel both start the one-time label setup,
 * so either may run first.
 */
#include "board/tutorial_manager.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/label.h"
#include "state/game_helper.h"

namespace qv {

namespace {
// Searches depth first, the object itself before its children, so a box with several labels yields
// the first one in child order.
Label* FindLabel(GameObject* obj) {
  if (!obj) return nullptr;
  if (auto* l = obj->GetComponent<Label>()) return l;
  for (size_t i = 0; i < obj->childCount(); ++i)
    if (Label* l = FindLabel(obj->child(i))) return l;
  return nullptr;
}
}  // namespace

void TutorialManager::DataInitialization() {
  // A found label ends the setup for good; while none was found, the next call searches again.
  if (_txtInfo || !goTutorialInfo) return;
  _txtInfo = FindLabel(goTutorialInfo);
  UpdateCanvasSortingLayer(goTutorialInfo, "TutUI", 10, true);
}

void TutorialManager::ShowTutorialLevel(int level) {
  DataInitialization();
  const std::string entry = EntryFor(level);
  // A level without an entry leaves the label's text as it was, and the box still opens.
  if (_txtInfo && !entry.empty()) GameHelper::SetLocalizationData(*_txtInfo->gameObject(), entry, "Texts");
  if (goTutorialInfo) goTutorialInfo->SetActive(true);
  if (goWorldDim) goWorldDim->SetActive(true);
  gameObject()->SetActive(true);
  log::Infof("TutorialManager:ShowTutorialLevel => {}", level);
}

void TutorialManager::HideTutorial() {
  if (goTutorialInfo) goTutorialInfo->SetActive(false);
  if (goWorldDim) goWorldDim->SetActive(false);
  gameObject()->SetActive(false);
}

bool TutorialManager::IsVisible() const { return gameObject()->activeSelf(); }

std::string TutorialManager::EntryFor(int level) const {
  const auto it = _levelsInfo.find(level);
  return it == _levelsInfo.end() ? std::string() : it->second;
}

}  // namespace qv
