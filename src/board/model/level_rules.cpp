// The rules of a level template, one check per rule, each naming what it found.
#include "board/model/level_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "board/model/board_model.h"

namespace qv::model {

// Checks a level template against the rules for tiles, kinds, the tutorial cells of level 1, board
// size and star thresholds. CheckLevelTemplate collects broken rules in one list instead of
// stopping at the first, so a single pass shows an author what to mend. The size rules rest on
// MeasureBoard, which returns the box around the tile squares with floor offsets included.
int MinKindsForLevel(int level) { return level > 1000 ? 3 : 2; }

BoardExtent MeasureBoard(const LevelTemplate& tpl, bool withTutorialCells) {
  // The limits start inverted so that the first square sets all four. If none is added, x0 stays
  // above x1 and the extent is zero. Cells (0,0) and (2,0) without offsets span -0.5 to 2.5, a
  // width of 3 and a height of 1.
  double x0 = std::numeric_limits<double>::max(), y0 = x0;
  double x1 = std::numeric_limits<double>::lowest(), y1 = x1;
  // A tile is drawn centred on its cell's position.
  auto add = [&](double px, double py) {
    x0 = std::min(x0, px - 0.5);
    y0 = std::min(y0, py - 0.5);
    x1 = std::max(x1, px + 0.5);
    y1 = std::max(y1, py + 0.5);
  };
  for (const auto& f : tpl.floors) {
    for (const auto& [x, y] : f.cells) add(x + f.offsetX, y + f.offsetY);
  }
  if (withTutorialCells && tpl.floors.size() >= 2) {
    for (int i = 0; i < 3; ++i) add(-i + tpl.floors[1].offsetX, tpl.floors[1].offsetY);
  }
  if (x0 > x1) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

std::vector<TemplateIssue> CheckLevelTemplate(const LevelTemplate& tpl, int expectedLevel) {
  std::vector<TemplateIssue> out;
  auto fail = [&](const char* rule, std::string message) { out.push_back({rule, std::move(message)}); };
  // Later rules follow the expected number, not the one in the file, so a wrong number inside does
  // not change which rules apply.
  const int level = expectedLevel;

  if (tpl.level != expectedLevel) fail("level-number", fmt::format("the file says level {}", tpl.level));

  const int cells = tpl.CellCount();
  if (cells == 0) fail("no-tiles", "no floor holds a marker");
  if (cells % 3 != 0) {
    // Ten tiles leave a remainder of 1, so the message asks for 3 - 1 = 2 more. Zero passes this
    // test and is reported as no-tiles alone.
    fail("multiple-of-3", fmt::format("{} tiles, need {} more for whole triples", cells, 3 - cells % 3));
  }
  if (cells > kMaxTiles) fail("too-many-tiles", fmt::format("{} tiles, at most {}", cells, kMaxTiles));
  if (static_cast<int>(tpl.floors.size()) > kMaxFloors) {
    fail("too-many-floors", fmt::format("{} floors, at most {}", tpl.floors.size(), kMaxFloors));
  }

  std::set<int> seen;
  for (int k : tpl.kinds) {
    // An unknown kind is not put in the set, so listing it twice gives two unknown-kind issues and
    // no repeated-kind.
    if (k < 1 || k > kKindCount) fail("unknown-kind", fmt::format("kind {} is not 1…{}", k, kKindCount));
    else if (!seen.insert(k).second) fail("repeated-kind", fmt::format("kind {} appears twice", k));
  }
  if (static_cast<int>(tpl.kinds.size()) > kKindCount) {
    fail("too-many-kinds", fmt::format("{} kinds, a theme has {}", tpl.kinds.size(), kKindCount));
  }
  const int minKinds = MinKindsForLevel(level);
  if (static_cast<int>(tpl.kinds.size()) < minKinds) {
    fail("too-few-kinds", fmt::format("{} kinds, the difficulty's removals need at least {}", tpl.kinds.size(), minKinds));
  }

  if (level == 1) {
    if (tpl.floors.size() < 2) {
      fail("level1-floors", fmt::format("{} floor(s), level 1 needs at least 2", tpl.floors.size()));
    } else {
      const auto& f1 = tpl.floors[1];
      for (int i = 0; i < 3; ++i) {
        const int x = -i;
        if (f1.Has(x, 0)) {
          fail("level1-tutorial-cells", fmt::format("cell ({}, 0) of floor 1 (the second) holds a marker", x));
          // A cell that is already taken is reported once, without a second issue for being
          // covered.
          continue;
        }
        const LayoutCell tut{1, x, 0, 0, x + f1.offsetX, f1.offsetY};
        // Only floors above the second can cover a tutorial cell. The search stops at the lowest
        // one that does, giving at most one issue per cell.
        for (size_t f = 2; f < tpl.floors.size(); ++f) {
          const auto& fl = tpl.floors[f];
          const bool covered = std::any_of(fl.cells.begin(), fl.cells.end(), [&](const auto& c) {
            return BoardLayout::Overlap(tut, {static_cast<int>(f), c.first, c.second, 0, c.first + fl.offsetX,
                                              c.second + fl.offsetY});
          });
          if (covered) {
            fail("level1-tutorial-cells", fmt::format("cell ({}, 0) of floor 1 (the second) is covered by floor {}", x, f));
            break;
          }
        }
      }
    }
  }

  if (cells > 0) {
    const BoardExtent e = MeasureBoard(tpl, level == 1);
    // The small slack absorbs rounding from fractional offsets, so a board of exactly the allowed
    // size is not refused.
    if (e.width > kMaxBoardWidthCells + 1e-9) {
      fail("too-wide", fmt::format("{:.2f} cells wide, at most {}", e.width, kMaxBoardWidthCells));
    }
    if (e.height > kMaxBoardHeightCells + 1e-9) {
      fail("too-tall", fmt::format("{:.2f} cells tall, at most {}", e.height, kMaxBoardHeightCells));
    }
    // A box from -4 with width 9 has its centre at 0.5, within the limit of 1.
    const double cx = e.minX + e.width / 2, cy = e.minY + e.height / 2;
    if (std::fabs(cx) > kMaxCentreOffsetCells + 1e-9 || std::fabs(cy) > kMaxCentreOffsetCells + 1e-9) {
      fail("off-centre", fmt::format("the board's centre is at ({:.2f}, {:.2f}) cells, at most {} from the origin",
                                     cx, cy, kMaxCentreOffsetCells));
    }
  }

  const auto& t = tpl.stars.thresholds;
  // Equal neighbours pass: 0.5 followed by 0.5 is accepted, 0.6 followed by 0.5 is not.
  if (t[0] != 0.0f || !std::is_sorted(t.begin(), t.end())) {
    fail("stars", "the thresholds must start at 0 and never fall");
  }
  return out;
}

}  // namespace qv::model
