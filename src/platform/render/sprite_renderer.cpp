/*
 * Turns a sprite and its object's transform into at most one world-space draw item, with the same
 * local rectangle serving drawing, world bounds and the screen rectangle.
 */
#include "platform/render/sprite_renderer.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/renderer2d.h"
#include "platform/render/sort_key.h"

namespace qv {

Rect SpriteRenderer::localRect() const {
  const Vec2 s = drawSize();
  // The pivot ends up at the local origin: a 2 by 1 sprite with pivot (0.5, 0.5) gives x -1, y
  // -0.5.
  return {-sprite.pivot.x * s.x, -sprite.pivot.y * s.y, s.x, s.y};
}

Rect SpriteRenderer::worldBounds() const { return gameObject()->localToWorld().ApplyRect(localRect()); }

SortKey SpriteRenderer::sortKey() const {
  SortKey k;
  k.layer = SortingLayers::IndexOf(sortingLayerName);
  k.order = sortingOrder;
  k.depth = gameObject()->worldDepth();
  return k;
}

void SpriteRenderer::CollectDrawItems(DrawList& list) {
  const Rect local = localRect();
  if (local.w == 0 || local.h == 0 || color.a <= 0) return;
  DrawItem item;
  item.texture = sprite.texture.get();
  item.src = sprite.sourceRect();
  Affine2D quad = DrawItem::WorldQuad(gameObject()->localToWorld(), local);
  // Mirroring inside the unit square keeps the quad where it was.
  if (flipX) quad = quad * Affine2D{-1, 0, 0, 1, 1, 0};
  // Here y becomes 1 - y, so 0.25 lands on 0.75 and the two edges swap.
  if (flipY) quad = quad * Affine2D{1, 0, 0, -1, 0, 1};
  item.quad = quad;
  item.space = DrawSpace::World;
  item.color = color;
  item.key = sortKey();
  list.Add(item);
}

std::optional<Rect> SpriteRenderer::ScreenRect() const {
  const Rect local = localRect();
  // Colour is not tested here, so a fully transparent sprite still reports its rectangle although
  // it adds no draw item.
  if (local.w == 0 || local.h == 0) return std::nullopt;
  return Engine::Get().renderer().LocalRectToScreen(gameObject()->localToWorld(), local);
}

}  // namespace qv
