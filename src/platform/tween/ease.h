// Easing curves: map the fraction of a tween's time to the fraction of its way.
#pragma once

namespace qv {

enum class Ease {
  Linear,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InBack, OutBack,
  OutBounce,
  OutElastic,
  Flash,
};

// Used by every tween that names no ease. Sequences run their timeline linearly instead.
constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased fraction for t in [0, 1]: 0 at 0 and exactly 1 at 1. Back and elastic curves leave
// [0, 1] on the way.
float EvaluateEase(Ease ease, float t);

const char* EaseName(Ease ease);

}  // namespace qv
