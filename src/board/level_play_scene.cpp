/*
 * Runs one level, from building its world and HUD to win, loss and revive. Build makes the world,
 * the HUD and the level in that order, as loading reads the tray, camera fit and star meter left
 * by the first two. After that the help buttons check stocks and pass the work to
 * GameLevelManager, while the On... methods record its results in score, stocks and state.
 * GameHelper::gameState is the shared gate: helps work only in Playing, a revive only in Lose. The
 * interaction blocker goes up at loading and comes down shortly after play starts.
 */
#include "board/level_play_scene.h"

#include <algorithm>
#include <cmath>

#include "board/board_templates.h"
#include "board/game_level_manager.h"
#include "board/item_data.h"
#include "board/item_tile.h"
#include "board/item_tile_slot.h"
#include "board/level_fit.h"
#include "board/star_group.h"
#include "frame/app_delegate.h"
#include "frame/app_events_listener.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/interaction_blocker.h"
#include "platform/assets/image_assets.h"
#include "platform/assets/templates.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/input/input_system.h"
#include "platform/render/camera.h"
#include "platform/render/renderer2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "state/app_const.h"
#include "state/game_helper.h"
#include "state/server_updates.h"

namespace qv {

namespace {

// Tray art (Images/Board/board.json): cells 146 px apart, drawn one layout cell apart; the wells sit
// a little above the picture's centre.
constexpr float kTrayPitchPx = 146;
constexpr float kTrayWellLiftPx = 6;
// At 146 / 1.2, about 121.7 pixels per unit, the art's cell pitch equals one step of
// ItemTileSlot::CellX.
constexpr float kTrayPpu = kTrayPitchPx / ItemTile::TileSize;
constexpr float kTopBarUnits = 220;     // canvas units
constexpr float kBottomBarUnits = 300;  // canvas units
constexpr float kMargin = 0.35f;        // world units between bars, tray and board

std::string ThemeFolder() {
  std::string theme(NameOf(GameHelper::CurrentTheme()));
  // The cast to unsigned char is needed because std::tolower is undefined for negative char
  // values.
  for (char& c : theme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return theme;
}

// A picture that can't be loaded gives an empty Sprite, so building goes on; BuildWorld guards its
// division by the background's size for that case.
Sprite Picture(const std::string& name, float ppu = 100) {
  Sprite s = ImageAssets::LoadSprite(name).value_or(Sprite{});
  s.pixelsPerUnit = ppu;
  return s;
}

SpriteRenderer* AddSprite(GameObject* parent, const std::string& name, const Sprite& sprite, Vec3 pos,
                          const std::string& layer = "Default", int order = 0) {
  GameObject* go = GameObject::Create(name, parent);
  go->SetLocalPosition(pos);
  auto* sr = go->AddComponent<SpriteRenderer>(sprite);
  sr->sortingLayerName = layer;
  sr->sortingOrder = order;
  return sr;
}

RectLayout Anchored(Vec2 anchor, Vec2 pos, Vec2 size, Vec2 pivot = {0.5f, 0.5f}) {
  RectLayout l;
  l.anchorMin = l.anchorMax = anchor;
  l.pivot = pivot;
  l.anchoredPosition = pos;
  l.sizeDelta = size;
  return l;
}

Image* AddImage(GameObject* parent, const std::string& name, const std::string& picture, const RectLayout& l) {
  RectTransform* rt = RectTransform::Create(name, parent, l);
  auto* img = rt->gameObject()->AddComponent<Image>(Picture(picture));
  // Decoration takes no touches, so it can't cover a button. The help buttons create their Image
  // directly instead of through this helper.
  img->raycastTarget = false;
  return img;
}

Label* AddLabel(GameObject* parent, const std::string& name, const std::string& text, const RectLayout& l, float size,
                TextAnchor align) {
  RectTransform* rt = RectTransform::Create(name, parent, l);
  auto* label = rt->gameObject()->AddComponent<Label>(text);
  label->SetFontSize(size);
  label->settings.bold = true;
  label->SetAlignment(align);
  label->SetWrap(false);
  label->raycastTarget = false;
  return label;
}

}  // namespace

// Scene

void LevelPlayScene::RegisterScene() {
  // levelToPlay_ is read when the builder runs, so a level chosen after registration still counts.
  Engine::Get().scenes().Register(kSceneName, [] { Build(levelToPlay_); });
}

LevelPlayScene* LevelPlayScene::Build(int level) {
  BoardTemplates::EnsureSortingLayers();
  GameObject* root = GameObject::Create("LevelPlayScene");
  // The root stays inactive until levelPlaying_ holds a level from 1 to LevelMax, so whatever
  // starts on activation finds it set.
  root->SetActive(false);
  auto* scene = root->AddComponent<LevelPlayScene>();
  scene->levelPlaying_ = std::clamp(level, 1, AppConst::LevelMax);
  root->SetActive(true);
  // LoadGameLevel needs both earlier steps: the tray and camera fit come from BuildWorld, the star
  // meter and bar heights from BuildHud.
  scene->BuildWorld();
  scene->BuildHud();
  scene->LoadGameLevel();
  return scene;
}

void LevelPlayScene::Awake() {
  current_ = this;
  SetInstance(this);
  Engine::Get().input().SetMultiTouchEnabled(false);
  GameHelper::CurrentSceneId = SceneId::SceneIdGame;
  GameHelper::gameState = GameState::Start;
  AppEventsListener::eventThemeUpdated.AddListener(this, [this] {
    // background_ is null until BuildWorld has run. The drawn size is taken before the picture is
    // swapped and put back after it, so the new theme covers the same area.
    if (background_)
      if (auto* sr = background_->GetComponent<SpriteRenderer>()) {
        const Vec2 size = sr->drawSize();
        sr->sprite = Picture("Images/Themes/" + ThemeFolder() + "/bg");
        sr->size = size;
      }
  });
}

void LevelPlayScene::OnDestroy() {
  // Both are cleared only while they still point here: a newer scene may have registered itself in
  // its own Awake before this one is destroyed.
  if (current_ == this) current_ = nullptr;
  if (Instance() == this) SetInstance(nullptr);
}

const std::vector<const ItemData*>& LevelPlayScene::allItems() const { return ItemData::All(); }

// World units per canvas unit, found by way of pixels, so the camera's size must be set first.
// Wide screens measure against a canvas height of 1920, others against a width of 1080: at
// 1536x2048 a canvas unit is 2048 / 1920, about 1.07 pixels, and at 1080x2400 exactly 1. At 9:16
// both branches agree. The wide test must match the one in BuildHud, or the world would be laid
// out for bars of another height.
float LevelPlayScene::CanvasToWorld() const {
  Engine& e = Engine::Get();
  const float w = static_cast<float>(e.screenWidth()), h = static_cast<float>(e.screenHeight());
  const bool wide = w / h > 0.5625f + 1e-4f;
  const float pxPerCanvasUnit = wide ? h / 1920.f : w / 1080.f;
  const Camera& cam = e.renderer().camera();
  return pxPerCanvasUnit * cam.UnitsPerPixel(e.screenHeight());
}

void LevelPlayScene::BuildWorld() {
  Engine& e = Engine::Get();
  Camera& cam = e.renderer().camera();
  cam.position = {0, 0};
  lvlFit_ = gameObject()->AddComponent<LevelFit>();
  lvlFit_->myCamera = &cam;
  lvlFit_->UpdateOrthograpicSize(1);
  const float viewH = 2 * cam.orthographicSize, viewW = 2 * cam.halfWidth(e.screenWidth(), e.screenHeight());

  // The theme's background covers the view, cut at the sides or the top and bottom.
  SpriteRenderer* bg = AddSprite(nullptr, "imgBg", Picture("Images/Themes/" + ThemeFolder() + "/bg"), {0, 0, 0},
                                 "Default", -100);
  const Vec2 bgSize = bg->sprite.sizeUnits();
  // The larger ratio wins, so no gap is left: a 10x20 picture in a 12x22 view takes max(1.2, 1.1)
  // = 1.2, becomes 12x24 and loses 2 units of height. A picture without size gets 1, as dividing
  // by zero would make the drawn size NaN.
  const float cover = bgSize.x > 0 && bgSize.y > 0 ? std::max(viewW / bgSize.x, viewH / bgSize.y) : 1;
  bg->size = Vec2{bgSize.x * cover, bgSize.y * cover};
  background_ = bg->gameObject();

  boardRoot_ = GameObject::Create("Board");

  // The tray: background with its seven wells first, the cells' parent second.
  const float c2w = CanvasToWorld();
  const float trayArtW = 1052 / kTrayPpu, trayArtH = 212 / kTrayPpu;
  // Wider screens see more height: the tray keeps its share of it.
  const float heightShare = viewH / (2 * lvlFit_->initialSize);
  // The width caps the tray at 92% of the view. At 9:16 the view is 12.42 wide and the cap about
  // 1.32, so 1.3 is used; at 1080x2400 the height share of 1.25 asks for 1.625 and the cap
  // decides.
  const float trayScale = std::min(1.3f * heightShare, 0.92f * viewW / trayArtW);
  goSlot_ = GameObject::Create("goSlot");
  // Canvas units become world units here: at 1080x1920 the bar's 300 units are 3.45, which puts
  // its top at -11.04 + 3.45 = -7.59. The tray stands one margin above that.
  const float bottomBarTop = -cam.orthographicSize + kBottomBarUnits * c2w;
  goSlot_->SetLocalPosition({0, bottomBarTop + kMargin + trayArtH * trayScale / 2, 0});
  goSlot_->SetLocalScale(trayScale);
  SpriteRenderer* trayBg = AddSprite(goSlot_, "slotBG", Picture("Images/Board/tray_bg", kTrayPpu), {0, 0, 0}, "Default", 0);
  // The wells take their x from CellX, like the sliding cells, and share the lift given to
  // slotParent below; changing one alone would put tiles beside their wells.
  for (int i = 0; i < GameLevelManager::kSlotCount; ++i)
    AddSprite(trayBg->gameObject(), "well" + std::to_string(i), Picture("Images/Board/tray_cell", kTrayPpu),
              {ItemTileSlot::CellX(i), kTrayWellLiftPx / kTrayPpu, 0}, "Default", 1);
  GameObject* cells = GameObject::Create("slotParent", goSlot_);
  cells->SetLocalPosition({0, kTrayWellLiftPx / kTrayPpu, 0});
  goSlot_->SetActive(false);

  // The tutorial panel dims everything but the tutorial tiles and the tray.
  SpriteRenderer* dim = AddSprite(nullptr, "TutorialDim", Picture("Images/UI/white"), {0, 0, 0}, "TutUI", -10);
  dim->color = Color{0.05f, 0.04f, 0.1f, 0.62f};
  // One extra unit on each side keeps the view's edges covered.
  dim->size = Vec2{viewW + 2, viewH + 2};
  tutorialDim_ = dim->gameObject();
  tutorialDim_->SetActive(false);
}

void LevelPlayScene::BuildHud() {
  const Engine& e = Engine::Get();
  // Same test as in CanvasToWorld: a wide screen scales the canvas by its height (1), any other by
  // its width (0).
  const bool wide = static_cast<float>(e.screenWidth()) / static_cast<float>(e.screenHeight()) > 0.5625f + 1e-4f;
  Canvas* canvas = Canvas::CreateRoot("Canvas", nullptr, wide ? 1.f : 0.f, 10);
  GameObject* root = canvas->gameObject();

  // Top bar: the level and the star meter.
  RectLayout top;
  top.anchorMin = {0, 1};
  top.anchorMax = {1, 1};
  top.pivot = {0.5f, 1};
  top.sizeDelta = {0, kTopBarUnits};
  Image* topBar = AddImage(root, "goTopBar", "Images/Board/top_bar", top);
  topBar->type = ImageType::Simple;
  GameObject* bar = topBar->gameObject();
  txtLevel_ = AddLabel(bar, "txtLevel", "Level: " + std::to_string(levelPlaying_),
                       Anchored({0, 0.5f}, {50, 10}, {420, 110}, {0, 0.5f}), 62, TextAnchor::MiddleLeft);

  RectTransform* meter = RectTransform::Create("starGroup", bar, Anchored({1, 0.5f}, {-50, -18}, {460, 60}, {1, 0.5f}));
  starGroup_ = meter->gameObject()->AddComponent<StarGroup>();
  AddImage(meter->gameObject(), "progressBack", "Images/UI/progress_back", Anchored({0.5f, 0.5f}, {0, 0}, {460, 56}));
  Image* fill = AddImage(meter->gameObject(), "imgProgress", "Images/UI/progress_fill_gold",
                         Anchored({0.5f, 0.5f}, {0, 0}, {450, 46}));
  fill->type = ImageType::Filled;
  fill->fillMethod = FillMethod::Horizontal;
  fill->fillOrigin = FillOrigin::Left;
  starGroup_->imgProgress = fill;
  starGroup_->spriteStarNormal = Picture("Images/Common/star_on");
  starGroup_->spriteStarBlank = Picture("Images/Common/star_off");
  for (int i = 0; i < 3; ++i) {
    // Each star sits over the bar where its threshold lies (placed again when the level's are known).
    Image* star = AddImage(meter->gameObject(), "star" + std::to_string(i + 1), "Images/Common/star_on",
                           Anchored({0, 0.5f}, {460.f * (i + 1) / 4.f, 8}, {92, 92}));
    // The list's order is the order of the thresholds: LoadGameLevel pairs star i with threshold i
    // + 1.
    starGroup_->listStars.push_back(star);
  }

  // Bottom bar: the three help buttons with their stocks.
  RectLayout bottom;
  bottom.anchorMin = {0, 0};
  bottom.anchorMax = {1, 0};
  bottom.pivot = {0.5f, 0};
  bottom.sizeDelta = {0, kBottomBarUnits};
  GameObject* bottomBar = AddImage(root, "goBottomBar", "Images/Board/bottom_bar", bottom)->gameObject();
  // Undo, hint, shuffle is a fixed order: the art, helpButtons_, the listeners below and the types
  // in UpdateButtons all go by the same index.
  const char* names[] = {"btnUndo", "btnHint", "btnShuffle"};
  const char* art[] = {"Images/Board/help_undo", "Images/Board/help_hint", "Images/Board/help_shuffle"};
  for (int i = 0; i < 3; ++i) {
    // The three buttons stand at x = -290, 0 and 290 around the bar's middle.
    RectTransform* rt = RectTransform::Create(names[i], bottomBar, Anchored({0.5f, 0.5f}, {-290.f + 290.f * i, 10}, {182, 182}));
    auto* img = rt->gameObject()->AddComponent<Image>(Picture(art[i]));
    img->preserveAspect = true;
    auto* button = rt->gameObject()->AddComponent<Button>();
    helpButtons_.push_back(button);
    AddImage(rt->gameObject(), "badge", "Images/Common/badge", Anchored({1, 1}, {-14, -14}, {68, 68}));
    helpBadges_.push_back(AddLabel(rt->gameObject(), "txtNotif", "0", Anchored({1, 1}, {-14, -12}, {68, 68}), 38,
                                   TextAnchor::MiddleCenter));
  }
  helpButtons_[0]->AddListener([this] { TapUndo(); });
  helpButtons_[1]->AddListener([this] { TapHint(); });
  helpButtons_[2]->AddListener([this] { TapShuffle(); });
  // Kept in canvas units for FitLevel, which turns them into world units itself.
  topBarUnits_ = kTopBarUnits;
  bottomBarUnits_ = kBottomBarUnits;

  UpdateButtons();
}

// The road of one level: template, tray, camera, entry sides, grids, star meter, tray shown.
void LevelPlayScene::LoadGameLevel() {
  // No touch gets through while the level is put together; SetStartPlayingGame takes the blocker
  // down again.
  ToggleInteractionBlocker(true, true);
  GameObject* level = Templates::Instantiate("Levels/Level" + std::to_string(levelPlaying_));
  _levelManager = level ? level->GetComponent<GameLevelManager>() : nullptr;
  if (!_levelManager) {
    log::Errorf("LevelPlayScene:LoadGameLevel => no level {}", levelPlaying_);
    if (level) GameObject::Destroy(level);
    return;
  }
  // Hides the template's own SlotGroup, found only by being the last child. Anything
  // LevelTemplate::Build added after it would be hidden in its place.
  if (level->childCount() > 0) level->child(level->childCount() - 1)->SetActive(false);
  _levelManager->UpdateSlotGo(goSlot_);
  lvlFit_->UpdateOrthograpicSize(1);
  _levelManager->UpdateListMoveType();
  _levelManager->ReadDataTileMap();
  // Needs the cells gathered by ReadDataTileMap, and comes before ShowTilesSlot so that the level
  // already has its final scale and place when the tiles are shown.
  FitLevel();
  starGroup_->InitStarGroup(_levelManager->configLevelGame);
  // The first threshold is the 0 every template starts with, so the stars use the entries from 1
  // on. They are percentages of the meter's 460 units: 50 puts a star at 230, while 96 is held to
  // 92, about 423, so that the star doesn't hang off the end.
  const auto& t = _levelManager->configLevelGame.listScrore_Stars;
  for (size_t i = 0; i < starGroup_->listStars.size() && i + 1 < t.size(); ++i)
    if (auto* rt = starGroup_->listStars[i]->gameObject()->GetComponent<RectTransform>())
      rt->SetAnchoredPosition({460.f * std::clamp(t[i + 1], 8.f, 92.f) / 100.f, 8});
  _levelManager->ShowTilesSlot();
}

// Centres the level between the top bar and the tray, as large as fits (at most 1.5 on a 9:16 screen).
void LevelPlayScene::FitLevel() {
  const auto& cells = _levelManager->tilesData();
  // Without cells the bounds below would keep their ±1e9 start values and give a meaningless
  // scale.
  if (cells.empty()) return;
  Engine& e = Engine::Get();
  const Camera& cam = e.renderer().camera();
  const float c2w = CanvasToWorld();
  const float viewW = 2 * cam.halfWidth(e.screenWidth(), e.screenHeight());
  const float top = cam.orthographicSize - topBarUnits_ * c2w - kMargin;
  const Vec3 trayAt = goSlot_->localPosition();
  // Lower edge of the free area: the tray's centre plus half its scaled art height plus a margin.
  // The tray must have been placed by BuildWorld before this.
  const float trayTop = trayAt.y + goSlot_->localScale().y * (212 / kTrayPpu) / 2 + kMargin;
  // The bounds start inside out, so the first cell sets all four. They are in the level's own
  // units, before its scale.
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  const float half = BoardTemplates::kFaceUnits / 2;
  for (const TileData& c : cells) {
    // floorIndex counts from 0 and must have an entry in listFloors. The floor's local position
    // carries its offset, so shifted floors widen the bounds too.
    const Vec3 off = _levelManager->listFloors[static_cast<size_t>(c.floorIndex)]->localPosition();
    const float x = off.x + ItemTile::TileSize * c.posTile.x, y = off.y + ItemTile::TileSize * c.posTile.y;
    x0 = std::min(x0, x - half);
    x1 = std::max(x1, x + half);
    y0 = std::min(y0, y - half - 0.15f);  // the tile's edge shows below its face
    y1 = std::max(y1, y + half);
  }
  const float areaW = viewW - 2 * kMargin, areaH = top - trayTop;
  // The limit grows with the camera, which keeps the largest tile the same share of the view's
  // height: 1.5 at size 11.04, 1.875 at 13.8.
  const float maxScale = 1.5f * cam.orthographicSize / lvlFit_->initialSize;
  // The tighter direction decides: a level 10 wide and 8 high in an area of 11.72 by 12.78 gets
  // min(1.17, 1.6) = 1.17. The lower limit of 0.2 holds even if the level then overflows the area.
  const float scale = std::clamp(std::min(areaW / (x1 - x0), areaH / (y1 - y0)), 0.2f, maxScale);
  GameObject* level = _levelManager->gameObject();
  level->SetLocalScale(scale);
  // Moves the middle of the scaled bounds, not the level's origin, to the middle of the area. With
  // x from -2 to 4 at scale 1, the level goes to x = -1.
  level->SetLocalPosition({-scale * (x0 + x1) / 2, (top + trayTop) / 2 - scale * (y0 + y1) / 2, 0});
}

void LevelPlayScene::UpdateButtons() {
  // Must keep the order in which BuildHud made the buttons. A negative stock is shown as 0.
  const HelpType types[] = {HelpType::Undo, HelpType::Hint, HelpType::Shuffle};
  for (size_t i = 0; i < helpBadges_.size(); ++i)
    helpBadges_[i]->SetText(std::to_string(std::max(0, GameHelper::GetHelpCount(types[i]))));
}

void LevelPlayScene::Update(float) {
  // Keeps the theme's background when the theme changes elsewhere.
  const int theme = static_cast<int>(GameHelper::CurrentTheme());
  // Runs the refresh once per change rather than every frame. Only the badges are redone here; the
  // picture is swapped by the listener set in Awake.
  if (lastThemeShown_ != theme) {
    lastThemeShown_ = theme;
    UpdateButtons();
  }
}

// Help buttons

void LevelPlayScene::TapUndo() {
  // The sound comes before the checks, so a refused tap is heard as well.
  GameHelper::PlaySound("btn_tap");
  // CanUndo is asked before the stock, and the stock is lowered only after the undo has been
  // carried out, so a tap with nothing to take back costs nothing.
  if (!_levelManager || !_levelManager->CanUndo() || GameHelper::gameState != GameState::Playing) return;
  if (GameHelper::GetHelpCount(HelpType::Undo) <= 0) {
    log::Info("LevelPlayScene:TapUndo => no undo left");
    return;
  }
  _levelManager->ExecuteHelpUndo();
  ++_levelManager->helpUsedCount;
  GameHelper::UpdateHelpCountBy(HelpType::Undo, -1);
  UpdateButtons();
}

void LevelPlayScene::TapHint() {
  GameHelper::PlaySound("btn_tap");
  if (!_levelManager || GameHelper::gameState != GameState::Playing) return;
  if (GameHelper::GetHelpCount(HelpType::Hint) <= 0) {
    log::Info("LevelPlayScene:TapHint => no hint left");
    return;
  }
  // This hold lasts beyond the method: OnHintCompletion releases it and takes the hint from the
  // stock, so neither happens here. A path that ended a hint without that call would leave the
  // board held.
  _levelManager->HoldInteraction(BlockerHold::Hint);
  _levelManager->ExecuteHelpHint();
  ++_levelManager->helpUsedCount;
}

void LevelPlayScene::TapShuffle() {
  GameHelper::PlaySound("btn_tap");
  if (!_levelManager || GameHelper::gameState != GameState::Playing) return;
  if (GameHelper::GetHelpCount(HelpType::Shuffle) <= 0) {
    log::Info("LevelPlayScene:TapShuffle => no shuffle left");
    return;
  }
  // Unlike a hint, a shuffle is paid for at once, and its hold ends by time, half a second later,
  // not by a completion call.
  _levelManager->HoldInteraction(BlockerHold::Shuffle);
  _levelManager->ExecuteHelpShuffle();
  ++_levelManager->helpUsedCount;
  GameHelper::UpdateHelpCountBy(HelpType::Shuffle, -1);
  UpdateButtons();
  // The wait runs on the app's host, not on this scene, so the level may be destroyed before it
  // ends; the weak reference then turns the release into nothing.
  WeakRef<GameLevelManager> level(_levelManager);
  AppDelegate::Host().CallAfterWait(
      [level] {
        if (GameLevelManager* l = level.get()) l->ReleaseInteraction(BlockerHold::Shuffle);
      },
      0.5);
}

// Only starts the revive: true means it was passed on to the level. OnReviveSuccessful later marks
// it done and returns the state to Playing, after which this refuses for the rest of the scene.
bool LevelPlayScene::Revive() {
  if (!_levelManager || _isReviveDone || GameHelper::gameState != GameState::Lose) return false;
  _levelManager->Revive();
  return true;
}

// Tutorial panel

void LevelPlayScene::SetTutorialPanelVisible(bool on) {
  // The flag is kept apart from the dim object because HideTutorialLevel goes by it.
  tutorialPanelVisible_ = on;
  if (tutorialDim_) tutorialDim_->SetActive(on);
}

void LevelPlayScene::HideTutorialLevel(int level) {
  // A call for another level, or with the panel already down, changes nothing, so repeated calls
  // finish a tutorial once per showing.
  if (level > 5 || level != levelPlaying_ || !tutorialPanelVisible_) return;
  // Asked before FinishLevelTutorial, so the answer is the one from before the tutorial is marked
  // finished.
  if (level == 1 && GameHelper::CanShowLevelTutorial(1)) ServerUpdates::Send("is_level_1_loaded", "1");
  GameHelper::FinishLevelTutorial(level);
  SetTutorialPanelVisible(false);
}

// What the engine tells

void LevelPlayScene::SetStartPlayingGame() {
  log::Info("LevelPlayScene:SetStartPlayingGame");
  if (levelPlaying_ == 1 && GameHelper::CanShowLevelTutorial(1)) SetTutorialPanelVisible(true);
  // The state turns to Playing at once below, but the blocker stays a quarter of a second longer,
  // so the first touches reach the board only after that.
  CallAfterWait(this, [this] { ToggleInteractionBlocker(false, false); }, 0.25);
  GameHelper::PlayBgMusic();
  GameHelper::gameState = GameState::Playing;
  GameHelper::SetLevelPlayedCount(levelPlaying_, GameHelper::GetLevelPlayedCount(levelPlaying_), true);
}

void LevelPlayScene::OnTileMoveToSlotFinished(ItemTile&) {
  ++_movedTilesCount;
  // The stored flag is read first, so later tiles of a level already marked don't write it again.
  if (!GameHelper::GetLevelTileMovedStatus(levelPlaying_)) GameHelper::SetLevelTileMovedStatus(levelPlaying_, true, true);
}

void LevelPlayScene::OnTilesSuccessfulMatch() {
  ++matchCalls;
  starGroup_->AddScore();
  GameHelper::UpdatePiggyBankCoinsBy(AppConst::PiggyCoinsAdd);
}

void LevelPlayScene::ShowVelkinEffect(ItemTile& tile) {
  GameObject* fx = Templates::Instantiate("Board/VelkinEffect");
  // The effect is mere decoration: without its template the game goes on. It is placed at the
  // tile's x and y but at depth 0, whatever depth the tile has.
  if (!fx) return;
  const Vec3 at = tile.gameObject()->position();
  fx->SetPosition({at.x, at.y, 0});
}

void LevelPlayScene::OnGameWin() {
  // Further reports of the same win stop here, so winCalls and the log count it once.
  if (GameHelper::gameState == GameState::Win) return;
  ++winCalls;
  log::Infof("LevelPlayScene:OnGameWin => level {}, stars {}", levelPlaying_, starGroup_->CurrentStarsCount());
  GameHelper::gameState = GameState::Win;
}

void LevelPlayScene::OnGameLose() {
  // Repeated reports are dropped as in OnGameWin. A revive sets the state back to Playing, so a
  // second loss after it counts again.
  if (GameHelper::gameState == GameState::Lose) return;
  ++loseCalls;
  log::Infof("LevelPlayScene:OnGameLose => level {}", levelPlaying_);
  GameHelper::gameState = GameState::Lose;
  // Stands in for the lose popup, which takes the blocker down as it opens.
  ToggleInteractionBlocker(false, false);
}

void LevelPlayScene::OnHintCompletion() {
  // The end of what TapHint began: the hint is paid for now and the hold is released last, with
  // the badge already up to date.
  GameHelper::UpdateHelpCountBy(HelpType::Hint, -1);
  UpdateButtons();
  if (_levelManager) _levelManager->ReleaseInteraction(BlockerHold::Hint);
}

void LevelPlayScene::OnReviveSuccessful() {
  _isReviveDone = true;
  starGroup_->OnLevelRevive();
  // A revive counts as a help used, next to undo, hint and shuffle.
  if (_levelManager) ++_levelManager->helpUsedCount;
  GameHelper::gameState = GameState::Playing;
}

void LevelPlayScene::ToggleInteractionBlocker(bool show, bool transparent) {
  // Without a blocker in the popups manager this does nothing, and interactionBlockerShown reports
  // false.
  if (InteractionBlocker* b = AppPopupsManager::Ensure().interactionBlocker) b->ToggleVisibility(show, transparent);
}

bool LevelPlayScene::interactionBlockerShown() const {
  const InteractionBlocker* b = AppPopupsManager::Ensure().interactionBlocker;
  return b && b->IsVisible();
}

bool LevelPlayScene::IsShowingAnyPopup() const { return AppPopupsManager::Ensure().IsShowingAnyPopup(); }

}  // namespace qv
