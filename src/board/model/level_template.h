// A level template as the rules model reads it: floors of marked cells with their offsets, the kind
// list and the star settings (the file format is docs/level_format.md).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::model {

// One problem found in a template: a short rule name ("multiple-of-3") and what is wrong.
struct TemplateIssue {
  std::string rule;
  std::string message;
};

struct FloorTemplate {
  int originX = 0, originY = 0;        // the cell of the last row's first character
  double offsetX = 0.0, offsetY = 0.0;  // the floor object's position, in cells
  std::vector<std::string> rows;        // top row first, as drawn
  // The marked cells in reading order: bottom row first, left to right.
  std::vector<std::pair<int, int>> cells;

  bool Has(int x, int y) const;
};

struct StarSettings {
  float timeA = 5.0f;
  std::array<float, 4> thresholds{0.0f, 25.0f, 50.0f, 75.0f};
};

struct LevelTemplate {
  int format = 1;
  int level = 0;
  std::string shape;
  std::vector<int> kinds;  // kind numbers in template order
  StarSettings stars;
  std::vector<FloorTemplate> floors;  // lowest first

  int CellCount() const;
};

// Templates larger than this are refused unread (a level file is a few kilobytes).
inline constexpr size_t kMaxTemplateBytes = 1 << 20;

// Reads a template from its JSON text. Shape faults (not JSON, missing or mistyped fields, bad
// characters in a row) are appended to `issues` under the rule "format"; the content rules are
// level_rules.h's. False when the text could not be read as a template at all.
bool ParseLevelTemplate(std::string_view text, LevelTemplate& out, std::vector<TemplateIssue>& issues);
// Reads the file first; an unreadable or oversized file is a "format" issue naming it.
bool LoadLevelTemplate(const std::string& path, LevelTemplate& out, std::vector<TemplateIssue>& issues);

// The template file of level `level` in `dir`: dir/Level<N>.json.
std::string LevelTemplatePath(const std::string& dir, int level);

}  // namespace qv::model
