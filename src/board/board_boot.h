// Where the board joins the app: templates, sorting layers, the level-play scene, the automation
// dump's "board" section and the `tap-tile` locator.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace qv {

class BoardBoot {
 public:
  static void Boot();
  // The "board" dump section and the tile locator of `tap-tile`.
  static void RegisterAutomation();
  // `quorvel --level-file FILE [--level N]`: level N (default: the file's own number) comes from
  // FILE; false with `error` when the file cannot be read as a level template.
  static bool UseLevelFile(const std::filesystem::path& file, int level, int& levelOut, std::string& error);
  // The "board" section: level, state, every tile, the tray, the undo order, score and stars.
  static nlohmann::ordered_json Dump();
};

}  // namespace qv
