/*
 * Two-component float vector arithmetic, passed by value. The compound operators change a vector
 * in place, while the free functions take copies and return new values. The length helpers build
 * on one another: Dot gives SqrMagnitude, whose root is Magnitude, which Distance, Normalized and
 * MoveTowards use. Helpers that divide by a length test it first, but the plain division operators
 * do not.
 */
#pragma once

#include <cassert>
#include <cmath>

#include "engine/math/Mathf.h"

namespace engine {

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
  static constexpr Vector2 one() { return {1.0f, 1.0f}; }
  static constexpr Vector2 up() { return {0.0f, 1.0f}; }
  static constexpr Vector2 down() { return {0.0f, -1.0f}; }
  static constexpr Vector2 left() { return {-1.0f, 0.0f}; }
  static constexpr Vector2 right() { return {1.0f, 0.0f}; }

  constexpr float& operator[](int i) {
    assert(i >= 0 && i < 2);
    // With asserts compiled out, any index other than 0 lands on y.
    return i == 0 ? x : y;
  }
  constexpr float operator[](int i) const {
    assert(i >= 0 && i < 2);
    return i == 0 ? x : y;
  }

  constexpr Vector2& operator+=(Vector2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  constexpr Vector2& operator-=(Vector2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  constexpr Vector2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  constexpr Vector2& operator/=(float s) {
    x /= s;
    y /= s;
    return *this;
  }

  // Exact comparison per component, with no tolerance: values that differ by rounding are unequal,
  // and a NaN component makes a vector unequal to itself.
  friend constexpr bool operator==(Vector2, Vector2) = default;
};

constexpr Vector2 operator+(Vector2 a, Vector2 b) {
  return {a.x + b.x, a.y + b.y};
}
constexpr Vector2 operator-(Vector2 a, Vector2 b) {
  return {a.x - b.x, a.y - b.y};
}
constexpr Vector2 operator-(Vector2 v) {
  return {-v.x, -v.y};
}
constexpr Vector2 operator*(Vector2 v, float s) {
  return {v.x * s, v.y * s};
}
constexpr Vector2 operator*(float s, Vector2 v) {
  return {v.x * s, v.y * s};
}
constexpr Vector2 operator/(Vector2 v, float s) {
  return {v.x / s, v.y / s};
}

constexpr float Dot(Vector2 a, Vector2 b) {
  return a.x * b.x + a.y * b.y;
}
constexpr float SqrMagnitude(Vector2 v) {
  return Dot(v, v);
}
inline float Magnitude(Vector2 v) {
  return std::sqrt(SqrMagnitude(v));
}
inline float Distance(Vector2 a, Vector2 b) {
  return Magnitude(a - b);
}

// Vectors too short to have a meaningful direction normalise to zero instead of blowing up.
inline Vector2 Normalized(Vector2 v) {
  const float mag = Magnitude(v);
  // A NaN length also fails this test and so yields zero.
  return mag > 1e-5f ? v / mag : Vector2::zero();
}

constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
  // t outside [0, 1] extrapolates: from 2 to 6 at t = 1.5 gives 8.
  return a + (b - a) * t;
}
constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

inline Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
  const Vector2 delta = target - current;
  const float dist = Magnitude(delta);
  // Returning target itself makes arrival exact, with no overshoot or rounding residue; the zero
  // test guards the division below when maxDistanceDelta is negative.
  if (dist <= maxDistanceDelta || dist == 0.0f) {
    return target;
  }
  // For delta (3, 4) and a limit of 2 the step is (0.6, 0.8) * 2 = (1.2, 1.6). A negative limit
  // moves away from target.
  return current + delta / dist * maxDistanceDelta;
}

constexpr Vector2 Scale(Vector2 a, Vector2 b) {
  return {a.x * b.x, a.y * b.y};
}
constexpr Vector2 Min(Vector2 a, Vector2 b) {
  return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
}
constexpr Vector2 Max(Vector2 a, Vector2 b) {
  return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
}

// Projection onto the line through the origin along onNormal; zero for a zero line.
inline Vector2 Project(Vector2 v, Vector2 onNormal) {
  const float sqr = SqrMagnitude(onNormal);
  if (sqr < Mathf::Epsilon * Mathf::Epsilon) {
    return Vector2::zero();
  }
  // Dividing by the squared length lets onNormal have any length: (3, 4) onto (2, 0) gives (2, 0)
  // * (6 / 4) = (3, 0).
  return onNormal * (Dot(v, onNormal) / sqr);
}
// The part of v perpendicular to planeNormal (the 2D "plane" is a line).
inline Vector2 ProjectOnPlane(Vector2 v, Vector2 planeNormal) {
  return v - Project(v, planeNormal);
}

// Unsigned angle in degrees, [0, 180]. atan2 keeps small angles accurate where acos would not.
inline float Angle(Vector2 from, Vector2 to) {
  const float cross = from.x * to.y - from.y * to.x;
  const float dot = Dot(from, to);
  if (cross == 0.0f && dot == 0.0f) {
    return 0.0f;
  }
  // fabs drops the turning direction, so (1, 0) to (0, -1) is 90, not -90.
  return std::atan2(std::fabs(cross), dot) * Mathf::Rad2Deg;
}

inline Vector2 ClampMagnitude(Vector2 v, float maxLength) {
  const float sqr = SqrMagnitude(v);
  // Comparing squares keeps the square root for vectors that really need shortening.
  if (sqr <= maxLength * maxLength) {
    return v;
  }
  return v * (maxLength / std::sqrt(sqr));
}

}  // namespace engine
