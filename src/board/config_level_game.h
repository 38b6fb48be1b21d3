// A level's star-meter settings, part of its template.
#pragma once

#include <vector>

namespace qv {

struct ConfigLevelGame {
  float timeA = 5;                                     // grace seconds before the score drains
  std::vector<float> listScrore_Stars{0, 25, 50, 75};  // lowest score at which star c stays lit
  static constexpr float scoreInterval_Decrease = 1.0f;  // points per second while draining
  static constexpr float scoreInterval_Increase = 3.0f;  // points per matched triple
};

}  // namespace qv
