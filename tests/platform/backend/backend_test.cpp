// Backends under the shared frame loop: fixed headless steps, screenshots, and a real window when
// a display is there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/backend/frame_loop.h"
#include "platform/backend/headless_backend.h"
#include "platform/backend/sdl_backend.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/renderer2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/texture.h"
#include "platform/time/game_clock.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Red square 1x1 unit at the world origin, on a black background: 96 px on a 960 px high screen.
void RedSquare(Engine& engine) {
  engine.renderer().camera().background = Color::FromRGBA(0x000000ff);
  GameObject* o = GameObject::Create("square");
  o->AddComponent<SpriteRenderer>(Sprite::Whole(Texture::Solid(4, 4, 0xff0000ff), 4));
}

// Red, green, blue and alpha of a PNG's pixel.
SDL_Color PixelOf(const fs::path& png, int x, int y) {
  SDL_Color c{};
  SDL_Surface* loaded = IMG_Load(png.string().c_str());
  if (!loaded) return c;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
  c = {p[0], p[1], p[2], p[3]};
  SDL_FreeSurface(s);
  SDL_FreeSurface(loaded);
  return c;
}

class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qv-backend-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(BackendTest, HeadlessStepsFixedFramesAndDrawsInSoftware) {
  Engine engine;
  RedSquare(engine);
  HeadlessBackend backend(engine);
  ASSERT_TRUE(backend.Open()) << "no display needed";
  EXPECT_FALSE(backend.realTime());

  FrameLoopOptions options;
  options.fastForward = true;
  int calls = 0;
  const int code = FrameLoop::Run(engine, backend, options, [&]() -> std::optional<int> {
    if (calls++ == 48) return 7;  // the loop hands the driver's exit code back
    return std::nullopt;
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(engine.frameCount(), 48u);
  EXPECT_NEAR(engine.gameClock().time(), 0.8, 1e-9);
  EXPECT_DOUBLE_EQ(engine.gameClock().deltaTime(), 1.0 / 60);

  const fs::path png = dir / "headless.png";
  ASSERT_TRUE(backend.SaveScreenshot(png.string()));
  const SDL_Color in = PixelOf(png, 270, 480), out = PixelOf(png, 270 + 60, 480);
  EXPECT_EQ(in.r, 255);
  EXPECT_EQ(in.g, 0);
  EXPECT_EQ(out.r, 0);
  EXPECT_FALSE(backend.SaveScreenshot((dir / "no" / "such" / "dir.png").string()));
}

TEST_F(BackendTest, SameSeedSameDraws) {
  auto draws = [](uint64_t seed) {
    EngineConfig config;
    config.seed = seed;
    Engine engine(config);
    std::string out;
    for (int i = 0; i < 8; ++i) out += std::to_string(engine.RandomRange(0, 1000)) + ",";
    return out;
  };
  EXPECT_EQ(draws(42), draws(42));
  EXPECT_NE(draws(42), draws(43));
}

TEST_F(BackendTest, WindowOpensPortraitResizableAndReadsBackItsFrame) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display (run under Xvfb to check the window)";
  EngineConfig config;
  config.headless = false;
  Engine engine(config);
  RedSquare(engine);
  SdlBackend backend(engine);
  ASSERT_TRUE(backend.Open()) << SDL_GetError();
  EXPECT_TRUE(backend.realTime());
  const Uint32 flags = SDL_GetWindowFlags(backend.window());
  EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
  EXPECT_TRUE(flags & SDL_WINDOW_ALLOW_HIGHDPI);
  int w = 0, h = 0;
  SDL_GetWindowSize(backend.window(), &w, &h);
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  EXPECT_GE(engine.screenWidth(), 540) << "drawable pixels, more on a HiDPI screen";

  engine.Step(1.0 / 60);
  backend.RenderFrame();
  const fs::path png = dir / "window.png";
  ASSERT_TRUE(backend.SaveScreenshot(png.string()));
  const int cx = engine.screenWidth() / 2, cy = engine.screenHeight() / 2;
  EXPECT_EQ(PixelOf(png, cx, cy).r, 255);
  EXPECT_EQ(PixelOf(png, cx, cy).g, 0);
  EXPECT_EQ(PixelOf(png, 5, 5).r, 0);

  // A resize reaches the engine's screen size through the event queue.
  SDL_SetWindowSize(backend.window(), 600, 800);
  // The X server answers in its own time; wait for its notice, not for a clock.
  for (int i = 0; i < 100 && engine.screenWidth() != 600; ++i) {
    SDL_PumpEvents();
    backend.PollEvents();
  }
  EXPECT_EQ(engine.screenWidth(), 600);
  EXPECT_EQ(engine.screenHeight(), 800);
}

}  // namespace
}  // namespace qv
