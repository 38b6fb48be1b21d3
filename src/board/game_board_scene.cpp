/*
 * Builds the board scene's objects from code and hands their pointers to the manager. BuildObjects
 * works from back to front: the world sprites first, then the canvas with its bars, then the
 * panels that lie over both; later parts take earlier ones as parents or store pointers to them,
 * so the order matters. The small helpers before it hold the layout and component settings that
 * the pieces share. The sorting layer names used throughout are put in order by SetSortingLayers,
 * while the sizing functions only calculate and touch no object.
 */
#include "board/game_board_scene.h"

#include <algorithm>

#include "board/board_popup_skin.h"
#include "board/board_templates.h"
#include "board/game_board_manager.h"
#include "board/game_level_manager.h"
#include "board/item_tile.h"
#include "board/item_tile_slot.h"
#include "board/level_fit.h"
#include "board/star_group.h"
#include "board/tutorial_manager.h"
#include "frame/app_manager.h"
#include "frame/anim/skeleton_bounding_box_attacher.h"
#include "frame/anim/skeleton_clip_creator.h"
#include "frame/widgets/button_tap_effect.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/ui_skin.h"
#include "platform/assets/image_assets.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/camera.h"
#include "platform/render/renderer2d.h"
#include "platform/render/sort_key.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "state/app_helper.h"

namespace qv {

float GameBoardScene::BannerRoomUnits() { return AppHelper::IsTablet() ? kBannerRoomTablet : kBannerRoomPhone; }

// The smaller of the two ratios is the scale at which the reference fits both ways. A phone of
// 1080 by 2400 gives min(1, 1.25) = 1, so 150 px; a tablet of 1440 by 1920 gives min(1.33, 1) = 1,
// so 100 px.
float GameBoardScene::BannerRoomPx(float screenW, float screenH) {
  return BannerRoomUnits() * std::min(screenW / 1080.f, screenH / 1920.f);
}

namespace {

// Tray art (Images/Board/board.json): cells 146 px apart, drawn one layout cell apart; the wells sit
// a little above the picture's centre.
constexpr float kTrayPitchPx = 146;
// Measured in pixels of the tray picture; it must be divided by kTrayPpu before it is used as a
// world position.
constexpr float kTrayWellLiftPx = 6;
// Pixels per world unit, chosen so that one 146 px pitch covers exactly one ItemTile::TileSize.
// Change it and the drawn wells no longer match the cells.
constexpr float kTrayPpu = kTrayPitchPx / ItemTile::TileSize;

// A picture that can't be loaded becomes a default Sprite, so the build goes on and the object
// still exists.
Sprite Picture(const std::string& name, float ppu = 100) {
  Sprite s = ImageAssets::LoadSprite(name).value_or(Sprite{});
  s.pixelsPerUnit = ppu;
  return s;
}

// The position is local to the parent, so a sprite made under the tray follows when the tray is
// moved or scaled.
SpriteRenderer* AddSprite(GameObject* parent, const std::string& name, const Sprite& sprite, Vec3 pos,
                          const std::string& layer, int order) {
  GameObject* go = GameObject::Create(name, parent);
  go->SetLocalPosition(pos);
  auto* sr = go->AddComponent<SpriteRenderer>(sprite);
  sr->sortingLayerName = layer;
  sr->sortingOrder = order;
  return sr;
}

// Both anchors sit on one point, so sizeDelta is the full size and not an addition to the parent's
// size.
RectLayout Anchored(Vec2 anchor, Vec2 pos, Vec2 size, Vec2 pivot = {0.5f, 0.5f}) {
  RectLayout l;
  l.anchorMin = l.anchorMax = anchor;
  l.pivot = pivot;
  l.anchoredPosition = pos;
  l.sizeDelta = size;
  return l;
}

// A band across the parent: anchored at the top (or bottom) edge, `height` tall, `offset` inside.
RectTransform* Band(const std::string& name, GameObject* parent, bool top, float offset, float height) {
  // Horizontal anchors at 0 and 1 with a zero width delta give the full parent width. The offset
  // changes sign at the top because y grows upwards: the star row, with offset 220 and height 150,
  // covers 220 to 370 units below the top edge.
  RectLayout l;
  l.anchorMin = {0, top ? 1.f : 0.f};
  l.anchorMax = {1, top ? 1.f : 0.f};
  l.pivot = {0.5f, top ? 1.f : 0.f};
  l.anchoredPosition = {0, top ? -offset : offset};
  l.sizeDelta = {0, height};
  return RectTransform::Create(name, parent, l);
}

// Pictures take no taps by default, so decoration can't block a button beneath it. Callers that
// need taps turn raycastTarget back on.
Image* AddImage(GameObject* parent, const std::string& name, const std::string& picture, const RectLayout& l) {
  RectTransform* rt = RectTransform::Create(name, parent, l);
  auto* img = rt->gameObject()->AddComponent<Image>();
  UiSkin::SetPicture(img, picture);
  img->raycastTarget = false;
  return img;
}

// Text stays on one line and shrinks to fit, down to 60% of the given size: a 58 label can go down
// to 34.8. Labels ignore taps, so a press on a button's text reaches the button.
Label* AddLabel(GameObject* parent, const std::string& name, const RectLayout& l, float size, Color color,
                TextAnchor align = TextAnchor::MiddleCenter) {
  RectTransform* rt = RectTransform::Create(name, parent, l);
  auto* label = rt->gameObject()->AddComponent<Label>("");
  label->SetFontSize(size);
  label->settings.bold = true;
  label->color = color;
  label->SetAlignment(align);
  label->SetWrap(false);
  label->SetAutoSize(true, size * 0.6f, size);
  label->raycastTarget = false;
  return label;
}

Button* AddButton(GameObject* parent, const std::string& name, const std::string& picture, const RectLayout& l) {
  Image* img = AddImage(parent, name, picture, l);
  // AddImage has just turned this off; without turning it on again the button would get no taps.
  img->raycastTarget = true;
  img->preserveAspect = true;
  auto* b = img->gameObject()->AddComponent<Button>();
  b->pressEffect = false;
  img->gameObject()->AddComponent<ButtonTapEffect>();
  return b;
}

constexpr Color kLabelLight{1, 1, 1, 1};

}  // namespace

// Builds the order in three passes: the template's layers below the UI, the fixed list, then the
// registered layers that neither pass named. The list goes to Set in one piece, so it has to be
// complete by then.
void GameBoardScene::SetSortingLayers() {
  std::vector<std::string> order;
  for (const std::string& n : BoardTemplates::SortingLayerNames()) {
    // The template's list is cut here because the fixed list below decides the order from "UI"
    // upwards.
    if (n == "TutUI") break;
    order.push_back(n);
  }
  for (const char* n : {"UI", "Animation", "Popup", "TutUI", "Tut", "TutHover", "TutMove"}) order.emplace_back(n);
  // Keeps layers that are already registered; they go after the fixed ones instead of being lost
  // when the list is replaced.
  for (const std::string& n : SortingLayers::All())
    if (std::find(order.begin(), order.end(), n) == order.end()) order.push_back(n);
  SortingLayers::Set(order);
}

// A height of zero counts as not wide, which also avoids the division. The small margin keeps a
// screen of exactly 9:16, such as 1080 by 1920, from counting as wide through rounding; 1440 by
// 1920 gives 0.75 and is wide.
bool GameBoardScene::IsWide(int screenW, int screenH) {
  return screenH > 0 && static_cast<float>(screenW) / static_cast<float>(screenH) > 0.5625f + 1e-4f;
}

float GameBoardScene::TrayScaleFor(float viewWidth, float heightShare) {
  // The art's width in world units at scale 1: 1052 / 146 is about 7.2 tile sizes. The result
  // below is the lower of two limits, so the tray never takes more than 94% of the view's width,
  // and on a 9:16 view, where heightShare is 1, its scale stops at 1.3.
  const float trayArtW = 1052 / kTrayPpu;
  // Wider screens see more height: the tray keeps its share of it.
  return std::min(1.3f * heightShare, 0.94f * viewWidth / trayArtW);
}

// Nothing is reused: each call creates a new set of objects and overwrites the manager's pointers.
// The manager must already have its game object, since LevelFit is added to it.
void GameBoardScene::BuildObjects(GameBoardManager& m) {
  Engine& e = Engine::Get();
  Camera& cam = e.renderer().camera();
  cam.position = {0, 0};
  GameObject* root = m.gameObject();
  m.lvlFit = root->AddComponent<LevelFit>();
  // The camera is assigned before the first size update, so that call already has one to work
  // with.
  m.lvlFit->myCamera = &cam;
  m.lvlFit->UpdateOrthograpicSize(1);

  // ---- World: background, board root, tray, tutorial dim ----------------------------------------------
  SpriteRenderer* bg = AddSprite(nullptr, "imgBg", Sprite{}, {0, 0, 0}, "Default", -100);
  // The background starts with an empty sprite, and its pointer is stored before UpdateGameBg is
  // called.
  m.imgBg = bg->gameObject();
  m.UpdateGameBg();

  m.boardRoot_ = GameObject::Create("Board");

  // Parent of the tray picture, the wells and slotParent, so moving or scaling this one object
  // keeps all of them together.
  m.goSlot_ = GameObject::Create("goSlot");
  SpriteRenderer* trayBg = AddSprite(m.goSlot_, "slotBG", Picture("Images/Board/tray_bg", kTrayPpu), {0, 0, 0}, "Default", 0);
  m.trayBg_ = trayBg->gameObject();
  // The wells are children of the tray picture and one sorting order above it. Their x comes from
  // ItemTileSlot::CellX, so the picture can't drift from the slot spacing.
  for (int i = 0; i < GameLevelManager::kSlotCount; ++i)
    AddSprite(trayBg->gameObject(), "well" + std::to_string(i), Picture("Images/Board/tray_cell", kTrayPpu),
              {ItemTileSlot::CellX(i), kTrayWellLiftPx / kTrayPpu, 0}, "Default", 1);
  GameObject* cells = GameObject::Create("slotParent", m.goSlot_);
  // The same lift as the wells, so that anything placed at height zero under slotParent sits in
  // the middle of a well. Change both together.
  cells->SetLocalPosition({0, kTrayWellLiftPx / kTrayPpu, 0});
  // Points at the whole tray, not at slotParent.
  m.itemSlotsTranform = m.goSlot_;

  // Order -10 leaves room above the dim on the same layer: when GameLevelManager::SetTrayLayer
  // moves the tray to "TutUI", its background (0) and wells (1) show in front of the dim. The
  // sprite has a fixed size of 200 by 200 units and isn't fitted to the camera.
  SpriteRenderer* dim = AddSprite(nullptr, "TutorialDim", Picture("Images/UI/white"), {0, 0, 0}, "TutUI", -10);
  dim->color = Color{0.05f, 0.04f, 0.1f, 0.66f};
  dim->size = Vec2{200, 200};
  m.boardDim_ = dim->gameObject();
  m.boardDim_->SetActive(false);

  // ---- Board canvas: sorts with the sprites on "UI", above the tiles ------------------------------------
  m.canvas = Canvas::CreateRoot("Canvas", nullptr, IsWide(e.screenWidth(), e.screenHeight()) ? 1.f : 0.f, 0);
  // In camera space the canvas takes its place among the sorting layers. The tutorial dim depends
  // on that: "TutUI" comes after "UI", so the dim covers the bars too.
  m.canvas->renderMode = CanvasRenderMode::ScreenSpaceCamera;
  m.canvas->sortingLayerName = "UI";
  GameObject* canvasRoot = m.canvas->gameObject();

  // Holds the bars, the star row and the middle area. The help and tutorial panels hang directly
  // on the canvas instead, so moving or hiding goContent leaves them alone.
  m.goContent = RectTransform::Create("goContent", canvasRoot);
  m.goContent->Stretch();
  GameObject* content = m.goContent->gameObject();

  // Top bar: pause, piggy bank, level, coins, remove ads.
  RectTransform* top = Band("goTopBar", content, true, 0, kTopBarUnits);
  m.goTopBar = top->gameObject();
  {
    auto* img = m.goTopBar->AddComponent<Image>();
    UiSkin::SetPicture(img, "Images/Board/top_bar");
    img->raycastTarget = false;
  }
  // Left-hand items are placed from the left edge and right-hand ones from the right, so a wider
  // canvas only opens the gap between the groups. The widths must leave room for each other: pause
  // covers 19 to 151 and the piggy bank 159 to 291.
  m.btnPause = AddButton(m.goTopBar, "btnPause", "Images/UI/btn_pause", Anchored({0, 0.5f}, {85, 12}, {132, 132}));
  m.btnPiggyBank = AddButton(m.goTopBar, "btnPiggyBank", "Images/UI/btn_piggy", Anchored({0, 0.5f}, {225, 12}, {132, 132}));
  GameObject* piggyTag = AddImage(m.btnPiggyBank->gameObject(), "goPiggyCoins", "Images/UI/badge_tag_green",
                                  Anchored({0.5f, 0}, {0, -6}, {150, 52}))
                             ->gameObject();
  m.txtPiggyBankCoins = AddLabel(piggyTag, "txtPiggyBankCoins", Anchored({0.5f, 0.5f}, {0, 2}, {130, 46}), 36, kLabelLight);
  m.txtLevel = AddLabel(m.goTopBar, "txtLevel", Anchored({0, 0.5f}, {440, 12}, {270, 100}), 58, kLabelLight);
  LocalizedText::Bind(*m.txtLevel->gameObject(), "generic_level");
  m.btnBuyCoins = AddButton(m.goTopBar, "btnBuyCoins", "Images/Common/coin_bar", Anchored({1, 0.5f}, {-325, 12}, {270, 86}));
  // AddButton keeps the picture's proportions; the coin bar has to fill its whole 270 by 86 box,
  // so that is undone here.
  if (auto* img = m.btnBuyCoins->gameObject()->GetComponent<Image>()) img->preserveAspect = false;
  m.txtTotalCoins = AddLabel(m.btnBuyCoins->gameObject(), "txtTotalCoins", Anchored({0.5f, 0.5f}, {30, 2}, {180, 64}), 46,
                             kLabelLight);
  m.btnRemoveAd = AddButton(m.goTopBar, "btnRemoveAd", "Images/Popups/Shop/pack_remove_ads",
                            Anchored({1, 0.5f}, {-92, 12}, {140, 113}));
  // Developer buttons: always hidden.
  m.goTestButtons = RectTransform::Create("goTestButtons", content)->gameObject();
  m.goTestButtons->SetActive(false);

  // Star meter row.
  RectTransform* starRow = Band("goStarRow", content, true, kTopBarUnits, kStarRowUnits);
  RectTransform* meter =
      RectTransform::Create("starGroup", starRow->gameObject(), Anchored({0.5f, 0.5f}, {0, -6}, {520, 64}));
  m.starGroup_ = meter->gameObject()->AddComponent<StarGroup>();
  AddImage(meter->gameObject(), "progressBack", "Images/UI/progress_back", Anchored({0.5f, 0.5f}, {0, 0}, {520, 62}));
  Image* fill = AddImage(meter->gameObject(), "imgProgress", "Images/UI/progress_fill_gold",
                         Anchored({0.5f, 0.5f}, {0, 0}, {506, 48}));
  // A filled image uncovers part of the picture along its width instead of squeezing it, so the
  // ends of the bar keep their shape.
  fill->type = ImageType::Filled;
  fill->fillMethod = FillMethod::Horizontal;
  fill->fillOrigin = 0;
  m.starGroup_->imgProgress = fill;
  m.starGroup_->spriteStarNormal = Picture("Images/Common/star_on");
  m.starGroup_->spriteStarBlank = Picture("Images/Common/star_off");
  // The stars stand at the quarter points of the 520 wide meter: 130, 260 and 390 from its left
  // end. They are stored from left to right, so index 0 is the first one the bar reaches.
  for (int i = 0; i < 3; ++i) {
    Image* star = AddImage(meter->gameObject(), "star" + std::to_string(i + 1), "Images/Common/star_on",
                           Anchored({0, 0.5f}, {520.f * (i + 1) / 4.f, 6}, {100, 100}));
    m.starGroup_->listStars.push_back(star);
  }

  // Bottom bar: the three help buttons, each drawn by its animation.
  RectTransform* bottom = Band("goBottomBar", content, false, 0, kBottomBarUnits);
  m.goBottomBar = bottom->gameObject();
  {
    // Wider than the bar, so the bar shrunk on a tablet (0.9) still reaches both screen edges.
    RectLayout l;
    // The extra 6% on each side makes the picture 1.12 times the bar's width; at a scale of 0.9
    // that is still 1.008 of the full width.
    l.anchorMin = {-0.06f, 0};
    l.anchorMax = {1.06f, 1};
    l.sizeDelta = {0, 0};
    RectTransform* back = RectTransform::Create("imgBottomBarBg", m.goBottomBar, l);
    auto* img = back->gameObject()->AddComponent<Image>();
    UiSkin::SetPicture(img, "Images/Board/bottom_bar");
    img->raycastTarget = false;
  }
  // These five arrays run in parallel: 0 is undo, 1 hint, 2 shuffle. The same index is used for
  // clipBtn, txtNotif, txtBuyWithCoins and txtUnlockLevel in the manager, so a reordering must
  // cover all of them.
  const char* names[] = {"btnUndo", "btnHint", "btnShuffle"};
  const char* suffix[] = {"Undo", "Hint", "Shuffle"};
  const char* clips[] = {"btn_undo", "btn_hint", "btn_shuffle"};
  const char* art[] = {"Images/Board/help_undo", "Images/Board/help_hint", "Images/Board/help_shuffle"};
  const char* captions[] = {"help_name_undo", "help_name_hint", "help_name_shuffle"};
  for (int i = 0; i < 3; ++i) {
    // The centres fall at -310, 0 and 310, which leaves 110 units between buttons 200 wide.
    Button* b = AddButton(m.goBottomBar, names[i], art[i], Anchored({0.5f, 0.5f}, {-310.f + 310.f * i, 30}, {200, 200}));
    (i == 0 ? m.btnUndo : i == 1 ? m.btnHint : m.btnShuffle) = b;
    GameObject* bo = b->gameObject();
    GameObject* clipGo = RectTransform::Create("clipBtn" + std::string(suffix[i]), bo, Anchored({0.5f, 0.5f}, {0, 0}, {10, 10}))
                             ->gameObject();
    auto* clip = clipGo->AddComponent<SkeletonClipCreator>();
    clip->AssetName = clips[i];
    clip->FullPath = "Resources/Animations/";
    clip->SeqName = "";
    clip->Loop = false;
    clip->Scale = {0.95f, 0.95f};
    clip->SpriteLayerName = "UI";
    // Part of a stack on "UI": the animation at 5, the badge at 6, the help dim at 50 and the
    // explanation at 51. Keep their relative order when changing one.
    clip->SpriteLayerValue = 5;
    for (int k = 0; k < 2; ++k) clipGo->AddComponent<SkeletonBoundingBoxAttacher>();
    m.clipBtn[static_cast<size_t>(i)] = clip;
    GameObject* badge = AddImage(bo, "goNotif", "Images/Common/badge", Anchored({1, 1}, {-24, -24}, {76, 76}))->gameObject();
    // Above the button's animation, which draws on a canvas of its own.
    AppManager::UpdateCanvasSortingLayer(badge, "UI", 6, false);
    m.txtNotif[static_cast<size_t>(i)] = AddLabel(badge, "txtNotif" + std::string(suffix[i]),
                                                  Anchored({0.5f, 0.5f}, {0, 2}, {70, 60}), 40, kLabelLight);
    // The price and unlock texts start on the canvas; the button's animation carries them later.
    m.txtBuyWithCoins[static_cast<size_t>(i)] = AddLabel(canvasRoot, "txtBuyWithCoins" + std::string(suffix[i]),
                                                         Anchored({0.5f, 0.5f}, {0, 0}, {80, 44}), 34, kLabelLight);
    m.txtUnlockLevel[static_cast<size_t>(i)] = AddLabel(canvasRoot, "txtUnlockLevel" + std::string(suffix[i]),
                                                        Anchored({0.5f, 0.5f}, {0, 0}, {110, 44}), 32, kLabelLight);
    // The caption belongs to the bar, not to the button, so it stays put when the button is scaled
    // or lifted. Its x repeats the button's formula and must change with it.
    Label* caption = AddLabel(m.goBottomBar, "txtCaption" + std::string(suffix[i]),
                              Anchored({0.5f, 0.5f}, {-310.f + 310.f * i, -110}, {220, 50}), 38, kLabelLight);
    LocalizedText::Bind(*caption->gameObject(), captions[i]);
  }

  // The area between the bars where the level sits, and the tray's row above the help bar.
  m.goMiddleContent = RectTransform::Create("goMiddleContent", content);
  // The insets are 300 + 250 = 550 at the bottom and 220 + 150 = 370 at the top, which leaves 1000
  // units on a canvas 1920 high.
  m.goMiddleContent->Stretch({0, kBottomBarUnits + kTrayRowUnits}, {0, kTopBarUnits + kStarRowUnits});
  m.goCenterPoint = RectTransform::Create("goCenterPoint", m.goMiddleContent->gameObject())->gameObject();
  // Only marks out the row from 300 to 550 units above the bottom edge; the tray itself is a world
  // sprite and not a child of it.
  m.trayArea_ = Band("goTrayArea", content, false, kBottomBarUnits, kTrayRowUnits);

  // Help highlight: a dim over the board and an explanation above the help bar.
  RectTransform* dimRt = RectTransform::Create("goDimBgPanel", canvasRoot);
  // Reaches 10 units past the canvas on every side, so no undimmed line shows at the edges.
  dimRt->Stretch({-10, -10}, {-10, -10});
  auto* dimImg = dimRt->gameObject()->AddComponent<Image>();
  dimImg->color = Color{0.02f, 0.03f, 0.08f, 0.72f};
  dimImg->raycastTarget = true;  // the board under it takes no taps while the panel shows
  m.goDimBgPanel = dimRt->gameObject();
  // Above the help buttons' animations; the lifted buttons go to "Popup", above it.
  AppManager::UpdateCanvasSortingLayer(m.goDimBgPanel, "UI", 50, true);
  m.goDimBgPanel->SetActive(false);
  // Centred 630 units above the bottom edge and 420 high, so it covers 420 to 840 and stays 120
  // units clear of the help bar.
  Image* callout = AddImage(canvasRoot, "goHighlightHelpPanel", "Images/UI/panel",
                            Anchored({0.5f, 0}, {0, kBottomBarUnits + 330}, {900, 420}));
  m.goHighlightHelpPanel = callout->gameObject();
  callout->raycastTarget = true;
  AppManager::UpdateCanvasSortingLayer(m.goHighlightHelpPanel, "UI", 51, true);
  m.txtHighlightHelpItem = UiSkin::Text("txtHighlightHelpItem", m.goHighlightHelpPanel, "", {0, 60}, {780, 220}, 50);
  m.txtHighlightHelpItem->SetWrap(true);
  m.btnGotIt = BoardPopupSkin::KeyButton("btnGotIt", m.goHighlightHelpPanel, "Images/UI/btn_primary", {0, -120},
                                         {400, 140}, "ui_board_got_it", 56);
  m.goHighlightHelpPanel->SetActive(false);

  // Tutorial panel: the explanation box over the board; the dim is the world sprite above.
  RectTransform* tut = RectTransform::Create("popupTutorial", canvasRoot);
  tut->Stretch();
  m.popupTutorial = tut->gameObject()->AddComponent<TutorialManager>();
  // The pivot is at the top, so the box hangs down from 220 + 150 + 10 = 380 units below the
  // canvas top, just under the star row.
  Image* box = AddImage(tut->gameObject(), "goTutorialInfo", "Images/UI/callout",
                        Anchored({0.5f, 1}, {0, -(kTopBarUnits + kStarRowUnits + 10)}, {940, 240}, {0.5f, 1}));
  // The text keeps to the bubble's body: the lower fifth of the picture is its border and tail.
  Label* info = UiSkin::Text("txtInfo", box->gameObject(), "", {0, 22}, {860, 150}, 46);
  info->SetWrap(true);
  m.popupTutorial->goTutorialInfo = box->gameObject();
  // The dim is a world sprite outside this panel, so hiding the panel doesn't hide it; it has to
  // be switched separately.
  m.popupTutorial->goWorldDim = m.boardDim_;
  tut->gameObject()->SetActive(false);
}

}  // namespace qv
