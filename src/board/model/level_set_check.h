// Checks a folder of level templates: every file against the level rules, the numbering of the
// set, and neighbouring levels that look the same; with the set's statistics.
#pragma once

#include <string>
#include <vector>

#include "board/model/level_template.h"

namespace qv::model {

struct LevelFailure {
  int level = 0;  // 0 when the fault belongs to no single level
  std::string rule;
  std::string message;
};

struct Spread {
  int min = 0, median = 0, max = 0;
};

struct LevelSetReport {
  int levels = 0;  // templates read
  Spread tiles, floors, kinds;
  std::vector<LevelFailure> failures;
  bool ok() const { return failures.empty(); }
};

// Reads every Level<N>.json of `dir` (N = 1…); numbers missing below the highest one and numbers
// past the last level are faults too.
LevelSetReport CheckLevelDir(const std::string& dir);

// Whether two templates draw the same floors (the same cells at the same offsets).
bool SameLayout(const LevelTemplate& a, const LevelTemplate& b);

}  // namespace qv::model
