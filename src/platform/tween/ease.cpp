/*
 * Computes the easing curves as plain functions of t, without state. EvaluateEase settles both
 * ends first and then picks a formula, with the bounce and flicker curves in helpers of their own;
 * EaseName gives the matching text.
 */
#include "platform/tween/ease.h"

#include <cmath>

namespace qv {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;  // the usual overshoot: about 10 % beyond the end

// Four parabolas that meet at height 1. As n is d squared, the first reaches 1 at t = 1/d, and the
// later ones dip to 0.75, 0.9375 and 0.984375 between touches. For t = 0.5 the second applies: the
// offset is -0.125/d, giving 0.015625 + 0.75 = 0.765625.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
  if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Three straight strokes: to the end, back to the start, to the end again — a flicker.
float Flash(float t) {
  if (t < 1.f / 3) return 3 * t;
  if (t < 2.f / 3) return 2 - 3 * t;
  return 3 * t - 2;
}

}  // namespace

float EvaluateEase(Ease ease, float t) {
  if (t <= 0) return 0;
  // Makes the end exact: the elastic formula alone would give about 1.0005 at t = 1.
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
    // The second half mirrors the first: 0.25 gives 0.0625 and 0.75 gives 0.9375.
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - std::pow(1 - t, 4.f);
    case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.f) / 2;
    case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
      // u runs from -1 to 0; the curve peaks near 1.1 at about t = 0.58 and then settles back to
      // 1.
      const float u = t - 1;
      return 1 + (kBack + 1) * u * u * u + kBack * u * u;
    }
    case Ease::OutBounce: return OutBounce(t);
    case Ease::OutElastic:
      return std::pow(2.f, -10 * t) * std::sin((10 * t - 0.75f) * (2 * kPi / 3)) + 1;
    case Ease::Flash: return Flash(t);
  }
  // Reached only by a value outside the enum, which is treated as linear.
  return t;
}

const char* EaseName(Ease ease) {
  switch (ease) {
    case Ease::Linear: return "Linear";
    case Ease::InQuad: return "InQuad";
    case Ease::OutQuad: return "OutQuad";
    case Ease::InOutQuad: return "InOutQuad";
    case Ease::InCubic: return "InCubic";
    case Ease::OutCubic: return "OutCubic";
    case Ease::InOutCubic: return "InOutCubic";
    case Ease::InQuart: return "InQuart";
    case Ease::OutQuart: return "OutQuart";
    case Ease::InOutQuart: return "InOutQuart";
    case Ease::InBack: return "InBack";
    case Ease::OutBack: return "OutBack";
    case Ease::OutBounce: return "OutBounce";
    case Ease::OutElastic: return "OutElastic";
    case Ease::Flash: return "Flash";
  }
  return "?";
}

}  // namespace qv
