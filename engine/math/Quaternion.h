#pragma once

#include <cmath>

#include "engine/math/Vector3.h"

namespace engine {

// Unit quaternion rotation. Products follow the Hamilton rules, so a * b applies b first, then a,
// and q * v rotates v. Angles are degrees. Positive angles turn the way the left-handed frame
// expects: +90 about up turns forward into right, +90 about forward turns right into up, +90
// about right turns forward into down.
struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

  static Quaternion AngleAxis(float degrees, Vector3 axis);
  // Applies z (roll about forward) first, then x (pitch about right), then y (yaw about up):
  // AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward).
  static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
  static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
  // Rotation whose forward is `forward` and whose up is as close to `up` as possible. A zero
  // forward gives identity; when up is parallel to forward (or zero) the result is the smallest
  // turn from world forward, which keeps the picture upright in the common "look straight down"
  // case.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
  // Shortest arc taking direction `from` onto direction `to`. Opposite vectors turn about the
  // axis closest to world up, so turning around keeps things upright.
  static Quaternion FromToRotation(Vector3 from, Vector3 to);

  // Degrees, each in [0, 360), such that Euler(EulerAngles()) is this rotation. At the gimbal
  // lock (x = 90 or 270) the roll is reported as 0 and folded into the yaw.
  Vector3 EulerAngles() const;
  // Angle in [0, 180] and a unit axis; identity gives 0 about +X.
  void ToAngleAxis(float& degrees, Vector3& axis) const;

  // Same rotation (q and -q are one rotation), within float noise.
  friend bool operator==(Quaternion a, Quaternion b);
};

constexpr bool ExactlyEqual(Quaternion a, Quaternion b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

constexpr float Dot(Quaternion a, Quaternion b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

inline bool operator==(Quaternion a, Quaternion b) {
  return std::fabs(Dot(a, b)) > 1.0f - 1e-6f;
}

constexpr Quaternion operator*(Quaternion a, Quaternion b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// q * v * q^-1 for a unit q, expanded to avoid building the full product.
constexpr Vector3 operator*(Quaternion q, Vector3 v) {
  const Vector3 u{q.x, q.y, q.z};
  const Vector3 t = Cross(u, v) * 2.0f;
  return v + t * q.w + Cross(u, t);
}

// Zero quaternions normalise to identity so that bad data still yields a usable rotation.
Quaternion Normalized(Quaternion q);
// True inverse (conjugate over squared norm); identity for a zero quaternion.
Quaternion Inverse(Quaternion q);
// Angle in degrees of the rotation between a and b, [0, 180].
float Angle(Quaternion a, Quaternion b);
// Spherical interpolation along the shorter arc; t is clamped to [0, 1].
Quaternion Slerp(Quaternion a, Quaternion b, float t);
Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
// Normalised linear interpolation along the shorter arc; cheaper than Slerp, uneven speed.
Quaternion Lerp(Quaternion a, Quaternion b, float t);
// Turns from towards to by at most maxDegrees, never past it.
Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);

}  // namespace engine
