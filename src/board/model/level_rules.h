// What a level template must satisfy: the engine's own requirements and the studio's layout limits.
// `qvtool levels check` and the generator both hold every level to these rules.
#pragma once

#include <string>
#include <vector>

#include "board/model/level_template.h"

namespace qv::model {

// The board must fit between the top bar and the tray of a 9:16 phone with tiles of 1.2 units
// (the camera shows 12.42 × 22.08 units there): the squares of all tiles, floor offsets included.
inline constexpr double kMaxBoardWidthCells = 9.0;
inline constexpr double kMaxBoardHeightCells = 10.0;
// The board's centre stays this close to the level's origin, so levels sit centred between the bars.
inline constexpr double kMaxCentreOffsetCells = 1.0;
inline constexpr int kMaxFloors = 8;
inline constexpr int kMaxTiles = 300;
inline constexpr int kMaxLevel = 2730;

// The least kinds a template needs so that the difficulty's removals leave at least one.
int MinKindsForLevel(int level);

// The extent of the board in cells: lower-left corner and size of the squares' bounding box.
struct BoardExtent {
  double minX = 0, minY = 0, width = 0, height = 0;
};
BoardExtent MeasureBoard(const LevelTemplate& tpl, bool withTutorialCells);

// Every broken rule of `tpl` as the level `expectedLevel` (the file's number). Rule names:
// level-number, no-tiles, multiple-of-3, unknown-kind, repeated-kind, too-many-kinds,
// too-few-kinds, level1-floors, level1-tutorial-cells, too-wide, too-tall, off-centre,
// too-many-floors, too-many-tiles, stars.
std::vector<TemplateIssue> CheckLevelTemplate(const LevelTemplate& tpl, int expectedLevel);

}  // namespace qv::model
