#pragma once

#include <vector>

namespace engine {

class FieldVisitor;

// One key of a curve: its value at `time` and the slopes (value per second) arriving and leaving.
struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;

  void VisitFields(FieldVisitor& v);
};

// A value over time through keys sorted by time: cubic Hermite between neighbouring keys, the
// first or last value outside them. No keys evaluate to 0.
struct AnimationCurve {
  std::vector<Keyframe> keys;

  float Evaluate(float time) const;

  // A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  // Flat at both ends: starts and stops gently.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  // The same value from t0 to t1.
  static AnimationCurve Constant(float t0, float t1, float value);

  void VisitFields(FieldVisitor& v);
};

}  // namespace engine
