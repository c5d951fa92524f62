/*
 * Computes eased progress with one direct formula per ease and no stored state. Evaluate clamps t
 * first, so the formulas, OutBounce included, can rely on a range of 0 to 1.
 */
#include "engine/tween/Ease.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace engine {

namespace {

// The usual overshoot of the back eases (about 10 %).
constexpr float BACK = 1.70158f;

// Four pieces of the same parabola, each shifted to its own low point. The second is lowest at t =
// 1.5 / 2.75, where it gives 0.75; neighbouring pieces meet at 1.
float OutBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

}  // namespace

float Evaluate(Ease ease, float t) {
  t = Mathf::Clamp01(t);
  const float PI = Mathf::PI;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic:
      return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InSine:
      return 1 - std::cos(t * PI / 2);
    case Ease::OutSine:
      return std::sin(t * PI / 2);
    case Ease::InOutSine:
      return -(std::cos(PI * t) - 1) / 2;
    case Ease::InBack:
      return (BACK + 1) * t * t * t - BACK * t * t;
    case Ease::OutBack: {
      const float u = t - 1;
      return 1 + (BACK + 1) * u * u * u + BACK * u * u;
    }
    case Ease::InOutBack: {
      constexpr float c = BACK * 1.525f;
      // Both halves give 0.5 at t = 0.5, so the curve has no jump there.
      if (t < 0.5f) return (2 * t) * (2 * t) * ((c + 1) * 2 * t - c) / 2;
      const float u = 2 * t - 2;
      return (u * u * ((c + 1) * u + c) + 2) / 2;
    }
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::OutElastic:
      // At t = 1 the formula gives about 1.0005, so the ends are returned exactly.
      if (t == 0 || t == 1) return t;
      return std::pow(2.0f, -10 * t) * std::sin((10 * t - 0.75f) * (2 * PI / 3)) + 1;
  }
  // A value outside the enum behaves as Linear.
  return t;
}

}  // namespace engine
