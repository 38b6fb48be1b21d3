// Draws a sorted draw list through one SDL_Renderer: a window's or a software one on a surface.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "platform/render/camera.h"
#include "platform/render/draw_list.h"

namespace qv {

class DrawListPainter {
 public:
  explicit DrawListPainter(SDL_Renderer* renderer);
  ~DrawListPainter();
  DrawListPainter(const DrawListPainter&) = delete;
  DrawListPainter& operator=(const DrawListPainter&) = delete;

  // Clears to the camera's background and draws every item, bottom first, at the given pixel size.
  void Paint(const DrawList& list, const Camera& camera, int width, int height);
  size_t uploadedTextures() const { return uploaded_.size(); }

 private:
  struct Uploaded {
    SDL_Texture* texture = nullptr;
    uint64_t version = 0;
    uint64_t lastUsed = 0;
  };
  SDL_Texture* Upload(const Texture& tex);
  void Flush();
  void DropUnused();

  SDL_Renderer* renderer_;
  bool software_ = false;  // SDL's software renderer: big textured quads in pieces, whole-pixel corners
  std::unordered_map<uint64_t, Uploaded> uploaded_;  // by Texture::id
  uint64_t paintCount_ = 0;

  // The batch being built: consecutive items with the same texture and clip.
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  SDL_Texture* batchTexture_ = nullptr;
  Rect batchClip_;
};

}  // namespace qv
