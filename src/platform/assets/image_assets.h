// Pictures by asset name: whole PNGs and the named cells of a sprite sheet.
//
// A sheet is a PNG with a file beside it, <name>.sheet.json:
//   {"pixelsPerUnit": 100,
//    "sprites": [{"name": "icon_coin", "rect": [x, y, w, h], "pivot": [0.5, 0.5]}, ...]}
// rects are pixels from the picture's top left; pixelsPerUnit and pivot are optional.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/sprite.h"
#include "platform/render/texture.h"

namespace qv {

struct NamedSprite {
  std::string name;
  Sprite sprite;
};

class ImageAssets {
 public:
  // The picture "Images/Common/icon_coin" (Resources/Images/Common/icon_coin.png), loaded once and
  // shared; nullptr with a log line when the name is unknown, unsafe or the file is not a picture.
  static std::shared_ptr<Texture> LoadTexture(std::string_view name);

  // One sprite: the whole picture, or for a sheet its first cell. None when there is no picture.
  static std::optional<Sprite> LoadSprite(std::string_view name);
  // The cell `spriteName` of a sheet; none (logged) when the sheet has no such cell.
  static std::optional<Sprite> LoadSprite(std::string_view sheetName, std::string_view spriteName);
  // Every sprite under the name: the cells of a sheet in file order, or the whole picture alone.
  static std::vector<NamedSprite> LoadSprites(std::string_view name);

  // Forgets the pictures and sheets loaded outside an engine (the engine's own cache goes with it).
  static void ClearCache();
};

}  // namespace qv
