/*
 * Builds UI objects in a common style from pictures, text and sizes. The builders stack: Rect
 * places an object, Picture and Text add an image or label to it, and CaptionButton combines both
 * under a button. SetPicture decides between sliced and plain drawing by looking the picture up in
 * a border table that is loaded on first use and then shared.
 */
#include "frame/widgets/ui_skin.h"

#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/assets/asset_paths.h"
#include "platform/assets/image_assets.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/safe_json.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"

namespace qv::UiSkin {
namespace {

// Slice borders by picture name, read once from the skin's own table.
const std::map<std::string, SliceBorder>& Slices() {
  // Loaded once per run, failures included: a missing or malformed table leaves an empty map, and
  // it is not read again.
  static const std::map<std::string, SliceBorder> slices = [] {
    std::map<std::string, SliceBorder> out;
    const std::optional<std::string> text = Assets::LoadText("Images/UI/slices");
    if (!text) {
      log::Warn("UiSkin:Slices => no Images/UI/slices.json; pictures stretch whole");
      return out;
    }
    const auto j = SafeJson::Parse(*text, "the UI skin");
    if (!j.is_object()) {
      log::Warn("UiSkin:Slices => Images/UI/slices.json is not a JSON object; pictures stretch whole");
      return out;
    }
    for (const auto& item : j.items()) {
      const auto& b = item.value();  // a plain reference: lambdas may not capture structured bindings in clang 14
      if (!b.is_object()) continue;
      // A border that is absent or not a number counts as 0, so an entry may list only the sides
      // it needs.
      auto num = [&](const char* k) {
        const auto it = b.find(k);
        return it != b.end() && it->is_number() ? it->get<float>() : 0.f;
      };
      out[item.key()] = SliceBorder{num("left"), num("bottom"), num("right"), num("top")};
    }
    return out;
  }();
  return slices;
}

}  // namespace

RectTransform* Rect(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
  RectLayout l;
  l.anchoredPosition = pos;
  l.sizeDelta = size;
  return RectTransform::Create(name, parent, l);
}

RectTransform* Stretched(const std::string& name, GameObject* parent) {
  RectTransform* rt = RectTransform::Create(name, parent);
  rt->Stretch();
  return rt;
}

void SetPicture(Image* image, std::string_view picture, Color fallback) {
  if (!image) return;
  const std::optional<Sprite> sprite = ImageAssets::LoadSprite(picture);
  if (!sprite) {
    // Clears any earlier sprite and slicing, so a reused image shows just the fallback colour.
    image->sprite = Sprite{};
    image->type = ImageType::Simple;
    image->color = fallback;
    return;
  }
  image->sprite = *sprite;
  // White leaves the picture untinted, replacing a fallback colour from an earlier failed load.
  image->color = Color::White();
  // The key must match the picture path exactly as the caller passes it.
  const auto it = Slices().find(std::string(picture));
  if (it != Slices().end()) {
    image->type = ImageType::Sliced;
    image->border = it->second;
  } else {
    image->type = ImageType::Simple;
  }
}

Image* Picture(const std::string& name, GameObject* parent, std::string_view picture, Vec2 pos, Vec2 size,
               Color fallback) {
  Image* img = Rect(name, parent, pos, size)->gameObject()->AddComponent<Image>();
  SetPicture(img, picture, fallback);
  return img;
}

Label* Text(const std::string& name, GameObject* parent, std::string_view text, Vec2 pos, Vec2 size, float fontSize,
            Color color, TextAnchor alignment) {
  Label* label = Rect(name, parent, pos, size)->gameObject()->AddComponent<Label>(text);
  label->SetFontSize(fontSize);
  label->SetAlignment(alignment);
  // At font size 60 the text may shrink to 36 to fit its box.
  label->SetAutoSize(true, fontSize * 0.6f, fontSize);
  label->settings.bold = true;
  label->color = color;
  // Labels take no touches, so a caption doesn't get in the way of the button beneath it.
  label->raycastTarget = false;
  return label;
}

Button* CaptionButton(const std::string& name, GameObject* parent, std::string_view picture, Vec2 pos, Vec2 size,
                      std::string_view caption, float fontSize) {
  Image* img = Picture(name, parent, picture, pos, size, Color{0.3f, 0.7f, 0.3f, 1});
  // A button drawn lower than its picture scales the picture's borders with it, so its rounded
  // ends (and an icon drawn in a border) keep their shape instead of being squeezed flat.
  const float pictureH = img->sprite.sourceRect().h;
  // A picture 200 high drawn at 100 gets a multiplier of 2, which halves its borders. Pictures
  // drawn at full height or taller keep the default, as do unsliced ones, including the fallback
  // quad.
  if (img->type == ImageType::Sliced && size.y > 0 && pictureH > size.y) img->pixelsPerUnitMultiplier = pictureH / size.y;
  Button* button = img->gameObject()->AddComponent<Button>();
  if (!caption.empty()) {
    // The caption sits above the button's bottom shadow.
    Text("txtCaption", img->gameObject(), caption, {0, size.y * 0.04f}, {size.x * 0.8f, size.y * 0.62f}, fontSize,
         kTextLight);
  }
  return button;
}

}  // namespace qv::UiSkin
