/*
 * Turns a level's JSON file into a tree of game objects. RegisterAll and RegisterFile only store
 * builders under the level's template name; when one runs, the text goes through Load, ParseText
 * and Parse, which stop at the first problem with a message and no data. Build then makes grids,
 * floors and the level manager from the result. It checks nothing itself, so its data must keep
 * the rules Parse enforces. A refused file creates no objects and gives null.
 */
#include "board/level_template.h"

#include <cmath>
#include <set>

#include "board/game_level_manager.h"
#include "board/item_data.h"
#include "board/item_tile.h"
#include "platform/assets/asset_paths.h"
#include "platform/assets/image_assets.h"
#include "platform/assets/templates.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/safe_json.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/tilemap.h"
#include "state/app_const.h"

namespace qv {

namespace {

using json = nlohmann::json;

// A number written as 3.0 is stored as floating point and is refused.
bool IsInt(const json& v) { return v.is_number_integer() || v.is_number_unsigned(); }
bool IsFinite(const json& v) { return v.is_number() && std::isfinite(v.get<double>()); }
bool IntPair(const json& v, int& a, int& b, int limit) {
  if (!v.is_array() || v.size() != 2 || !IsInt(v[0]) || !IsInt(v[1])) return false;
  const long long x = v[0].get<long long>(), y = v[1].get<long long>();
  // Checked before narrowing to int, and before a or b is written, so a refused pair leaves both
  // as they were.
  if (std::llabs(x) > limit || std::llabs(y) > limit) return false;
  a = static_cast<int>(x);
  b = static_cast<int>(y);
  return true;
}

}  // namespace

int LevelTemplateData::markerCount() const {
  int n = 0;
  // Walks the cells exactly as Build does, so the count equals the number of tiles Build sets.
  ForEachCell([&n](int, int, int) { ++n; });
  return n;
}

std::optional<LevelTemplateData> LevelTemplate::Parse(const json& j, int expectedLevel, std::string& error) {
  auto fail = [&error](std::string why) {
    error = std::move(why);
    return std::optional<LevelTemplateData>{};
  };
  // Here and below, contains comes before the lookup: operator[] on a const json must not be given
  // a missing key.
  if (!j.is_object()) return fail("the template is not a JSON object");
  if (!j.contains("format") || !IsInt(j["format"]) || j["format"].get<long long>() != 1)
    return fail("\"format\" must be 1");
  LevelTemplateData d;
  if (!j.contains("level") || !IsInt(j["level"])) return fail("\"level\" must be a whole number");
  const long long level = j["level"].get<long long>();
  if (level < 1 || level > AppConst::LevelMax)
    return fail("\"level\" must be 1…" + std::to_string(AppConst::LevelMax));
  d.level = static_cast<int>(level);
  // An expectedLevel of 0 skips this match and accepts any valid level number.
  if (expectedLevel > 0 && d.level != expectedLevel)
    return fail("\"level\" is " + std::to_string(d.level) + " in the file of level " + std::to_string(expectedLevel));
  if (j.contains("shape")) {
    if (!j["shape"].is_string()) return fail("\"shape\" must be text");
    d.shape = j["shape"].get<std::string>();
  }

  if (!j.contains("kinds") || !j["kinds"].is_array() || j["kinds"].empty())
    return fail("\"kinds\" must be a list of kind numbers");
  std::set<int> seen;
  for (const json& k : j["kinds"]) {
    if (!IsInt(k)) return fail("\"kinds\" holds something that is not a whole number");
    const long long kind = k.get<long long>();
    if (kind < 1 || kind > ItemData::kCount) return fail("unknown kind " + k.dump() + " (kinds are 1…20)");
    // insert reports false in second for a kind already seen, which catches repeats while the list
    // keeps the file's order.
    if (!seen.insert(static_cast<int>(kind)).second) return fail("kind " + std::to_string(kind) + " is listed twice");
    d.kinds.push_back(static_cast<int>(kind));
  }

  // The whole block and both of its parts are optional; what is absent keeps the default of
  // d.stars.
  if (j.contains("stars")) {
    const json& s = j["stars"];
    if (!s.is_object()) return fail("\"stars\" must be an object");
    if (s.contains("timeA")) {
      if (!IsFinite(s["timeA"]) || s["timeA"].get<double>() < 0 || s["timeA"].get<double>() > 3600)
        return fail("\"stars.timeA\" must be a number of seconds");
      d.stars.timeA = s["timeA"].get<float>();
    }
    if (s.contains("thresholds")) {
      const json& t = s["thresholds"];
      if (!t.is_array() || t.size() != 4) return fail("\"stars.thresholds\" must be four numbers");
      // Collected apart and stored only after all checks. Equal neighbours pass, so 0, 40, 40, 90
      // is accepted, while 0, 40, 30, 90 is refused.
      std::vector<float> v;
      for (const json& x : t) {
        if (!IsFinite(x) || x.get<double>() < 0 || x.get<double>() > 100)
          return fail("\"stars.thresholds\" must be numbers 0…100");
        v.push_back(x.get<float>());
      }
      if (v[0] != 0) return fail("the first of \"stars.thresholds\" must be 0");
      for (size_t i = 1; i < v.size(); ++i)
        if (v[i] < v[i - 1]) return fail("\"stars.thresholds\" must not fall");
      d.stars.listScrore_Stars = v;
    }
  }

  if (!j.contains("floors") || !j["floors"].is_array() || j["floors"].empty())
    return fail("\"floors\" must be a list of floors");
  if (j["floors"].size() > static_cast<size_t>(kMaxFloors))
    return fail("more than " + std::to_string(kMaxFloors) + " floors");
  for (size_t f = 0; f < j["floors"].size(); ++f) {
    const json& fl = j["floors"][f];
    // Messages count floors from 1, like the object names in Build, while the code's floor index
    // starts at 0.
    const std::string where = "floor " + std::to_string(f + 1);
    if (!fl.is_object()) return fail(where + " is not an object");
    LevelTemplateData::Floor floor;
    if (!fl.contains("origin") || !IntPair(fl["origin"], floor.originX, floor.originY, 1000))
      return fail(where + ": \"origin\" must be two whole numbers");
    // Unlike the origin, the offset may be a fraction and may be left out.
    if (fl.contains("offset")) {
      const json& o = fl["offset"];
      if (!o.is_array() || o.size() != 2 || !IsFinite(o[0]) || !IsFinite(o[1]) || std::fabs(o[0].get<double>()) > 100 ||
          std::fabs(o[1].get<double>()) > 100)
        return fail(where + ": \"offset\" must be two numbers of cells");
      floor.offsetX = o[0].get<float>();
      floor.offsetY = o[1].get<float>();
    }
    if (!fl.contains("rows") || !fl["rows"].is_array()) return fail(where + ": \"rows\" must be a list of text rows");
    if (fl["rows"].size() > static_cast<size_t>(kMaxRows)) return fail(where + ": too many rows");
    // Rows may differ in length and are not padded here. The text is checked byte by byte, so any
    // character beyond ASCII is refused too.
    for (const json& row : fl["rows"]) {
      if (!row.is_string()) return fail(where + ": a row is not text");
      const std::string text = row.get<std::string>();
      if (text.size() > static_cast<size_t>(kMaxColumns)) return fail(where + ": a row is too long");
      for (char c : text)
        if (c != 'X' && c != '.')
          return fail(where + ": a row holds '" + std::string(1, c) + "' (only 'X' and '.' are allowed)");
      floor.rows.push_back(text);
    }
    d.floors.push_back(std::move(floor));
  }
  return d;
}

std::optional<LevelTemplateData> LevelTemplate::ParseText(std::string_view text, int expectedLevel, std::string& error) {
  // Too large a text is turned away before the parser spends time and memory on it. Load checks
  // the file's size as well, before reading; this check also covers text handed in directly.
  if (text.size() > kMaxFileBytes) {
    error = "the file is too large";
    return std::nullopt;
  }
  const json j = SafeJson::Parse<json>(text, "a level template");
  // A failed parse arrives as a discarded value, not as an exception.
  if (j.is_discarded()) {
    error = "the file is not valid JSON";
    return std::nullopt;
  }
  return Parse(j, expectedLevel, error);
}

std::optional<LevelTemplateData> LevelTemplate::Load(const std::filesystem::path& file, int expectedLevel,
                                                     std::string& error) {
  // With an error code these filesystem calls report failure by their result instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = "no template file " + file.string();
    return std::nullopt;
  }
  if (std::filesystem::file_size(file, ec) > kMaxFileBytes) {
    error = "the file is too large";
    return std::nullopt;
  }
  const auto text = Assets::ReadFile(file);
  if (!text) {
    error = "cannot read " + file.string();
    return std::nullopt;
  }
  return ParseText(*text, expectedLevel, error);
}

GameObject* LevelTemplate::Build(const LevelTemplateData& data, GameObject* parent) {
  GameObject* root = GameObject::Create("Level" + std::to_string(data.level), parent);
  // Inactive until the manager has all its fields, so that activation finds a complete level.
  root->SetActive(false);

  GameObject* maps = GameObject::Create("TileMaps", root);
  std::vector<Tilemap*> grids;
  std::vector<GameObject*> floors;
  // All grids must exist before ForEachCell runs, as it visits the cells of every floor in one
  // pass and picks the grid by index.
  for (size_t f = 0; f < data.floors.size(); ++f) {
    GameObject* g = GameObject::Create("Floor" + std::to_string(f + 1) + "Grid", maps);
    grids.push_back(g->AddComponent<Tilemap>());
  }
  data.ForEachCell([&grids](int f, int x, int y) { grids[static_cast<size_t>(f)]->SetTile(x, y); });
  for (size_t f = 0; f < data.floors.size(); ++f) {
    GameObject* floor = GameObject::Create("Floor" + std::to_string(f + 1), root);
    // Offsets are in cells: 0.5 becomes 0.5 * 1.2 = 0.6 units. LevelPlayScene::FitLevel reads this
    // position back for its bounds.
    floor->SetLocalPosition(
        {data.floors[f].offsetX * ItemTile::TileSize, data.floors[f].offsetY * ItemTile::TileSize, 0});
    floors.push_back(floor);
  }
  // The template's own tray, replaced by the board scene's; as the last child the board hides it.
  GameObject* slotGroup = GameObject::Create("SlotGroup", root);
  GameObject* slotBG = GameObject::Create("SlotBG", slotGroup);
  // Without the picture the object stays, only undrawn, so the manager's slotBG is never null.
  if (auto tray = ImageAssets::LoadSprite("Images/Board/tray_bg")) slotBG->AddComponent<SpriteRenderer>(*tray);
  GameObject* slots = GameObject::Create("Slots", slotGroup);

  auto* manager = root->AddComponent<GameLevelManager>();
  manager->templateLevel = data.level;
  manager->configLevelGame = data.stars;
  manager->tileMapGroup = maps;
  manager->slotBG = slotBG;
  manager->slotParentTranform = slots;
  // Parse has held each number to 1 to ItemData::kCount, so Get is asked only for known kinds.
  for (int k : data.kinds) manager->listItemDataOnMaps.push_back(ItemData::Get(k));
  // Both lists have one entry per floor in file order, so the same index means the same floor in
  // each.
  manager->listTileMaps = grids;
  manager->listFloors = floors;
  root->SetActive(true);
  return root;
}

// Level 7 gives Prefabs/Levels/Level7.json under the resources folder.
std::filesystem::path LevelTemplate::FileOf(int level) {
  return Assets::ResourcesDir() / "Prefabs" / "Levels" / ("Level" + std::to_string(level) + ".json");
}

namespace {
// `expected` 0 takes the file's own number (a designer's file played as another level).
GameObject* BuildFromFile(const std::filesystem::path& file, int level, int expected, GameObject* parent) {
  std::string error;
  // `level` serves only the log message; the check of the file's own number goes by `expected`.
  const auto data = LevelTemplate::Load(file, expected, error);
  if (!data) {
    log::Errorf("LevelTemplate:Load => Level{}: {}", level, error);
    return nullptr;
  }
  return LevelTemplate::Build(*data, parent);
}
}  // namespace

void LevelTemplate::RegisterAll() {
  // The file is opened each time the template is instantiated, not here, so a missing one shows up
  // only when its level is loaded.
  for (int level = 1; level <= AppConst::LevelMax; ++level)
    Templates::Register("Levels/Level" + std::to_string(level),
                        [level](GameObject* parent) { return BuildFromFile(FileOf(level), level, level, parent); });
}

// Uses the same template names as RegisterAll. Passing 0 lets a file that says level 3 be played
// as level 12; the root's name and templateLevel still take the file's 3.
void LevelTemplate::RegisterFile(int level, const std::filesystem::path& file) {
  Templates::Register("Levels/Level" + std::to_string(level),
                      [level, file](GameObject* parent) { return BuildFromFile(file, level, 0, parent); });
}

}  // namespace qv
