/*
 * Three-component float vector arithmetic, on which the plane, ray and rotation code is built.
 * Values are passed by copy, and only the compound operators and the mutable index operator alter
 * a vector in place. Dot and Cross are the base: lengths come from Dot, while Angle combines both.
 * Project and ProjectOnPlane split a vector into two parts that add up to the original, apart from
 * rounding.
 */
#pragma once

#include <cassert>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"

namespace engine {

// Left-handed: +X right, +Y up, +Z forward.
struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  static constexpr Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
  static constexpr Vector3 one() { return {1.0f, 1.0f, 1.0f}; }
  static constexpr Vector3 up() { return {0.0f, 1.0f, 0.0f}; }
  static constexpr Vector3 down() { return {0.0f, -1.0f, 0.0f}; }
  static constexpr Vector3 left() { return {-1.0f, 0.0f, 0.0f}; }
  static constexpr Vector3 right() { return {1.0f, 0.0f, 0.0f}; }
  static constexpr Vector3 forward() { return {0.0f, 0.0f, 1.0f}; }
  static constexpr Vector3 back() { return {0.0f, 0.0f, -1.0f}; }

  constexpr float& operator[](int i) {
    assert(i >= 0 && i < 3);
    // With asserts compiled out, any index other than 0 or 1 lands on z.
    return i == 0 ? x : (i == 1 ? y : z);
  }
  constexpr float operator[](int i) const {
    assert(i >= 0 && i < 3);
    return i == 0 ? x : (i == 1 ? y : z);
  }

  constexpr Vector3& operator+=(Vector3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr Vector3& operator-=(Vector3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr Vector3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  constexpr Vector3& operator/=(float s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }

  // Exact per-component comparison; results of arithmetic that should agree may still differ by
  // rounding and compare unequal.
  friend constexpr bool operator==(Vector3, Vector3) = default;
};

constexpr Vector3 operator+(Vector3 a, Vector3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3 operator-(Vector3 a, Vector3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3 operator-(Vector3 v) {
  return {-v.x, -v.y, -v.z};
}
constexpr Vector3 operator*(Vector3 v, float s) {
  return {v.x * s, v.y * s, v.z * s};
}
constexpr Vector3 operator*(float s, Vector3 v) {
  return {v.x * s, v.y * s, v.z * s};
}
constexpr Vector3 operator/(Vector3 v, float s) {
  return {v.x / s, v.y / s, v.z / s};
}

constexpr float Dot(Vector3 a, Vector3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The textbook formula. In our left-handed frame Cross(up, forward) == right.
constexpr Vector3 Cross(Vector3 a, Vector3 b) {
  // Swapping a and b flips the sign, so argument order decides which way a normal points. Parallel
  // or zero inputs give the zero vector.
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr float SqrMagnitude(Vector3 v) {
  return Dot(v, v);
}
inline float Magnitude(Vector3 v) {
  return std::sqrt(SqrMagnitude(v));
}
inline float Distance(Vector3 a, Vector3 b) {
  return Magnitude(a - b);
}

// Vectors too short to have a meaningful direction normalise to zero instead of blowing up.
inline Vector3 Normalized(Vector3 v) {
  const float mag = Magnitude(v);
  // The division is reached only for lengths above the threshold, so the result has length 1
  // within rounding, or is exactly zero. Callers that need a direction must allow for zero.
  return mag > 1e-5f ? v / mag : Vector3::zero();
}

constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
  // Unclamped, so t = -1 gives the point as far before a as b is after it. At t = 1 rounding can
  // leave the result slightly off b.
  return a + (b - a) * t;
}
constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

inline Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
  const Vector3 delta = target - current;
  const float dist = Magnitude(delta);
  // A step that reaches or passes target returns target exactly, so repeated calls settle there
  // and callers can test for equality.
  if (dist <= maxDistanceDelta || dist == 0.0f) {
    return target;
  }
  return current + delta / dist * maxDistanceDelta;
}

constexpr Vector3 Scale(Vector3 a, Vector3 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}
constexpr Vector3 Min(Vector3 a, Vector3 b) {
  return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
constexpr Vector3 Max(Vector3 a, Vector3 b) {
  return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}

// Projection onto the line through the origin along onNormal; zero for a zero line.
inline Vector3 Project(Vector3 v, Vector3 onNormal) {
  const float sqr = SqrMagnitude(onNormal);
  if (sqr < Mathf::Epsilon * Mathf::Epsilon) {
    return Vector3::zero();
  }
  // onNormal need not be unit length: the squared length cancels it. (1, 2, 3) onto (0, 2, 0)
  // gives (0, 2, 0) * (4 / 4) = (0, 2, 0).
  return onNormal * (Dot(v, onNormal) / sqr);
}
inline Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
  // When Project falls back to zero for a too short planeNormal, v comes back unchanged.
  return v - Project(v, planeNormal);
}

// Unsigned angle in degrees, [0, 180]. atan2 keeps small angles accurate where acos would not.
inline float Angle(Vector3 from, Vector3 to) {
  // This is |from| * |to| * sin(angle) and dot is the same product times the cosine, so atan2
  // cancels the lengths and neither input has to be normalised. A length is never negative, which
  // keeps the result within [0, 180].
  const float cross = Magnitude(Cross(from, to));
  const float dot = Dot(from, to);
  if (cross == 0.0f && dot == 0.0f) {
    return 0.0f;
  }
  return std::atan2(cross, dot) * Mathf::Rad2Deg;
}

inline Vector3 ClampMagnitude(Vector3 v, float maxLength) {
  const float sqr = SqrMagnitude(v);
  if (sqr <= maxLength * maxLength) {
    return v;
  }
  // Scales all components alike, so direction is kept: (0, 3, 4) with limit 2 is multiplied by 2 /
  // 5 and becomes (0, 1.2, 1.6).
  return v * (maxLength / std::sqrt(sqr));
}

// Explicit so that dropping or inventing a z component is always visible at the call site.
constexpr Vector3 ToVector3(Vector2 v, float z = 0.0f) {
  return {v.x, v.y, z};
}
constexpr Vector2 ToVector2(Vector3 v) {
  return {v.x, v.y};
}

}  // namespace engine
