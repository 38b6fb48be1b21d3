// Frames drawn without a window: PNG sheets load by path, sprites land where the camera puts them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/renderer2d.h"
#include "platform/render/software_render.h"
#include "platform/render/sprite_renderer.h"

namespace qv {
namespace {

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

Rgba PixelAt(SDL_Surface* s, int x, int y) {
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  const Uint8* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
  Rgba c{p[0], p[1], p[2], p[3]};
  SDL_FreeSurface(rgba);
  return c;
}

class SoftwareRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("qv_render_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine.SetScreenSize(200, 100);
    // 20 px per unit on a 100 px high screen: the view is 10 x 5 units around the origin.
    engine.renderer().camera().orthographicSize = 2.5f;
    engine.renderer().camera().background = Color::FromRGBA(0x000000ff);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A 40x20 sheet: left half red, right half green.
  std::string WriteSheet() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Rect left{0, 0, 20, 20}, right{20, 0, 20, 20};
    SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    const std::string path = (dir / "sheet.png").string();
    EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    SDL_FreeSurface(s);
    return path;
  }
  SpriteRenderer* Place(const Sprite& sprite, Vec3 pos, int order = 0) {
    GameObject* go = GameObject::Create("S");
    go->SetLocalPosition(pos);
    auto* sr = go->AddComponent<SpriteRenderer>(sprite);
    sr->sortingOrder = order;
    return sr;
  }

  Engine engine;
  std::filesystem::path dir;
};

TEST_F(SoftwareRenderTest, PngShowsSpritesWhereTheCameraPutsThem) {
  auto sheet = engine.renderer().textures().Load(WriteSheet());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(engine.renderer().textures().Load(sheet->name()), sheet);  // one texture per path
  // The green cell at 20 px per unit is 1x1 unit: centred at world (-3, 0) -> pixels 30..50, 40..60.
  Place(Sprite::Sub(sheet, {20, 0, 20, 20}, 20), {-3, 0, 0});
  // The whole sheet (2x1 units) at world (2, 1): pixels 120..160 by 20..40.
  SpriteRenderer* flipped = Place(Sprite::Whole(sheet, 20), {2, 1, 0});
  flipped->flipX = true;  // green now on the left, red on the right
  // A plain quad over part of the red half (pixels 145..155 by 25..35), on top by its order.
  SpriteRenderer* plain = Place(Sprite{}, {2.5f, 1, 0}, 5);
  plain->size = Vec2{0.5f, 0.5f};
  plain->color = Color::FromRGBA(0x0000ffff);

  const std::string png = (dir / "frame.png").string();
  ASSERT_TRUE(SoftwareRender::SavePng(engine.renderer(), 200, 100, png));
  SDL_Surface* shot = IMG_Load(png.c_str());
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->w, 200);
  EXPECT_EQ(shot->h, 100);
  struct Probe {
    int x, y;
    Rgba want;
  };
  const Probe probes[] = {
      {40, 50, {0, 255, 0, 255}},   // the green cell
      {28, 50, {0, 0, 0, 255}},     // just left of it: background
      {40, 62, {0, 0, 0, 255}},     // just below it
      {125, 30, {0, 255, 0, 255}},  // flipped sheet, left part
      {158, 30, {255, 0, 0, 255}},  // flipped sheet, right part
      {150, 30, {0, 0, 255, 255}},  // the blue quad drawn over it
      {150, 22, {255, 0, 0, 255}},  // above the blue quad, still the sheet
      {100, 90, {0, 0, 0, 255}},
  };
  for (const Probe& p : probes) EXPECT_EQ(PixelAt(shot, p.x, p.y), p.want) << "at " << p.x << "," << p.y;
  SDL_FreeSurface(shot);
}

TEST_F(SoftwareRenderTest, TintAlphaAndScreenItemsBlendOverTheWorld) {
  SpriteRenderer* red = Place(Sprite::Whole(Texture::Solid(20, 20, 0xff0000ff), 20), {0, 0, 0});
  red->color = {1, 1, 1, 0.5f};
  SDL_Surface* s = SoftwareRender::RenderFrame(engine.renderer(), 200, 100);
  ASSERT_NE(s, nullptr);
  const Rgba c = PixelAt(s, 100, 50);
  EXPECT_NEAR(c.r, 128, 2);  // half red over black
  EXPECT_EQ(c.g, 0);
  SDL_FreeSurface(s);
}

TEST_F(SoftwareRenderTest, MissingPngIsLoggedOnceAndDrawsAPlainQuad) {
  log::ClearRecent();
  const std::string missing = (dir / "nope.png").string();
  EXPECT_EQ(engine.renderer().textures().Load(missing), nullptr);
  EXPECT_EQ(engine.renderer().textures().Load(missing), nullptr);
  int lines = 0;
  for (const auto& l : log::Recent()) lines += l.find("nope.png") != std::string::npos;
  EXPECT_EQ(lines, 1);
  // The sprite keeps its size and shows its tint instead of crashing or vanishing.
  Sprite s;
  s.texture = engine.renderer().textures().Load(missing);
  s.rect = {0, 0, 20, 20};
  s.pixelsPerUnit = 20;
  Place(s, {0, 0, 0})->color = Color::FromRGBA(0xffffffff);
  SDL_Surface* shot = SoftwareRender::RenderFrame(engine.renderer(), 200, 100);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(PixelAt(shot, 100, 50), (Rgba{255, 255, 255, 255}));
  SDL_FreeSurface(shot);
}

TEST_F(SoftwareRenderTest, FullScreenPictureCoversEveryPixel) {
  // A phone-sized background at full size (big enough to overflow SDL's software triangle filler),
  // exactly fitting and a hair short of the bottom edge as float sizes come out.
  engine.renderer().camera().orthographicSize = 4.8f;  // 100 px per unit on a 960 px high frame
  SpriteRenderer* bg = Place(Sprite::Whole(Texture::Solid(1080, 1920, 0x00ff00ff), 200), {0, 0, 0});
  for (float shortBy : {0.f, 1e-4f}) {
    bg->size = Vec2{5.4f, 9.6f - shortBy};
    SDL_Surface* s = SoftwareRender::RenderFrame(engine.renderer(), 540, 960);
    ASSERT_NE(s, nullptr);
    int uncovered = 0;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
        uncovered += !(p[0] == 0 && p[1] == 255 && p[2] == 0);
      }
    EXPECT_EQ(uncovered, 0) << "short by " << shortBy;
    SDL_FreeSurface(s);
  }
}

}  // namespace
}  // namespace qv
