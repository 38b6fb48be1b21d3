// The game's UI skin: pictures under Images/UI (nine-sliced where the art says so), labels in the
// skin's colours and buttons with captions, for the frame's own popups and widgets.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/text/text_layout.h"

namespace qv {

class Button;
class GameObject;
class Image;
class Label;
class RectTransform;

namespace UiSkin {

// Colours of the skin: the dark brown of text on the cream panels, white captions, the backdrop.
constexpr Color kTextDark{0.35f, 0.20f, 0.06f, 1};
constexpr Color kTextLight{1, 1, 1, 1};
constexpr Color kBackdrop{0.02f, 0.03f, 0.08f, 0.72f};

// A centred UI object of `size` at `pos` (canvas units from the parent's centre).
RectTransform* Rect(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size);
// A UI object filling its parent.
RectTransform* Stretched(const std::string& name, GameObject* parent);

// The picture ("Images/UI/panel") on a new object, sliced when the skin gives it borders. A missing
// picture logs and draws a plain quad in `fallback`, so the screen stays usable.
Image* Picture(const std::string& name, GameObject* parent, std::string_view picture, Vec2 pos, Vec2 size,
               Color fallback = Color{0.9f, 0.85f, 0.75f, 1});
// Gives an existing image the picture (and its slice borders).
void SetPicture(Image* image, std::string_view picture, Color fallback = Color{0.9f, 0.85f, 0.75f, 1});

// A bold label filling a new object of `size` at `pos`, shrinking between 60 % and 100 % of its size.
Label* Text(const std::string& name, GameObject* parent, std::string_view text, Vec2 pos, Vec2 size, float fontSize,
            Color color = kTextDark, TextAnchor alignment = TextAnchor::MiddleCenter);

// A skin button with a caption label "txtCaption" (empty caption: none).
Button* CaptionButton(const std::string& name, GameObject* parent, std::string_view picture, Vec2 pos, Vec2 size,
                      std::string_view caption, float fontSize = 60);

}  // namespace UiSkin
}  // namespace qv
