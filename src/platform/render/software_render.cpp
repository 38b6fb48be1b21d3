/*
 * Draws one frame off screen and turns it into a PNG. Saving runs in stages: the frame is painted
 * through a software renderer onto a new RGBA surface, that surface is encoded into memory, and
 * the finished bytes go to the file in one write. The frame comes from the renderer's own draw
 * list, so a capture also rebuilds the list that it keeps.
 */
#include "platform/render/software_render.h"

#include <SDL.h>
#include <SDL_image.h>

#include <string>

#include "platform/core/file_write.h"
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
    // The painter lives only in this block, so it is gone before the renderer it draws with is
    // destroyed; the present call flushes batched drawing into the surface.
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
  const bool ok = WritePng(surface, path);
  SDL_FreeSurface(surface);
  return ok;
}

bool SoftwareRender::WritePng(SDL_Surface* surface, const std::string& path) {
  // Encoded in memory first: a PNG never exceeds its raw pixels plus small per-row and per-block costs.
  const size_t raw = static_cast<size_t>(surface->h) * static_cast<size_t>(surface->pitch);
  std::string png(raw + raw / 64 + static_cast<size_t>(surface->h) + (1 << 16), '\0');
  SDL_RWops* mem = SDL_RWFromMem(png.data(), static_cast<int>(png.size()));
  // The 0 keeps the stream open after encoding, because its position is then read as the length of
  // the PNG.
  const bool encoded = mem && IMG_SavePNG_RW(surface, mem, 0) == 0;
  const Sint64 size = mem ? SDL_RWtell(mem) : -1;
  if (mem) SDL_RWclose(mem);
  if (!encoded || size <= 0) {
    log::Errorf("SoftwareRender:WritePng => cannot encode '{}': {}", path, IMG_GetError());
    return false;
  }
  png.resize(static_cast<size_t>(size));
  std::string why;
  if (!WriteFileWhole(path, png, &why)) {
    log::Errorf("SoftwareRender:WritePng => {}", why);
    return false;
  }
  return true;
}

}  // namespace qv
