// PNG textures loaded once by file path and shared by every sprite that shows them.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/render/texture.h"

namespace qv {

class TextureCache {
 public:
  // The texture of the file at `path`, loaded on first use; nullptr (logged once) when it cannot be read.
  std::shared_ptr<Texture> Load(const std::string& path);
  // Adds a texture made in memory under a key, replacing any earlier one.
  void Put(const std::string& key, std::shared_ptr<Texture> texture);
  bool Has(const std::string& key) const;
  // Drops the cache's hold; sprites that still show a texture keep it alive.
  void Unload(const std::string& key);
  void Clear() { textures_.clear(); }
  size_t size() const { return textures_.size(); }

 private:
  // A failed path is kept as nullptr so a missing file is reported once, not every frame.
  std::unordered_map<std::string, std::shared_ptr<Texture>> textures_;
};

}  // namespace qv
