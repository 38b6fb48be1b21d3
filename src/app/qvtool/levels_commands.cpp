// "qvtool levels check": every level template against the level rules, with the set's statistics.
#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "app/qvtool/commands.h"
#include "board/model/level_set_check.h"

namespace qv::qvtool {

// Checks a folder of level templates and reports the result as text and an exit code.
// CheckLevelDir does the checking, and Check prints its report and returns 1 when the report is
// not ok. The folder is the one under QV_ASSETS_DIR unless --dir replaces it, and a code other
// than 0 leaves the callback as CLI::RuntimeError.
std::string DefaultLevelDir() { return std::string(QV_ASSETS_DIR) + "/Resources/Prefabs/Levels"; }

namespace {

int Check(const std::string& dir) {
  const model::LevelSetReport r = model::CheckLevelDir(dir);
  std::cout << fmt::format("levels {}\n", r.levels);
  // The table is left out when no level was counted, as there is then no minimum or median to
  // show.
  if (r.levels > 0) {
    auto line = [](const char* what, const model::Spread& s) {
      std::cout << fmt::format("{:<7} min {:>4}  median {:>4}  max {:>4}\n", what, s.min, s.median, s.max);
    };
    line("tiles", r.tiles);
    line("floors", r.floors);
    line("kinds", r.kinds);
  }
  for (const auto& f : r.failures) {
    if (f.level > 0) std::cout << fmt::format("Level{}: {}: {}\n", f.level, f.rule, f.message);
    else std::cout << fmt::format("{}: {}\n", f.rule, f.message);
  }
  if (!r.ok()) {
    std::cout << fmt::format("{} fault(s)\n", r.failures.size());
    return 1;
  }
  std::cout << "all levels pass\n";
  return 0;
}

}  // namespace

void RegisterLevelsCommands(CLI::App& app) {
  // Shared with the callback, because parsing fills the option after this function has returned.
  auto dir = std::make_shared<std::string>(DefaultLevelDir());
  CLI::App* levels = app.add_subcommand("levels", "The level templates");
  levels->require_subcommand(1);
  CLI::App* check = levels->add_subcommand("check", "Validate every template; exit 1 naming each failing level and rule");
  check->add_option("--dir", *dir, "The folder of Level<N>.json files")->capture_default_str();
  check->callback([dir] {
    if (const int rc = Check(*dir); rc != 0) throw CLI::RuntimeError(rc);
  });
}

}  // namespace qv::qvtool
