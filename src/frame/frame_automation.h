// What the automation driver sees of the frame: the dump's "popups" section, and `tap NAME`
// reaching the buttons of the popups on top of the screen first.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace qv {

class GameObject;

// {"showing": [ids recorded], "visible": [popups bottom to top], "canShowPopup", "backdrop",
//  "loader": {"visible", "type", "caption"}, "blocker": {"visible", "transparent"}}
nlohmann::ordered_json DumpPopups();
// An active object of a visible popup, top popup first: a name anywhere in it, or a path from the
// popup's own name ("AlertPopup/goPopupView/btnOk") or from any object inside it. nullptr otherwise.
GameObject* FindInPopups(std::string_view nameOrPath);
// Registers both with the automation driver.
void InstallFrameAutomation();

}  // namespace qv
