/*
 * Evaluates scalar curves by cubic Hermite interpolation and builds a few common shapes. Evaluate
 * picks the two keys around the time and blends their values and slopes. It needs keys in
 * ascending time, and nothing here sorts them, so loaded keys must be in order and the factories
 * expect t0 before t1.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldVisitor.h"

namespace engine {

void Keyframe::VisitFields(FieldVisitor& v) {
  v.Field("time", time);
  v.Field("value", value);
  v.Field("inTangent", inTangent);
  v.Field("outTangent", outTangent);
}

void AnimationCurve::VisitFields(FieldVisitor& v) {
  v.Field("keys", keys);
}

float AnimationCurve::Evaluate(float time) const {
  if (keys.empty()) return 0;
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                [](float t, const Keyframe& key) { return t < key.time; });
  const Keyframe& b = *after;
  const Keyframe& a = *(after - 1);
  const float span = b.time - a.time;
  if (span <= 0) return b.value;
  // An infinite tangent holds the value until the next key (a step).
  if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
  const float s = (time - a.time) / span;
  const float s2 = s * s;
  const float s3 = s2 * s;
  // h00 and h01 weight the values and add up to 1; h10 and h11 weight the slopes. At s = 0.5 they
  // are 0.5, 0.5, 0.125 and -0.125.
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  // Tangents are per second while s runs from 0 to 1, hence the factor span.
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Tangents equal to the chord's slope make the cubic a straight line: (0, 0) to (2, 6) gives
  // slope 3, and 3 at time 1. Equal times get slope 0 instead of a division by zero.
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return AnimationCurve{{{t0, v0, slope, slope}, {t1, v1, slope, slope}}};
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve{{{t0, v0, 0, 0}, {t1, v1, 0, 0}}};
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
  return AnimationCurve{{{t0, value, 0, 0}, {t1, value, 0, 0}}};
}

}  // namespace engine
