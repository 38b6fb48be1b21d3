#include "platform/render/software_render.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/core/log.h"
#include "platform/render/draw_list_painter.h"
#include "platform/render/renderer2d.h"

namespace qv {

SDL_Surface* SoftwareRender::RenderFrame(Renderer2D& renderer, int width, int height) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    log::Errorf("SoftwareRender:RenderFrame => no surface {}x{}: {}", width, height, SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* sw = SDL_CreateSoftwareRenderer(surface);
  if (!sw) {
    log::Errorf("SoftwareRender:RenderFrame => no software renderer: {}", SDL_GetError());
    SDL_FreeSurface(surface);
    return nullptr;
  }
  {
    DrawListPainter painter(sw);
    painter.Paint(renderer.BuildDrawList(), renderer.camera(), width, height);
    SDL_RenderPresent(sw);
  }
  SDL_DestroyRenderer(sw);
  return surface;
}

bool SoftwareRender::SavePng(Renderer2D& renderer, int width, int height, const std::string& path) {
  SDL_Surface* surface = RenderFrame(renderer, width, height);
  if (!surface) return false;
  const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
  if (!ok) log::Errorf("SoftwareRender:SavePng => cannot write '{}': {}", path, IMG_GetError());
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace qv
