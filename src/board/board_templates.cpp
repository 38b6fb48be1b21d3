/*
 * Builds four object trees in code and registers their builder functions by name, so a tile, a
 * tray cell, the tutorial hand or the match effect can be asked for as a template. A tile is
 * assembled while inactive and switched on once its parts point at each other. The hand and the
 * effect start their own tweens as they are built, and the effect also removes itself. Another
 * part merges the board's sorting layers with those already known, keeping the board's order
 * lowest.
 */
#include "board/board_templates.h"

#include <algorithm>

#include "board/item_tile.h"
#include "board/item_tile_collision_check.h"
#include "board/item_tile_slot.h"
#include "platform/assets/image_assets.h"
#include "platform/assets/templates.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/box_collider2d.h"
#include "platform/render/sort_key.h"
#include "platform/render/sprite_renderer.h"
#include "platform/tween/sequence.h"
#include "platform/tween/transform_tweens.h"

namespace qv {

namespace {

// Tile picture geometry (Images/Board/board.json): a 160 px face inside the 168x180 picture, its
// centre 8 px above the picture's.
constexpr float kFacePx = 160;
constexpr float kFaceCentreAbovePx = 8;

// A picture that fails to load gives an empty sprite, still with its scale set, so building goes
// on without the art.
Sprite Picture(const std::string& name, float ppu) {
  Sprite s = ImageAssets::LoadSprite(name).value_or(Sprite{});
  s.pixelsPerUnit = ppu;
  return s;
}

SpriteRenderer* AddSprite(GameObject* parent, const std::string& name, const Sprite& sprite, Vec3 pos) {
  GameObject* go = GameObject::Create(name, parent);
  go->SetLocalPosition(pos);
  return go->AddComponent<SpriteRenderer>(sprite);
}

GameObject* BuildTile(GameObject* parent) {
  // 160 px over 1.14 units gives about 140.35 pixels per unit. Being static, the scale and both
  // pictures are worked out for the first tile and reused by later ones.
  static const float ppu = kFacePx / BoardTemplates::kFaceUnits;
  static const Sprite bgArt = Picture("Images/Board/tile_bg", ppu);
  static const Sprite shadowArt = Picture("Images/Board/tile_shadow", ppu);
  GameObject* tile = GameObject::Create("ItemTile", parent);
  tile->SetActive(false);
  GameObject* content = GameObject::Create("goContent", tile);
  // Lowers the picture by 8 / 140.35, about 0.057 units, so the centre of the face, not of the
  // picture, lies on the tile's origin where the icon sits.
  const Vec3 pictureAt{0, -kFaceCentreAbovePx / ppu, 0};
  SpriteRenderer* bg = AddSprite(content, "bg", bgArt, pictureAt);
  SpriteRenderer* icon = AddSprite(content, "icon", Sprite{}, {0, 0, 0});
  icon->size = Vec2{BoardTemplates::kIconUnits, BoardTemplates::kIconUnits};
  SpriteRenderer* shadow = AddSprite(content, "shadow", shadowArt, pictureAt);
  shadow->gameObject()->SetActive(false);

  GameObject* probe = GameObject::Create("TileCheckCollision", tile);
  // The probe has its own active flag, so switching the tile on at the end leaves the probe off.
  probe->SetActive(false);
  probe->SetTag(ItemTileCollisionCheck::kTag);
  probe->SetLocalPosition({0, 0, 0.5f});
  auto* probeArea = probe->AddComponent<BoxCollider2D>(Vec2{BoardTemplates::kProbeUnits, BoardTemplates::kProbeUnits});
  probeArea->SetTrigger(true);
  probeArea->SetTouchable(false);
  auto* check = probe->AddComponent<ItemTileCollisionCheck>();

  // This collider takes the touches. The probe's is a trigger and not touchable, so it cannot
  // catch a tap meant for the tile.
  auto* touch = tile->AddComponent<BoxCollider2D>(Vec2{ItemTile::TileSize, ItemTile::TileSize});
  auto* item = tile->AddComponent<ItemTile>();
  item->goContent = content;
  item->bg = bg;
  item->icon = icon;
  item->shadow = shadow;
  item->tileCollider = check;
  item->_touchCollider2D = touch;
  check->itemTile = item;
  // Comes last so that whatever activation starts finds the item's fields and the probe's link
  // back to it already filled.
  tile->SetActive(true);
  return tile;
}

GameObject* BuildSlot(GameObject* parent) {
  GameObject* cell = GameObject::Create("ItemTileSlot", parent);
  cell->AddComponent<ItemTileSlot>();
  return cell;
}

// The hand points with its fingertip at the tile and taps in place.
GameObject* BuildHand(GameObject* parent) {
  GameObject* hand = GameObject::Create("HandPointer", parent);
  constexpr float ppu = 190;
  SpriteRenderer* sr = AddSprite(hand, "hand", Picture("Images/Board/hand.png", ppu), {0.45f, -0.55f, 0});
  sr->sortingLayerName = "TutMove";
  sr->sortingOrder = 1000;
  GameObject* art = sr->gameObject();
  // The scaling runs on the child picture, leaving the root's own transform free for placing the
  // hand. One cycle lasts 0.35 + 0.35 + 0.3 = 1 second.
  Sequence s = Sequence::Create();
  s.Append(DOScale(art, 0.88f, 0.35f).SetEase(Ease::InOutQuad))
      .Append(DOScale(art, 1.0f, 0.35f).SetEase(Ease::InOutQuad))
      .AppendInterval(0.3f)
      .SetLoops(-1);
  return hand;
}

// Sparks bursting out of a vanishing tile.
GameObject* BuildVelkin(GameObject* parent) {
  GameObject* fx = GameObject::Create("VelkinEffect", parent);
  constexpr int kSparks = 8;
  for (int i = 0; i < kSparks; ++i) {
    // Five pictures serve eight sparks: 1 to 5, then 1 to 3 again.
    const std::string name = "Images/Anim/velkin_effect/spark_" + std::to_string(i % 5 + 1);
    SpriteRenderer* sr = AddSprite(fx, "spark", Picture(name, 220), {0, 0, 0});
    sr->sortingLayerName = "Effect";
    sr->sortingOrder = i;
    GameObject* spark = sr->gameObject();
    // Sparks are 45 degrees apart with up to 12 degrees of jitter each way, so neighbours stay at
    // least 21 degrees apart.
    const float angle = (360.f / kSparks) * static_cast<float>(i) + Engine::Get().RandomRange(-12.f, 12.f);
    const float rad = angle * 3.14159265f / 180.f;
    const float dist = Engine::Get().RandomRange(0.8f, 1.2f);
    spark->SetLocalScale(0.4f);
    spark->SetLocalRotation(angle);
    DOLocalMove(spark, {std::cos(rad) * dist, std::sin(rad) * dist, 0}, 0.45f).SetEase(Ease::OutQuad);
    DOScale(spark, 0.9f, 0.2f).SetEase(Ease::OutQuad);
    // Starts when the growth ends at 0.2 s and finishes at 0.45 s, together with the flight.
    DOScale(spark, 0.0f, 0.25f).SetEase(Ease::InQuad).SetDelay(0.2f);
  }
  WeakRef<GameObject> self(fx);
  // Runs at 0.5 s, just after the last spark tween. The link and the weak reference cover an
  // effect destroyed earlier.
  Sequence::Create().AppendInterval(0.5f).AppendCallback([self] {
    if (GameObject* o = self.get()) GameObject::Destroy(o);
  }).SetLink(fx);
  return fx;
}

}  // namespace

void BoardTemplates::Register() {
  Templates::Register("Board/ItemTile", BuildTile);
  Templates::Register("Board/ItemTileSlot", BuildSlot);
  Templates::Register("Mix/HandPointer", BuildHand);
  Templates::Register("Board/VelkinEffect", BuildVelkin);
}

const std::vector<std::string>& BoardTemplates::SortingLayerNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n{"Default"};
    for (int f = 1; f <= 12; ++f) n.push_back("Floor" + std::to_string(f));
    // The frame's UI and popup layers lie above the board, the tutorial's above them.
    for (const char* s : {"Tray", "Hover", "Move", "Effect", "UI", "Animation", "Popup", "TutUI", "Tut", "TutHover",
                          "TutMove"})
      n.push_back(s);
    return n;
  }();
  return names;
}

void BoardTemplates::EnsureSortingLayers() {
  // The board's order, then any layer another part of the game added that the board does not know.
  std::vector<std::string> all = SortingLayerNames();
  // Layers the board does not know go to the end, above "TutMove". Names already present are
  // skipped, so none is listed twice.
  for (const std::string& n : SortingLayers::All())
    if (std::find(all.begin(), all.end(), n) == all.end()) all.push_back(n);
  SortingLayers::Set(all);
}

}  // namespace qv
