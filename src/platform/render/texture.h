// A picture in memory (RGBA pixels) that any SDL renderer can draw; painters upload it on first use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Surface;

namespace qv {

class Texture {
 public:
  // Takes ownership of `surface` (converted to RGBA32); nullptr when there is none.
  static std::shared_ptr<Texture> FromSurface(SDL_Surface* surface, std::string name);
  // A texture of one colour (0xRRGGBBAA), for tests and plain panels.
  static std::shared_ptr<Texture> Solid(int width, int height, uint32_t rgba, std::string name = "solid");

  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }
  SDL_Surface* surface() const { return surface_; }

  // New pixels (e.g. a re-rendered label); painters upload again when `version` changes.
  bool Replace(SDL_Surface* surface);

  // The same picture in shades of grey, alpha kept; made on first use and again after Replace.
  // nullptr when it cannot be made.
  const Texture* Grayscale() const;

  // Unique for the life of the process, so a painter's cache never mistakes one texture for another.
  uint64_t id() const { return id_; }
  uint64_t version() const { return version_; }

 private:
  Texture(SDL_Surface* rgba, std::string name);

  std::string name_;
  SDL_Surface* surface_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  uint64_t id_ = 0;
  uint64_t version_ = 1;
  mutable std::shared_ptr<Texture> gray_;
  mutable uint64_t grayVersion_ = 0;
};

}  // namespace qv
