/*
 * Lets an automation script inspect popups and find objects inside them. InstallFrameAutomation
 * registers two callbacks: one builds the popup section of a state dump, the other turns a name
 * into an object. Both look up the live manager each time they run, so nothing is cached between
 * calls, and both cope with there being no manager.
 */
#include "frame/frame_automation.h"

#include <string>

#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/interaction_blocker.h"
#include "frame/widgets/loader_view.h"
#include "platform/automation/script_driver.h"
#include "platform/automation/state_dump.h"
#include "platform/core/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"

namespace qv {
GameObject* FindInPopups(std::string_view nameOrPath) {
  AppPopupsManager* m = AppPopupsManager::Instance();
  if (!m || nameOrPath.empty()) return nullptr;
  // The list runs from bottom to top, so walking it backwards lets the uppermost popup win when
  // two contain a button of the same name.
  const std::vector<AppPopup*> visible = m->VisiblePopups();
  for (auto it = visible.rbegin(); it != visible.rend(); ++it)
    if (GameObject* g = ScriptDriver::FindActiveBelow(*(*it)->gameObject(), nameOrPath)) return g;
  return nullptr;
}

nlohmann::ordered_json DumpPopups() {
  nlohmann::ordered_json j;
  AppPopupsManager* m = AppPopupsManager::Instance();
  j["exists"] = m != nullptr;
  // Created as arrays up front, so without a manager they are dumped as [] and not as null.
  nlohmann::ordered_json showing = nlohmann::ordered_json::array();
  nlohmann::ordered_json visible = nlohmann::ordered_json::array();
  // The two lists can differ: "showing" holds the recorded ids, "visible" the popups on display,
  // whose "recorded" flag tells whether their id is in the record.
  if (m) {
    for (int id : m->ShowingPopupIds()) showing.push_back({{"id", id}, {"name", AppPopupsManager::PopupIdName(id)}});
    for (AppPopup* p : m->VisiblePopups())
      visible.push_back({{"name", p->gameObject()->name()},
                         {"id", p->popupId()},
                         {"recorded", m->IsPopupShowing(p->popupId())},
                         {"closing", p->isClosing()}});
  }
  j["showing"] = showing;
  j["visible"] = visible;
  j["canShowPopup"] = AppPopupsManager::canShowPopup();
  j["backdrop"] = m && m->imgBackdrop && m->imgBackdrop->gameObject()->activeSelf();
  LoaderView* loader = LoaderView::Instance();
  // The keys are written even without a loader, as false, 0 and an empty caption, so type 0 alone
  // does not prove that a loader exists.
  j["loader"] = {{"visible", loader && loader->IsVisible()},
                 {"type", loader ? static_cast<int>(loader->loaderType()) : 0},
                 {"caption", loader && loader->txtLoader ? loader->txtLoader->text() : std::string()}};
  InteractionBlocker* blocker = m ? m->interactionBlocker : nullptr;
  // "transparent" is also false when the blocker or its background is missing; read it together
  // with "visible".
  j["blocker"] = {{"visible", blocker && blocker->IsVisible()},
                  {"transparent", blocker && blocker->sceneBlockerBG && blocker->sceneBlockerBG->color.a <= 0}};
  return j;
}

void InstallFrameAutomation() {
  AddDumpSection("popups", [] { return DumpPopups(); });
  ScriptDriver::SetNameResolver([](std::string_view n) { return FindInPopups(n); });
}

}  // namespace qv
