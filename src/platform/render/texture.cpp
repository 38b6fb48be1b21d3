/*
 * Builds textures around SDL surfaces and keeps the picture, its size and its version in step.
 * Both factories and Replace pass surfaces through one conversion, so the pixel code can rely on
 * four bytes in R, G, B, A order. The grey copy is made on demand and is tied to the version it
 * was made from.
 */
#include "platform/render/texture.h"

#include <atomic>

#include <SDL.h>

#include "platform/core/log.h"

namespace qv {
namespace {
std::atomic<uint64_t> gNextId{1};

// Every texture keeps straight-alpha RGBA32 pixels, whatever the file held.
SDL_Surface* ToRgba(SDL_Surface* src) {
  if (!src) return nullptr;
  if (src->format->format == SDL_PIXELFORMAT_RGBA32) return src;
  SDL_Surface* out = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
  // The source is freed whether or not the conversion worked, so callers must not touch it
  // afterwards.
  SDL_FreeSurface(src);
  return out;
}
}  // namespace

Texture::Texture(SDL_Surface* rgba, std::string name)
    : name_(std::move(name)), surface_(rgba), width_(rgba->w), height_(rgba->h), id_(gNextId++) {}

Texture::~Texture() {
  if (surface_) SDL_FreeSurface(surface_);
}

std::shared_ptr<Texture> Texture::FromSurface(SDL_Surface* surface, std::string name) {
  SDL_Surface* rgba = ToRgba(surface);
  if (!rgba) {
    log::Errorf("Texture:FromSurface => no pixels for '{}': {}", name, SDL_GetError());
    return nullptr;
  }
  return std::shared_ptr<Texture>(new Texture(rgba, std::move(name)));
}

std::shared_ptr<Texture> Texture::Solid(int width, int height, uint32_t rgba, std::string name) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    log::Errorf("Texture:Solid => cannot make {}x{}: {}", width, height, SDL_GetError());
    return nullptr;
  }
  // The colour is unpacked from the top byte down: 0xFF8000FF gives red 255, green 128, blue 0,
  // alpha 255.
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, (rgba >> 24) & 0xff, (rgba >> 16) & 0xff, (rgba >> 8) & 0xff, rgba & 0xff));
  return FromSurface(s, std::move(name));
}

bool Texture::Replace(SDL_Surface* surface) {
  SDL_Surface* rgba = ToRgba(surface);
  // Without new pixels the old picture, size and version stay as they were.
  if (!rgba) {
    log::Errorf("Texture:Replace => no pixels for '{}': {}", name_, SDL_GetError());
    return false;
  }
  if (surface_) SDL_FreeSurface(surface_);
  surface_ = rgba;
  width_ = rgba->w;
  height_ = rgba->h;
  ++version_;
  return true;
}

const Texture* Texture::Grayscale() const {
  if (gray_ && grayVersion_ == version_) return gray_.get();
  gray_.reset();
  if (!surface_) return nullptr;
  SDL_Surface* copy = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_RGBA32, 0);
  if (!copy) {
    log::Errorf("Texture:Grayscale => no grey copy of '{}': {}", name_, SDL_GetError());
    return nullptr;
  }
  if (SDL_MUSTLOCK(copy)) SDL_LockSurface(copy);
  for (int y = 0; y < copy->h; ++y) {
    auto* px = static_cast<uint8_t*>(copy->pixels) + static_cast<ptrdiff_t>(y) * copy->pitch;
    for (int x = 0; x < copy->w; ++x, px += 4) {
      // Bytes are R, G, B, A; the usual luma weights.
      const int luma = (299 * px[0] + 587 * px[1] + 114 * px[2] + 500) / 1000;
      // The weights add up to 1000 and the 500 rounds to nearest, so white stays 255 and pure red
      // becomes 76.
      px[0] = px[1] = px[2] = static_cast<uint8_t>(luma);
    }
  }
  if (SDL_MUSTLOCK(copy)) SDL_UnlockSurface(copy);
  // The copy gets an id of its own, so a remake after Replace is a new texture to painters.
  // Callers hold a bare pointer, which the next remake makes invalid.
  gray_ = std::shared_ptr<Texture>(new Texture(copy, name_ + "#gray"));
  grayVersion_ = version_;
  return gray_.get();
}

}  // namespace qv
