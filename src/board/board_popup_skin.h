// Building blocks of the board's popups: the cream panel with its ribbon title, buttons whose
// captions follow the language, and the look of the board's labels.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/math.h"

namespace qv {

class AppPopup;
class Button;
class GameObject;
class Label;

namespace BoardPopupSkin {

// The popup's root (filling the popup layer) with its component's panel `goPopupView` of `size`.
GameObject* Panel(AppPopup& popup, GameObject* root, Vec2 size, float y = 0);
// A ribbon across the panel's top edge with a white title label bound to `key` (empty: no binding).
Label* Ribbon(GameObject* panel, std::string_view picture, float panelHeight, const std::string& key);
// A button with a white caption bound to `key`.
Button* KeyButton(const std::string& name, GameObject* parent, std::string_view picture, Vec2 pos, Vec2 size,
                  const std::string& key, float fontSize = 60);
// The room a video button (Images/UI/btn_video, whose picture draws the video icon in its left
// border) leaves for its captions: x of the room's centre and its width.
Vec2 VideoButtonRoom(const Button* button);
// Moves a video button's caption into that room, its middle `y` above the button's, `height` tall.
void PlaceVideoCaption(Button* button, float y, float height);
// A round icon button (pictures of Images/UI) without a caption.
Button* IconButton(const std::string& name, GameObject* parent, std::string_view picture, Vec2 pos, float size);
// A label bound to a localised entry.
Label* KeyText(const std::string& name, GameObject* parent, const std::string& key, Vec2 pos, Vec2 size, float fontSize,
               bool light = false);

}  // namespace BoardPopupSkin
}  // namespace qv
