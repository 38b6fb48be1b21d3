// Each theme's tiles on its own background, drawn by the engine: a small two-floor board and the tray
// built from plain sprite renderers, rendered to PNG in software. The icons must show on the tile
// faces, the kinds must stay apart at tile size, and the board must stay on screen on a phone and on
// a tablet. With QV_DOCS_DIR set the frames are kept as docs/previews/engine/<theme>.png.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/assets/asset_paths.h"
#include "platform/assets/image_assets.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/renderer2d.h"
#include "platform/render/sort_key.h"
#include "platform/render/sprite_renderer.h"
#include "support/headless_harness.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Theme folders are the lower-cased theme names, in their enumeration order.
const std::vector<std::string> kThemes = {"fruits", "chinese", "animals", "beach", "aqua", "cars", "toys", "fashion"};
constexpr int kKinds = 20;

// Board geometry as the game has it: a layout cell (and a tray cell) is 1.2 units, the board camera
// shows 11.04 units above and below the centre on a 9:16 screen.
constexpr float kTileSize = 1.2f;
constexpr float kTargetAspect = 0.5625f;
constexpr float kInitialOrthoSize = 11.04f;
// Levels are scaled to fill the space between the bars; this is about what a 5x6 level gets.
constexpr float kContentScale = 1.25f;
const Color kClear = Color::FromRGBA(0xff00ffff);  // a colour no picture uses, to see uncovered screen

// What board.json says about the tile and tray pictures.
struct BoardArt {
  float tileW = 0, tileH = 0;
  float faceX0 = 0, faceY0 = 0, faceX1 = 0, faceY1 = 0;  // picture pixels, top left origin
  float iconOffsetX = 0, iconOffsetY = 0;                // face centre above the picture centre, y up
  float cellPitch = 0, cellSize = 0;
  int cells = 0;

  float faceW() const { return faceX1 - faceX0; }
  // Tile pictures are drawn so that a face is one layout cell wide.
  float tilePpu() const { return faceW() / kTileSize; }
  // The tray picture is drawn so that its cells are one layout cell apart.
  float trayPpu() const { return cellPitch / kTileSize; }
};

bool ReadBoardArt(BoardArt& art) {
  std::ifstream in(Assets::ResourcesDir() / "Images/Board/board.json");
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return false;
  try {
    const auto& t = j.at("tile_bg");
    art.tileW = t.at("size").at(0).get<float>();
    art.tileH = t.at("size").at(1).get<float>();
    art.faceX0 = t.at("face").at(0).get<float>();
    art.faceY0 = t.at("face").at(1).get<float>();
    art.faceX1 = t.at("face").at(2).get<float>();
    art.faceY1 = t.at("face").at(3).get<float>();
    art.iconOffsetX = t.at("icon_offset_px").at(0).get<float>();
    art.iconOffsetY = t.at("icon_offset_px").at(1).get<float>();
    const auto& tray = j.at("tray_bg");
    art.cellPitch = tray.at("cell_pitch").get<float>();
    art.cellSize = tray.at("cell_size").get<float>();
    art.cells = tray.at("cells").get<int>();
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  return art.faceW() > 0 && art.cellPitch > 0 && art.cells > 0;
}

// The board camera's size for a screen shape: wider screens see more height, taller ones more width.
float BoardOrthoSize(int w, int h) {
  const float r = kTargetAspect / (static_cast<float>(w) / static_cast<float>(h));
  return r < 1 ? kInitialOrthoSize / r : kInitialOrthoSize * r;
}

Sprite Picture(const std::string& name, float ppu) {
  std::optional<Sprite> s = ImageAssets::LoadSprite("Images/" + name);
  EXPECT_TRUE(s && s->texture) << name;
  Sprite out = s ? *s : Sprite{};
  out.pixelsPerUnit = ppu;
  return out;
}

SpriteRenderer* AddSprite(GameObject* parent, const std::string& name, const Sprite& sprite, Vec3 pos,
                          const std::string& layer, int order) {
  GameObject* go = GameObject::Create(name, parent);
  go->SetLocalPosition(pos);
  auto* sr = go->AddComponent<SpriteRenderer>(sprite);
  sr->sortingLayerName = layer;
  sr->sortingOrder = order;
  return sr;
}

struct PlacedTile {
  SpriteRenderer* bg = nullptr;
  SpriteRenderer* icon = nullptr;
  SpriteRenderer* shadow = nullptr;  // covered tiles only
};

// What one built scene shows.
struct PreviewScene {
  std::vector<PlacedTile> lower, upper, tray;
  std::vector<SpriteRenderer*> all;
};

// A tile: its picture, the kind icon centred on the face and, when covered, the shadow, all on one
// layer and order so that tree order stacks them.
PlacedTile MakeTile(GameObject* parent, const BoardArt& art, const std::string& theme, int kind, Vec3 pos,
                    const std::string& layer, int order, bool covered, float scale = 1) {
  const float ppu = art.tilePpu();
  GameObject* tile = GameObject::Create("Tile", parent);
  tile->SetLocalPosition(pos);
  tile->SetLocalScale(scale);
  PlacedTile t;
  t.bg = AddSprite(tile, "bg", Picture("Board/tile_bg", ppu), {0, 0, 0}, layer, order);
  t.icon = AddSprite(tile, "icon", Picture("Themes/" + theme + "/" + std::to_string(kind), ppu),
                     {art.iconOffsetX / ppu, art.iconOffsetY / ppu, 0}, layer, order);
  if (covered) t.shadow = AddSprite(tile, "shadow", Picture("Board/tile_shadow", ppu), {0, 0, 0}, layer, order);
  return t;
}

// The background filling the view, a 5x6 lower floor with ten tiles half a cell off on the floor
// above, and the tray with three tiles in its first cells.
void BuildPreview(PreviewScene& scene, const BoardArt& art, const std::string& theme, int screenW, int screenH) {
  Camera& cam = Engine::Get().renderer().camera();
  cam.position = {0, 0};
  cam.orthographicSize = BoardOrthoSize(screenW, screenH);
  cam.background = kClear;
  const float viewH = 2 * cam.orthographicSize, viewW = 2 * cam.halfWidth(screenW, screenH);

  // The background covers the view, cut at the sides or the top and bottom as the shape needs.
  Sprite bgSprite = Picture("Themes/" + theme + "/bg", 100);
  const Vec2 bgSize = bgSprite.sizeUnits();
  const float cover = std::max(viewW / bgSize.x, viewH / bgSize.y);
  SpriteRenderer* bg = AddSprite(nullptr, "Background", bgSprite, {0, 0, 0}, "Default", -100);
  bg->size = Vec2{bgSize.x * cover, bgSize.y * cover};
  scene.all.push_back(bg);

  GameObject* board = GameObject::Create("Board");
  board->SetLocalPosition({0, 0.8f, 0});
  board->SetLocalScale(kContentScale);
  GameObject* floor1 = GameObject::Create("Floor1", board);
  // The upper floor sits half a cell right and down, lifted by the tile's thickness step.
  GameObject* floor2 = GameObject::Create("Floor2", board);
  const Vec2 upperOffset{kTileSize / 2, -kTileSize / 2 + 10 / art.tilePpu()};
  floor2->SetLocalPosition({upperOffset.x, upperOffset.y, 0});

  constexpr int kCols = 5, kRows = 6;
  auto cellPos = [&](int col, int row) {  // row 0 at the top
    return Vec2{kTileSize * (col - (kCols - 1) / 2.f), kTileSize * ((kRows - 1) / 2.f - row)};
  };
  std::vector<Vec2> upperCells;
  for (int row = 0; row < kRows - 1; ++row)
    for (int col = 0; col < kCols - 1; ++col)
      if ((row + col) % 2 == 0) upperCells.push_back(cellPos(col, row) + upperOffset);
  // A lower tile is covered when an upper tile's face overlaps its own.
  auto covered = [&](Vec2 p) {
    return std::any_of(upperCells.begin(), upperCells.end(), [&](Vec2 u) {
      return std::abs(u.x - p.x) < kTileSize - 1e-3f && std::abs(u.y - p.y) < kTileSize - 1e-3f;
    });
  };

  int kind = 0, indexOnMap = 0;
  auto nextKind = [&](int step) {
    kind = (kind + step) % kKinds;
    return kind + 1;
  };
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const Vec2 p = cellPos(col, row);
      const int gx = col, gy = kRows - 1 - row;  // grid y grows upwards: lower rows draw in front
      scene.lower.push_back(MakeTile(floor1, art, theme, nextKind(7), {p.x, p.y, 800.f - indexOnMap++}, "Floor1",
                                     gx - 20 * gy + 400, covered(p)));
    }
  }
  for (size_t i = 0; i < upperCells.size(); ++i) {
    const Vec2 p = upperCells[i] - upperOffset;
    const int gx = static_cast<int>(std::lround(p.x / kTileSize + (kCols - 1) / 2.f));
    const int gy = static_cast<int>(std::lround(p.y / kTileSize + (kRows - 1) / 2.f));
    scene.upper.push_back(MakeTile(floor2, art, theme, nextKind(3), {p.x, p.y, 800.f - indexOnMap++}, "Floor2",
                                   gx - 20 * gy + 400, false));
  }

  // The tray: cells one layout cell apart, their wells a little above the picture's centre.
  const float trayPpu = art.trayPpu();
  GameObject* tray = GameObject::Create("Tray");
  tray->SetLocalPosition({0, -6.9f, 0});
  tray->SetLocalScale(kContentScale);
  scene.all.push_back(AddSprite(tray, "slotBG", Picture("Board/tray_bg", trayPpu), {0, 0, 0}, "Default", 0));
  GameObject* slots = GameObject::Create("Slots", tray);
  slots->SetLocalPosition({0, 6 / trayPpu, 0});
  const float half = (art.cells - 1) / 2.f;
  for (int i = 0; i < art.cells; ++i)
    scene.all.push_back(
        AddSprite(slots, "cell", Picture("Board/tray_cell", trayPpu), {kTileSize * (i - half), 0, 0}, "Default", 1));
  // A tile in the tray is as wide as a cell, its face centred on it.
  const float trayScale = (art.cellSize / trayPpu) / (art.tileW / art.tilePpu());
  const Vec2 faceShift{-art.iconOffsetX / art.tilePpu() * trayScale, -art.iconOffsetY / art.tilePpu() * trayScale};
  const int trayKinds[] = {5, 5, 12};
  for (int i = 0; i < 3; ++i)
    scene.tray.push_back(MakeTile(slots, art, theme, trayKinds[i], {kTileSize * (i - half) + faceShift.x, faceShift.y, 0},
                                  "Move", i * 10, false, trayScale));

  for (const auto* list : {&scene.lower, &scene.upper, &scene.tray})
    for (const PlacedTile& t : *list)
      for (SpriteRenderer* sr : {t.bg, t.icon, t.shadow})
        if (sr) scene.all.push_back(sr);
}

// Pixels of a saved frame, read back from the PNG.
struct PngPixels {
  SDL_Surface* s = nullptr;
  explicit PngPixels(const fs::path& png) {
    if (SDL_Surface* raw = IMG_Load(png.string().c_str())) {
      s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(raw);
    }
  }
  ~PngPixels() {
    if (s) SDL_FreeSurface(s);
  }
  PngPixels(const PngPixels&) = delete;
  PngPixels& operator=(const PngPixels&) = delete;
  const Uint8* at(int x, int y) const { return static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4; }
};

int ClearPixels(const PngPixels& f) {
  const auto c = [](float v) { return static_cast<int>(std::lround(v * 255)); };
  int n = 0;
  for (int y = 0; y < f.s->h; ++y)
    for (int x = 0; x < f.s->w; ++x) {
      const Uint8* p = f.at(x, y);
      if (p[0] == c(kClear.r) && p[1] == c(kClear.g) && p[2] == c(kClear.b)) ++n;
    }
  return n;
}

// Spread of brightness over the middle of a screen rectangle: near 0 for a plain face.
double BrightnessSpread(const PngPixels& f, const Rect& r) {
  const int x0 = std::max(0, static_cast<int>(r.x + r.w * 0.2f)), x1 = std::min(f.s->w, static_cast<int>(r.xMax() - r.w * 0.2f));
  const int y0 = std::max(0, static_cast<int>(r.y + r.h * 0.2f)), y1 = std::min(f.s->h, static_cast<int>(r.yMax() - r.h * 0.2f));
  double sum = 0, sq = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Uint8* p = f.at(x, y);
      const double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      sum += l;
      sq += l * l;
      ++n;
    }
  if (n == 0) return 0;
  const double mean = sum / n;
  return std::sqrt(std::max(0.0, sq / n - mean * mean));
}

bool Inside(const Rect& r, int w, int h) { return r.x >= 0 && r.y >= 0 && r.xMax() <= w && r.yMax() <= h; }

// A kind icon laid on the tile face and averaged down to 24x24 RGB.
using Thumb = std::array<float, 24 * 24 * 3>;
Thumb IconThumb(const Texture& icon, const Uint8 face[3]) {
  Thumb out{};
  std::array<int, 24 * 24> count{};
  SDL_Surface* s = icon.surface();
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
      const float a = p[3] / 255.f;
      const int cell = (y * 24 / s->h) * 24 + x * 24 / s->w;
      for (int k = 0; k < 3; ++k) out[cell * 3 + k] += p[k] * a + face[k] * (1 - a);
      ++count[cell];
    }
  SDL_UnlockSurface(s);
  for (int cell = 0; cell < 24 * 24; ++cell)
    for (int k = 0; k < 3; ++k) out[cell * 3 + k] /= std::max(1, count[cell]);
  return out;
}

double MeanDifference(const Thumb& a, const Thumb& b) {
  double d = 0;
  for (size_t i = 0; i < a.size(); ++i) d += std::abs(a[i] - b[i]);
  return d / static_cast<double>(a.size());
}

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ReadBoardArt(art)) << "Images/Board/board.json unreadable";
    savedLayers = SortingLayers::All();
    SortingLayers::Set({"Default", "Floor1", "Floor2", "Hover", "Move"});
  }
  void TearDown() override { SortingLayers::Set(savedLayers); }

  // Builds and renders the preview at a screen size, keeping the PNG under the docs folder when asked.
  fs::path Render(HeadlessHarness& h, PreviewScene& scene, const std::string& theme, const std::string& docName) {
    h.Build([&] { BuildPreview(scene, art, theme, h.engine().screenWidth(), h.engine().screenHeight()); });
    h.Frames(1);
    const fs::path png = h.dataDir() / (docName + ".png");
    fs::create_directories(png.parent_path());
    EXPECT_TRUE(h.Screenshot(png));
    if (const char* docs = std::getenv("QV_DOCS_DIR"); docs && *docs) {
      const fs::path out = fs::path(docs) / "previews" / "engine" / (docName + ".png");
      fs::create_directories(out.parent_path());
      fs::copy_file(png, out, fs::copy_options::overwrite_existing);
    }
    return png;
  }

  // The frame is all picture, every piece of the board is on screen and every visible icon drew.
  void CheckFrame(const fs::path& png, const PreviewScene& scene, int w, int h) {
    PngPixels f(png);
    ASSERT_TRUE(f.s) << png;
    ASSERT_EQ(f.s->w, w);
    ASSERT_EQ(f.s->h, h);
    EXPECT_EQ(ClearPixels(f), 0) << "the background leaves screen uncovered";
    for (SpriteRenderer* sr : scene.all)
      if (sr->gameObject()->name() != "Background") {
        const Rect r = *sr->ScreenRect();
        EXPECT_TRUE(Inside(r, w, h)) << sr->gameObject()->Path() << " off screen at " << r.x << "," << r.y;
      }
    for (const auto* list : {&scene.upper, &scene.tray})
      for (const PlacedTile& t : *list)
        EXPECT_GT(BrightnessSpread(f, *t.icon->ScreenRect()), 12.0) << t.icon->sprite.texture->name();
    for (const PlacedTile& t : scene.lower)
      if (!t.shadow) {
        EXPECT_GT(BrightnessSpread(f, *t.icon->ScreenRect()), 12.0) << t.icon->sprite.texture->name();
      }
  }

  BoardArt art;
  std::vector<std::string> savedLayers;
};

class ThemePreviewRender : public PreviewTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ThemePreviewRender, TilesShowTheirIconsOnThePhoneBoard) {
  const std::string theme = GetParam();
  HeadlessHarness h;  // 540x960
  PreviewScene scene;
  const fs::path png = Render(h, scene, theme, theme);
  CheckFrame(png, scene, 540, 960);
  ASSERT_FALSE(scene.lower.empty());
  EXPECT_TRUE(std::any_of(scene.lower.begin(), scene.lower.end(), [](const PlacedTile& t) { return t.shadow; }));

  // Upper floors and the tray draw over every lower-floor piece.
  const DrawList& list = h.engine().renderer().drawList();
  const int floor1 = SortingLayers::IndexOf("Floor1");
  size_t lastLower = 0, firstAbove = list.size();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].key.layer == floor1) lastLower = i;
    if (list[i].key.layer > floor1) firstAbove = std::min(firstAbove, i);
  }
  EXPECT_LT(lastLower, firstAbove);
}

TEST_P(ThemePreviewRender, KindIconsStayApartAtTileSize) {
  const std::string theme = GetParam();
  std::shared_ptr<Texture> tile = ImageAssets::LoadTexture("Images/Board/tile_bg");
  ASSERT_TRUE(tile);
  const int fx = static_cast<int>((art.faceX0 + art.faceX1) / 2), fy = static_cast<int>((art.faceY0 + art.faceY1) / 2);
  const Uint8* facePx = static_cast<const Uint8*>(tile->surface()->pixels) + fy * tile->surface()->pitch + fx * 4;
  const Uint8 face[3] = {facePx[0], facePx[1], facePx[2]};

  std::vector<Thumb> thumbs;
  for (int k = 1; k <= kKinds; ++k) {
    std::shared_ptr<Texture> icon = ImageAssets::LoadTexture("Images/Themes/" + theme + "/" + std::to_string(k));
    ASSERT_TRUE(icon) << theme << " " << k;
    thumbs.push_back(IconThumb(*icon, face));
  }
  double closest = 1e9;
  int ca = 0, cb = 0;
  for (int a = 0; a < kKinds; ++a)
    for (int b = a + 1; b < kKinds; ++b)
      if (const double d = MeanDifference(thumbs[a], thumbs[b]); d < closest) {
        closest = d;
        ca = a + 1;
        cb = b + 1;
      }
  // Mean difference per channel (0..255) of the two most alike kinds: a copied or merely recoloured
  // icon stays far below this; the palest distinct pairs on the cream face measure about 12.
  EXPECT_GT(closest, 8.0) << theme << ": kinds " << ca << " and " << cb << " look alike";
  RecordProperty("closest_kinds", std::to_string(ca) + "/" + std::to_string(cb) + " " + std::to_string(closest));
}

INSTANTIATE_TEST_SUITE_P(Themes, ThemePreviewRender, ::testing::ValuesIn(kThemes),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// A 3:4 tablet sees more of the world: the board and tray stay whole and the background still covers.
TEST_F(PreviewTest, BoardStaysWholeOnA3by4Screen) {
  EXPECT_FLOAT_EQ(BoardOrthoSize(768, 1024), 14.72f);
  HarnessOptions opt;
  opt.screenWidth = 768;
  opt.screenHeight = 1024;
  HeadlessHarness h(opt);
  PreviewScene scene;
  const fs::path png = Render(h, scene, "fruits", "fruits_768x1024");
  CheckFrame(png, scene, 768, 1024);
}

}  // namespace
}  // namespace qv
