// Renders the current frame without a window: a software renderer on an RGBA surface, saved as PNG.
#pragma once

#include <string>

struct SDL_Surface;

namespace qv {

class Renderer2D;

class SoftwareRender {
 public:
  // The current frame at the given pixel size; the caller frees the surface. nullptr (logged) on failure.
  static SDL_Surface* RenderFrame(Renderer2D& renderer, int width, int height);
  // The current frame as a PNG file; false (logged) when it cannot be made or written.
  static bool SavePng(Renderer2D& renderer, int width, int height, const std::string& path);
  // Encodes the surface as PNG and writes the file whole or not at all; false (logged) on failure.
  static bool WritePng(SDL_Surface* surface, const std::string& path);
};

}  // namespace qv
