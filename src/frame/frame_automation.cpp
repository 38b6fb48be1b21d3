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
namespace {

bool Usable(const GameObject& o) { return o.activeInHierarchy() && !o.destroyPending(); }

GameObject* ByName(GameObject& o, std::string_view name) {
  if (!Usable(o)) return nullptr;
  if (o.name() == name) return &o;
  for (const auto& ch : o.children())
    if (GameObject* g = ByName(*ch, name)) return g;
  return nullptr;
}

// Follows "a/b/c" below `o`, trying every child of a matching name.
GameObject* Follow(GameObject& o, std::string_view path) {
  if (!Usable(o)) return nullptr;
  if (path.empty()) return &o;
  const size_t slash = path.find('/');
  const std::string_view part = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  for (const auto& ch : o.children())
    if (ch->name() == part)
      if (GameObject* g = Follow(*ch, rest)) return g;
  return nullptr;
}

GameObject* PathAnywhere(GameObject& o, std::string_view first, std::string_view rest) {
  if (!Usable(o)) return nullptr;
  if (o.name() == first)
    if (GameObject* g = Follow(o, rest)) return g;
  for (const auto& ch : o.children())
    if (GameObject* g = PathAnywhere(*ch, first, rest)) return g;
  return nullptr;
}

}  // namespace

GameObject* FindInPopups(std::string_view nameOrPath) {
  AppPopupsManager* m = AppPopupsManager::Instance();
  if (!m || nameOrPath.empty()) return nullptr;
  const std::vector<AppPopup*> visible = m->VisiblePopups();
  const size_t slash = nameOrPath.find('/');
  for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
    GameObject& root = *(*it)->gameObject();
    GameObject* g = nullptr;
    if (slash == std::string_view::npos) {
      g = ByName(root, nameOrPath);
    } else {
      g = PathAnywhere(root, nameOrPath.substr(0, slash), nameOrPath.substr(slash + 1));
    }
    if (g) return g;
  }
  return nullptr;
}

nlohmann::ordered_json DumpPopups() {
  nlohmann::ordered_json j;
  AppPopupsManager* m = AppPopupsManager::Instance();
  j["exists"] = m != nullptr;
  nlohmann::ordered_json showing = nlohmann::ordered_json::array();
  nlohmann::ordered_json visible = nlohmann::ordered_json::array();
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
  j["loader"] = {{"visible", loader && loader->IsVisible()},
                 {"type", loader ? static_cast<int>(loader->loaderType()) : 0},
                 {"caption", loader && loader->txtLoader ? loader->txtLoader->text() : std::string()}};
  InteractionBlocker* blocker = m ? m->interactionBlocker : nullptr;
  j["blocker"] = {{"visible", blocker && blocker->IsVisible()},
                  {"transparent", blocker && blocker->sceneBlockerBG && blocker->sceneBlockerBG->color.a <= 0}};
  return j;
}

void InstallFrameAutomation() {
  AddDumpSection("popups", [] { return DumpPopups(); });
  ScriptDriver::SetNameResolver([](std::string_view n) { return FindInPopups(n); });
}

}  // namespace qv
