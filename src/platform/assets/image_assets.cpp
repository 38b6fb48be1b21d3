/*
 * Loads pictures and cuts them into sprites by the sheet file that may lie beside them. The public
 * loaders all go through Load, which resolves the name, takes the texture from a cache and reads
 * the sheet on first use. Sheets are remembered by picture path without textures, and each sprite
 * gets its texture as it is handed out. A picture with no usable cells counts as one whole sprite.
 */
#include "platform/assets/image_assets.h"

#include <map>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/assets/asset_paths.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/renderer2d.h"
#include "platform/render/texture_cache.h"
#include "platform/core/safe_json.h"

namespace qv {
namespace {

struct Sheet {
  float pixelsPerUnit = 100;
  std::vector<NamedSprite> cells;  // sprites without texture; the texture is filled on the way out
};

// Pictures loaded with no engine running (tools, start-up) live here; with an engine, its renderer's
// cache holds them so every sprite of a scene shares one copy.
TextureCache& LooseCache() {
  static TextureCache cache;
  return cache;
}
TextureCache& Cache() {
  // Chosen on each call, so a picture loaded before the engine starts is looked up again in the
  // renderer's cache afterwards.
  Engine* engine = Engine::Current();
  return engine ? engine->renderer().textures() : LooseCache();
}

// Sheet files by picture path; an empty optional remembers that a picture has none.
std::map<std::string, std::optional<Sheet>>& Sheets() {
  static std::map<std::string, std::optional<Sheet>> sheets;
  return sheets;
}

float Num(const nlohmann::json& arr, size_t i, float def) {
  return (arr.is_array() && i < arr.size() && arr[i].is_number()) ? arr[i].get<float>() : def;
}

// A malformed file gives no sheet at all, while a single bad cell is skipped and the rest are
// kept.
std::optional<Sheet> ReadSheet(const std::filesystem::path& sheetPath, const Texture& tex) {
  auto text = Assets::ReadFile(sheetPath);
  if (!text) return std::nullopt;
  const nlohmann::json doc = SafeJson::Parse(*text, sheetPath.string());
  // The object test must come before value(), which throws on a JSON value that isn't an object.
  if (doc.is_discarded() || !doc.is_object() || !doc.value("sprites", nlohmann::json()).is_array()) {
    log::Errorf("ImageAssets:LoadSheet => '{}' is malformed; the picture is used whole", sheetPath.string());
    return std::nullopt;
  }
  Sheet sheet;
  if (doc.value("pixelsPerUnit", nlohmann::json()).is_number()) {
    const float ppu = doc["pixelsPerUnit"].get<float>();
    if (ppu > 0) sheet.pixelsPerUnit = ppu;
  }
  for (const auto& cell : doc["sprites"]) {
    const nlohmann::json name = cell.is_object() ? cell.value("name", nlohmann::json()) : nlohmann::json();
    const nlohmann::json rect = cell.is_object() ? cell.value("rect", nlohmann::json()) : nlohmann::json();
    // The defaults are chosen to fail the check below: a missing x or y becomes -1 and a missing
    // width or height becomes 0.
    const Rect r{Num(rect, 0, -1), Num(rect, 1, -1), Num(rect, 2, 0), Num(rect, 3, 0)};
    // A cell may touch the edge: in a picture 256 wide, x 192 with width 64 passes and width 65
    // doesn't.
    const bool inside = r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.xMax() <= static_cast<float>(tex.width()) &&
                        r.yMax() <= static_cast<float>(tex.height());
    if (!name.is_string() || !inside) {
      log::Warnf("ImageAssets:LoadSheet => '{}': skipped a cell without a name or inside rect", sheetPath.string());
      continue;
    }
    NamedSprite ns;
    ns.name = name.get<std::string>();
    ns.sprite.rect = r;
    ns.sprite.pixelsPerUnit = sheet.pixelsPerUnit;
    const nlohmann::json pivot = cell.value("pivot", nlohmann::json());
    ns.sprite.pivot = {Num(pivot, 0, 0.5f), Num(pivot, 1, 0.5f)};
    sheet.cells.push_back(std::move(ns));
  }
  return sheet;
}

// The sheet pointer leads into the Sheets() map and holds until ClearCache; it is null when the
// picture has no cells.
struct Loaded {
  std::shared_ptr<Texture> texture;
  const Sheet* sheet = nullptr;
};

Loaded Load(std::string_view name) {
  Loaded out;
  auto path = Assets::ResolveImagePath(name);
  if (!path) return out;
  out.texture = Cache().Load(path->string());
  if (!out.texture) return out;
  // An empty slot means the sheet hasn't been looked for yet. Afterwards it holds a Sheet, without
  // cells if none was usable, so the disk is checked and a bad file logged once per path.
  auto& slot = Sheets()[path->string()];
  if (!slot) {
    std::filesystem::path sheetPath = *path;
    // Replaces the picture's own extension: "coins.png" leads to "coins.sheet.json".
    sheetPath.replace_extension(".sheet.json");
    std::error_code ec;
    if (std::filesystem::is_regular_file(sheetPath, ec)) slot = ReadSheet(sheetPath, *out.texture);
    if (!slot) slot = Sheet{};  // no sheet: the whole picture is the one sprite
  }
  // std::map doesn't move its entries when others are added, so this address stays valid across
  // later loads.
  if (!slot->cells.empty()) out.sheet = &*slot;
  return out;
}

// Works on a copy, so the remembered sheet never keeps a texture alive or ties itself to one
// cache.
Sprite WithTexture(const Sprite& cell, std::shared_ptr<Texture> tex) {
  Sprite s = cell;
  s.texture = std::move(tex);
  return s;
}

}  // namespace

std::shared_ptr<Texture> ImageAssets::LoadTexture(std::string_view name) { return Load(name).texture; }

std::optional<Sprite> ImageAssets::LoadSprite(std::string_view name) {
  Loaded l = Load(name);
  if (!l.texture) return std::nullopt;
  // front() is valid because Load sets the sheet only when it has cells.
  if (l.sheet) return WithTexture(l.sheet->cells.front().sprite, l.texture);
  return Sprite::Whole(l.texture);
}

std::optional<Sprite> ImageAssets::LoadSprite(std::string_view sheetName, std::string_view spriteName) {
  Loaded l = Load(sheetName);
  if (!l.texture) return std::nullopt;
  if (l.sheet)
    for (const auto& cell : l.sheet->cells)
      if (cell.name == spriteName) return WithTexture(cell.sprite, l.texture);
  // Also reached for a picture without a sheet, even if spriteName equals the picture's own name.
  log::Warnf("ImageAssets:LoadSprite => '{}' has no sprite '{}'", sheetName, spriteName);
  return std::nullopt;
}

std::vector<NamedSprite> ImageAssets::LoadSprites(std::string_view name) {
  std::vector<NamedSprite> out;
  Loaded l = Load(name);
  if (!l.texture) return out;
  if (!l.sheet) {
    const std::string n(name);
    // "Images/Common/icon_coin" is listed as "icon_coin". Without a slash, npos + 1 wraps to 0 and
    // the whole name is kept.
    out.push_back({n.substr(n.find_last_of('/') + 1), Sprite::Whole(l.texture)});
    return out;
  }
  for (const auto& cell : l.sheet->cells) out.push_back({cell.name, WithTexture(cell.sprite, l.texture)});
  return out;
}

// The sheet map is shared, so sheets of pictures in an engine's cache are forgotten too and read
// again on next use; that cache's textures stay.
void ImageAssets::ClearCache() {
  LooseCache().Clear();
  Sheets().clear();
}

}  // namespace qv
