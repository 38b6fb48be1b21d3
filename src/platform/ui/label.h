// A text element: rich text laid out in its rectangle, rendered once into a texture and reused.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/render/texture.h"
#include "platform/text/text_layout.h"
#include "platform/ui/graphic.h"

namespace qv {

class Label : public Graphic {
 public:
  Label();
  explicit Label(std::string_view text);

  // Content and look. The colour is the graphic's colour; tags such as <color=#ff0000> colour parts.
  const std::string& text() const { return text_; }
  void SetText(std::string_view t) { text_ = t; }
  // Size (pixels per em at the reference resolution), alignment, wrapping, best fit between two sizes.
  TextSettings settings;
  void SetFontSize(float px) { settings.fontSize = px; }
  void SetAlignment(TextAnchor a) { settings.alignment = a; }
  void SetWrap(bool on) { settings.wrap = on; }
  void SetAutoSize(bool on, float minSize, float maxSize) {
    settings.autoSize = on;
    settings.minSize = minSize;
    settings.maxSize = maxSize;
  }

  // Lays out and renders now when the text, its settings, its base colour or the box changed.
  // The layout pass calls it with the element's rectangle; alpha changes never re-render.
  void Refresh(Vec2 boxSize);
  // Height the text needs at `width` (auto-size off: at its font size), for layout groups.
  float PreferredHeight(float width);
  // The size picked by the last layout (the best fit when auto-size is on).
  int usedFontSize() const { return layout_.fontSize; }
  const TextLayout& textLayout() const { return layout_; }
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  // How many times the texture has been made, for checking the cache.
  int renderCount() const { return renders_; }

 protected:
  void Emit(DrawList& list, const UiVisit& v) override;

 private:
  std::string text_;
  TextLayout layout_;
  std::shared_ptr<Texture> texture_;
  bool hasImage_ = false;
  int renders_ = 0;
  // What the texture was made from.
  bool cached_ = false;
  std::string cachedText_;
  TextSettings cachedSettings_;
  Vec2 cachedBox_;
  // What the preferred height was measured for.
  bool measured_ = false;
  std::string measuredText_;
  TextSettings measuredSettings_;
  float measuredWidth_ = 0;
  float measuredHeight_ = 0;
};

}  // namespace qv
