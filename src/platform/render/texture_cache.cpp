/*
 * Maps a path or key to a shared texture, and reads from disk only when the key has no entry yet.
 */
#include "platform/render/texture_cache.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/core/log.h"

namespace qv {

std::shared_ptr<Texture> TextureCache::Load(const std::string& path) {
  // A remembered failure also counts as a hit and returns nullptr without touching the disk.
  if (auto it = textures_.find(path); it != textures_.end()) return it->second;
  SDL_Surface* surface = IMG_Load(path.c_str());
  std::shared_ptr<Texture> texture;
  if (!surface) {
    log::Errorf("TextureCache:Load => cannot load '{}': {}", path, IMG_GetError());
  } else {
    texture = Texture::FromSurface(surface, path);
  }
  textures_[path] = texture;
  return texture;
}

void TextureCache::Put(const std::string& key, std::shared_ptr<Texture> texture) {
  textures_[key] = std::move(texture);
}

bool TextureCache::Has(const std::string& key) const {
  auto it = textures_.find(key);
  return it != textures_.end() && it->second;
}

// Erasing the entry of a failed path lets the next Load try the file again.
void TextureCache::Unload(const std::string& key) { textures_.erase(key); }

}  // namespace qv
