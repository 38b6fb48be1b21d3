#include "platform/ui/label.h"

#include <cstring>

#include <SDL.h>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/text/text_rasterizer.h"

namespace qv {

Label::Label() { raycastTarget = false; }

Label::Label(std::string_view text) : Label() { text_ = text; }

void Label::Refresh(Vec2 box) {
  TextSettings s = settings;
  // Alpha is applied when drawing, so fades do not re-render the text.
  s.color = {color.r, color.g, color.b, 1};
  if (cached_ && cachedText_ == text_ && cachedSettings_ == s && cachedBox_ == box) return;
  cached_ = true;
  cachedText_ = text_;
  cachedSettings_ = s;
  cachedBox_ = box;

  layout_ = TextLayouter::Layout(text_, s, box.x, box.y);
  const TextImage img = TextRasterizer::Render(layout_);
  hasImage_ = !img.empty();
  if (!hasImage_) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, img.width, img.height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    log::Errorf("Label:Refresh => no surface {}x{}: {}", img.width, img.height, SDL_GetError());
    hasImage_ = false;
    return;
  }
  const size_t row = static_cast<size_t>(img.width) * 4;
  for (int y = 0; y < img.height; ++y)
    std::memcpy(static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                img.rgba.data() + static_cast<size_t>(y) * row, row);
  ++renders_;
  // Re-using the texture object lets painters re-upload in place.
  if (texture_)
    hasImage_ = texture_->Replace(surface);
  else
    texture_ = Texture::FromSurface(surface, "label:" + gameObject()->name());
  hasImage_ = hasImage_ && texture_;
}

float Label::PreferredHeight(float width) {
  TextSettings s = settings;
  s.autoSize = false;
  if (!(measured_ && measuredText_ == text_ && measuredSettings_ == s && measuredWidth_ == width)) {
    measured_ = true;
    measuredText_ = text_;
    measuredSettings_ = s;
    measuredWidth_ = width;
    measuredHeight_ = text_.empty() ? 0.f : static_cast<float>(TextLayouter::Layout(text_, s, width, 0).height);
  }
  return measuredHeight_;
}

void Label::Emit(DrawList& list, const UiVisit& v) {
  Refresh({v.rect.w, v.rect.h});
  if (!hasImage_ || text_.empty()) return;
  const Rect& r = v.rect;
  const float hf = HorizontalFactor(settings.alignment), vf = VerticalFactor(settings.alignment);
  // The text block sits in the box by the alignment; its lines are aligned inside the block.
  const float x = r.x + (r.w - static_cast<float>(layout_.width)) * hf;
  const float top = r.yMax() - (r.h - static_cast<float>(layout_.height)) * vf;
  const float tw = static_cast<float>(texture_->width()), th = static_cast<float>(texture_->height());
  DrawItem item = MakeItem(v);
  item.texture = texture_.get();
  item.src = {0, 0, tw, th};
  item.color = {stateTint().r, stateTint().g, stateTint().b, drawColor().a};
  item.quad = DrawItem::WorldQuad(v.toScreen, {x, top - th, tw, th});
  list.Add(item);
}

}  // namespace qv
