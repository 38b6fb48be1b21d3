// Level templates: one JSON file per level (docs/level_format.md), read into a level object with its
// GameLevelManager, layout grids, floor objects and the template's own tray.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/config_level_game.h"

namespace qv {

class GameObject;

// A template as read, before any object exists.
struct LevelTemplateData {
  struct Floor {
    int originX = 0, originY = 0;
    float offsetX = 0, offsetY = 0;  // in cells
    std::vector<std::string> rows;   // top row first
  };
  int level = 0;
  std::string shape;
  std::vector<int> kinds;
  ConfigLevelGame stars;
  std::vector<Floor> floors;

  int markerCount() const;
  // Every marker as (floor, x, y).
  template <class Fn>
  void ForEachCell(Fn&& fn) const {
    for (size_t f = 0; f < floors.size(); ++f) {
      const Floor& fl = floors[f];
      const int rows = static_cast<int>(fl.rows.size());
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < static_cast<int>(fl.rows[static_cast<size_t>(r)].size()); ++c)
          if (fl.rows[static_cast<size_t>(r)][static_cast<size_t>(c)] == 'X')
            fn(static_cast<int>(f), fl.originX + c, fl.originY + (rows - 1 - r));
    }
  }
};

class LevelTemplate {
 public:
  // Limits that keep a malformed file from asking for absurd boards.
  static constexpr int kMaxFloors = 12;
  static constexpr int kMaxRows = 64;
  static constexpr int kMaxColumns = 64;
  static constexpr size_t kMaxFileBytes = 1 << 20;

  // Reads and checks a template; none with `error` naming the fault. `expectedLevel` 0 accepts any number.
  static std::optional<LevelTemplateData> Parse(const nlohmann::json& j, int expectedLevel, std::string& error);
  static std::optional<LevelTemplateData> ParseText(std::string_view text, int expectedLevel, std::string& error);
  static std::optional<LevelTemplateData> Load(const std::filesystem::path& file, int expectedLevel, std::string& error);

  // Builds the level object under `parent` (inactive until complete): nullptr for no data.
  static GameObject* Build(const LevelTemplateData& data, GameObject* parent);

  // The file of level N in the game's assets.
  static std::filesystem::path FileOf(int level);
  // Registers "Levels/Level1"…"Levels/Level<LevelMax>" with the template loader.
  static void RegisterAll();
  // Makes "Levels/Level<level>" come from `file` instead (level designers, fixtures).
  static void RegisterFile(int level, const std::filesystem::path& file);
};

}  // namespace qv
