#include "platform/backend/headless_backend.h"

#include <SDL.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/renderer2d.h"
#include "platform/render/software_render.h"

namespace qv {

HeadlessBackend::~HeadlessBackend() {
  if (open_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

bool HeadlessBackend::Open() {
  // Only the event queue: it turns Ctrl-C and SIGTERM into an orderly quit. No video, so no display is needed.
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
    log::Errorf("HeadlessBackend:Open => SDL events: {}", SDL_GetError());
    return false;
  }
  open_ = true;
  return true;
}

bool HeadlessBackend::PollEvents() {
  SDL_Event e;
  bool running = true;
  while (SDL_PollEvent(&e))
    if (e.type == SDL_QUIT) running = false;
  return running;
}

void HeadlessBackend::RenderFrame() {
  // Nothing to show; the list is still built so every frame runs the same draw collection as a window.
  engine_.renderer().BuildDrawList();
}

bool HeadlessBackend::SaveScreenshot(const std::string& path) {
  return SoftwareRender::SavePng(engine_.renderer(), engine_.screenWidth(), engine_.screenHeight(), path);
}

}  // namespace qv
