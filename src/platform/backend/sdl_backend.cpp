/*
 * Runs the game in an SDL window and turns SDL events into engine input, pause reports and
 * text-field events. Open must succeed before events are polled or frames drawn, since those steps
 * use the window, renderer and painter it creates. Each poll drains SDL's queue through
 * HandleEvent, and mouse and touch both end as pointer events in drawable pixels. The engine's
 * screen size ties the parts together: UpdateScreenSize writes it, while the pointer scaling,
 * painting and screenshots read it.
 */
#include "platform/backend/sdl_backend.h"

#include <SDL_image.h>

#include "platform/audio/audio_system.h"
#include "platform/core/app_pause.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/backend/window_raise.h"
#include "platform/input/input_system.h"
#include "platform/input/text_input.h"
#include "platform/render/draw_list_painter.h"
#include "platform/render/renderer2d.h"
#include "platform/render/software_render.h"

namespace qv {

SdlBackend::SdlBackend(Engine& engine, int windowWidth, int windowHeight)
    : engine_(engine), windowWidth_(windowWidth), windowHeight_(windowHeight) {}

// Also cleans up after an Open that stopped halfway, so each step checks what was really made. The
// order runs from user to used: the painter draws through the renderer, and the renderer belongs
// to the window.
SdlBackend::~SdlBackend() {
  if (sdlOpen_) AudioSystem::Instance().SetBackend(nullptr);  // closes the sound device
  painter_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  // The stored callback holds a raw window pointer, so it is dropped before the window is
  // destroyed.
  RaiseWindowSlot() = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  if (sdlOpen_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlBackend::Open() {
  // A touch already arrives as a touch; SDL's mouse copy of it would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // The opposite copy is off too, or a click would also arrive as a finger.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    log::Errorf("SdlBackend:Open => SDL video: {}", SDL_GetError());
    return false;
  }
  sdlOpen_ = true;
  window_ = SDL_CreateWindow("Quorvel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowWidth_, windowHeight_,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    log::Errorf("SdlBackend:Open => no window: {}", SDL_GetError());
    return false;
  }
  // Index -1 lets SDL take the first driver that supports these flags.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) {
    log::Warnf("SdlBackend:Open => no GPU renderer ({}); drawing in software", SDL_GetError());
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer_) {
    log::Errorf("SdlBackend:Open => no renderer: {}", SDL_GetError());
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  // Records what the renderer really got, not what was asked for. The software fallback is created
  // without the vsync flag, and a failed query leaves the flags at 0; in both cases
  // pacedByDisplay() is false and the frame loop sleeps by itself.
  vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  log::Infof("SdlBackend:Open => renderer {}{}", info.name ? info.name : "?", vsync_ ? ", vsync" : "");
  painter_ = std::make_unique<DrawListPainter>(renderer_);
  // On HiDPI screens the drawable is larger than the requested window size, so the engine learns
  // the real size before the first frame.
  UpdateScreenSize();
  SDL_Window* window = window_;
  RaiseWindowSlot() = [window] {
    SDL_RestoreWindow(window);
    SDL_RaiseWindow(window);
  };
  // Sound is optional: without a device the game plays on silently.
  AudioSystem::Instance().OpenDevice();
  return true;
}

void SdlBackend::UpdateScreenSize() {
  int w = 0, h = 0;
  // A failed query or an empty output keeps the last good size.
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && w > 0 && h > 0) engine_.SetScreenSize(w, h);
}

// Mouse positions come in window points; the game works in drawable pixels.
Vec2 SdlBackend::MouseToPixels(int x, int y) const {
  // Starting at 1 and replacing 0 below keeps the divisions valid. For a window 540 points wide
  // with a 1080 pixel drawable, sx is 2 and a click at x = 100 lands on pixel 200.
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  const float sx = static_cast<float>(engine_.screenWidth()) / static_cast<float>(ww > 0 ? ww : 1);
  const float sy = static_cast<float>(engine_.screenHeight()) / static_cast<float>(wh > 0 ? wh : 1);
  return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

// Gives a finger the same small id from press to release. With ids 0 and 1 held, lifting the first
// frees 0, and the next new finger gets 0 rather than 2.
int SdlBackend::PointerIdFor(SDL_FingerID finger) {
  if (auto it = fingers_.find(finger); it != fingers_.end()) return it->second;
  // The lowest id no finger holds, as phones number their touches.
  auto taken = [&](int v) {
    for (const auto& [f, used] : fingers_)
      if (used == v) return true;
    return false;
  };
  int id = 0;
  while (taken(id)) ++id;
  fingers_[finger] = id;
  return id;
}

// Only ever clears `running`, so events handled after a quit in the same poll cannot undo it.
void SdlBackend::HandleEvent(const SDL_Event& e, bool& running) {
  InputSystem& input = engine_.input();
  switch (e.type) {
    case SDL_QUIT:
      running = false;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: UpdateScreenSize(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        // Losing focus and being minimised can both arrive for one move; AppPause drops the
        // repeat.
        case SDL_WINDOWEVENT_MINIMIZED: AppPause::Report(true); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED: AppPause::Report(false); break;
        default: break;
      }
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND: AppPause::Report(true); break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND: AppPause::Report(false); break;

    // Keys for a focused text field.
    case SDL_TEXTINPUT: TextInput::Deliver({TextInputEvent::Kind::Text, e.text.text}); break;
    // Only keys that carry no text are handled here; typed characters come through SDL_TEXTINPUT,
    // so delivering them here as well would double them.
    case SDL_KEYDOWN:
      if (e.key.keysym.sym == SDLK_BACKSPACE) TextInput::Deliver({TextInputEvent::Kind::Backspace, {}});
      else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
        TextInput::Deliver({TextInputEvent::Kind::Enter, {}});
      else if (e.key.keysym.sym == SDLK_ESCAPE) TextInput::Deliver({TextInputEvent::Kind::Escape, {}});
      break;

    // The mouse acts as one finger: it exists only while the left button is held.
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
        mouseDown_ = true;
        SDL_CaptureMouse(SDL_TRUE);  // the release arrives even outside the window
        input.Inject({PointerPhase::Down, MouseToPixels(e.button.x, e.button.y), 0});
      }
      break;
    case SDL_MOUSEMOTION:
      if (mouseDown_ && e.motion.which != SDL_TOUCH_MOUSEID)
        input.Inject({PointerPhase::Move, MouseToPixels(e.motion.x, e.motion.y), 0});
      break;
    case SDL_MOUSEBUTTONUP:
      // Needs a press seen earlier, so a release without one never reaches the game as a stray Up.
      if (e.button.button == SDL_BUTTON_LEFT && mouseDown_ && e.button.which != SDL_TOUCH_MOUSEID) {
        mouseDown_ = false;
        SDL_CaptureMouse(SDL_FALSE);
        input.Inject({PointerPhase::Up, MouseToPixels(e.button.x, e.button.y), 0});
      }
      break;

    // Touch positions are normalised to the window; scale them to drawable pixels.
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const Vec2 px{e.tfinger.x * static_cast<float>(engine_.screenWidth()),
                    e.tfinger.y * static_cast<float>(engine_.screenHeight())};
      const PointerPhase phase = e.type == SDL_FINGERDOWN   ? PointerPhase::Down
                                 : e.type == SDL_FINGERUP ? PointerPhase::Up
                                                          : PointerPhase::Move;
      // A move or release of an unknown finger is dropped; otherwise PointerIdFor would give it an
      // id for a press the game never saw.
      if (phase != PointerPhase::Down && !fingers_.count(e.tfinger.fingerId)) break;
      const int id = PointerIdFor(e.tfinger.fingerId);
      input.Inject({phase, px, id});
      // The id is freed only after the Up has been injected with it.
      if (phase == PointerPhase::Up) fingers_.erase(e.tfinger.fingerId);
      break;
    }
    default: break;
  }
}

// Empties the queue even after a quit, so the remaining events are still handled.
bool SdlBackend::PollEvents() {
  SDL_Event e;
  bool running = true;
  while (SDL_PollEvent(&e)) HandleEvent(e, running);
  return running;
}

// With vsync the present call can block until the display is ready, which is what paces the frame
// loop.
void SdlBackend::RenderFrame() {
  Renderer2D& r = engine_.renderer();
  painter_->Paint(r.BuildDrawList(), r.camera(), engine_.screenWidth(), engine_.screenHeight());
  SDL_RenderPresent(renderer_);
}

bool SdlBackend::SaveScreenshot(const std::string& path) {
  // Read back what the window shows, so the picture is the GPU path the player sees.
  Renderer2D& r = engine_.renderer();
  const int w = engine_.screenWidth(), h = engine_.screenHeight();
  // Painted afresh because SDL does not keep the back buffer's content after a present; the pixels
  // must be read between painting and presenting.
  painter_->Paint(r.BuildDrawList(), r.camera(), w, h);
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  // The surface and the read use the same pixel format, so rows are copied without conversion on
  // our side; a null surface skips the read.
  bool ok = shot && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) == 0;
  if (!ok) {
    log::Errorf("SdlBackend:SaveScreenshot => cannot read the frame: {}", SDL_GetError());
  } else {
    ok = SoftwareRender::WritePng(shot, path);
  }
  if (shot) SDL_FreeSurface(shot);
  SDL_RenderPresent(renderer_);
  return ok;
}

}  // namespace qv
