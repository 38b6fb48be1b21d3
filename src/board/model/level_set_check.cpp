// The set check reads each file once and keeps only what the neighbour test needs.
#include "board/model/level_set_check.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>

#include <fmt/format.h>

#include "board/model/level_rules.h"

namespace qv::model {
namespace {

// Checks a folder of level files as one set. CheckLevelDir maps level numbers to files, then walks
// the numbers upwards, reporting gaps, the issues of each template and neighbours with equal
// floors. Counts from the readable levels are gathered on the way and reduced to lowest, middle
// and highest at the end.
Spread SpreadOf(std::vector<int> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  // For an even count this is the upper middle: 1, 2, 3, 4 gives 3.
  return {v.front(), v[v.size() / 2], v.back()};
}

}  // namespace

// Kinds and stars are not compared, so levels that differ only there still count as the same.
bool SameLayout(const LevelTemplate& a, const LevelTemplate& b) {
  if (a.floors.size() != b.floors.size()) return false;
  for (size_t i = 0; i < a.floors.size(); ++i) {
    const auto& fa = a.floors[i];
    const auto& fb = b.floors[i];
    if (fa.cells != fb.cells || fa.offsetX != fb.offsetX || fa.offsetY != fb.offsetY) return false;
  }
  return true;
}

LevelSetReport CheckLevelDir(const std::string& dir) {
  LevelSetReport report;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    report.failures.push_back({0, "folder", "no folder " + dir});
    return report;
  }
  // No leading zeros means one name per number, and six digits always fit an int for stoi.
  static const std::regex kName(R"(Level([1-9][0-9]{0,5})\.json)");
  std::map<int, std::string> files;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::smatch m;
    if (std::regex_match(name, m, kName)) files[std::stoi(m[1])] = it->path().string();
  }
  // Files found before the listing failed are still checked.
  if (ec) report.failures.push_back({0, "folder", fmt::format("cannot list {}: {}", dir, ec.message())});
  if (files.empty()) {
    report.failures.push_back({0, "folder", "no Level<N>.json files in " + dir});
    return report;
  }

  std::vector<int> tiles, floors, kinds;
  LevelTemplate previous;
  int previousLevel = 0;
  for (auto it = files.upper_bound(kMaxLevel); it != files.end(); ++it) {
    report.failures.push_back({it->first, "beyond-last-level", fmt::format("the game has {} levels", kMaxLevel)});
  }
  // Gaps are sought up to the highest file: with 1, 2 and 5 present, 3 and 4 are missing.
  const int highest = std::min(files.rbegin()->first, kMaxLevel);
  for (int level = 1; level <= highest; ++level) {
    const auto file = files.find(level);
    if (file == files.end()) {
      report.failures.push_back({level, "missing", fmt::format("no file Level{}.json", level)});
      continue;
    }
    LevelTemplate tpl;
    std::vector<TemplateIssue> issues;
    const bool read = LoadLevelTemplate(file->second, tpl, issues);
    ++report.levels;
    for (auto& i : issues) report.failures.push_back({level, i.rule, i.message});
    if (!read) continue;
    for (auto& i : CheckLevelTemplate(tpl, level)) report.failures.push_back({level, i.rule, i.message});
    // Unreadable or missing levels break the chain: if 7 cannot be read, 8 is not compared with 6.
    // The test for zero spares level 1, which has no neighbour below.
    if (previousLevel == level - 1 && previousLevel > 0 && SameLayout(previous, tpl)) {
      report.failures.push_back({level, "same-as-neighbour", fmt::format("draws the same floors as level {}", level - 1)});
    }
    tiles.push_back(tpl.CellCount() + (level == 1 ? 3 : 0));
    floors.push_back(static_cast<int>(tpl.floors.size()));
    kinds.push_back(static_cast<int>(tpl.kinds.size()));
    // Moved last, since the counts above still read the template.
    previous = std::move(tpl);
    previousLevel = level;
  }
  report.tiles = SpreadOf(tiles);
  report.floors = SpreadOf(floors);
  report.kinds = SpreadOf(kinds);
  return report;
}

}  // namespace qv::model
