// The shared look of the account popups: a cream panel with a ribbon title and a wrapped body,
// built from the skin pictures; the popups add their own buttons below the body.
#pragma once

#include <string>

namespace qv {

class AppPopup;
class Button;
class GameObject;
class Label;

struct AccountPopupView {
  GameObject* root = nullptr;
  GameObject* panel = nullptr;
  Label* txtTitle = nullptr;
  Label* txtBody = nullptr;
  float height = 0;

  static constexpr float kWidth = 900;

  // Builds the popup's object (hidden later by the registry) with `popup` on it; `bodyHeight` is
  // the room of the body text, `buttonsHeight` the room below it.
  static AccountPopupView Build(const std::string& name, GameObject* parent, AppPopup* popup, const char* titleKey,
                                const char* bodyKey, float bodyHeight, float buttonsHeight);
  // A skin button at `y` (from the panel's centre) with a localised caption.
  Button* AddButton(const std::string& name, const char* picture, float x, float y, float width,
                    const char* captionKey, float fontSize = 58) const;
  // The round close button at the panel's top right corner.
  Button* AddCloseButton() const;
};

}  // namespace qv
