/*
 * Four-component float vector arithmetic, also used for the rows and columns of Matrix4x4. All
 * four components are treated alike: w takes part in sums, products, lengths and comparisons just
 * as x, y and z do. The conversions at the end are where w is added or dropped. As with the
 * smaller vectors, free functions return new values and compound operators work in place.
 */
#pragma once

#include <cassert>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  static constexpr Vector4 zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr Vector4 one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

  constexpr float& operator[](int i) {
    assert(i >= 0 && i < 4);
    // The order x, y, z, w matches rows 0 to 3 when a matrix column is read or written through an
    // index. With asserts compiled out, any index outside 0 to 2 lands on w.
    return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
  }
  constexpr float operator[](int i) const {
    assert(i >= 0 && i < 4);
    return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
  }

  constexpr Vector4& operator+=(Vector4 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    w += o.w;
    return *this;
  }
  constexpr Vector4& operator-=(Vector4 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    w -= o.w;
    return *this;
  }
  constexpr Vector4& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    w *= s;
    return *this;
  }
  constexpr Vector4& operator/=(float s) {
    x /= s;
    y /= s;
    z /= s;
    w /= s;
    return *this;
  }

  friend constexpr bool operator==(Vector4, Vector4) = default;
};

constexpr Vector4 operator+(Vector4 a, Vector4 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Vector4 operator-(Vector4 a, Vector4 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Vector4 operator-(Vector4 v) {
  return {-v.x, -v.y, -v.z, -v.w};
}
constexpr Vector4 operator*(Vector4 v, float s) {
  return {v.x * s, v.y * s, v.z * s, v.w * s};
}
constexpr Vector4 operator*(float s, Vector4 v) {
  return {v.x * s, v.y * s, v.z * s, v.w * s};
}
constexpr Vector4 operator/(Vector4 v, float s) {
  return {v.x / s, v.y / s, v.z / s, v.w / s};
}

constexpr float Dot(Vector4 a, Vector4 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
constexpr float SqrMagnitude(Vector4 v) {
  return Dot(v, v);
}
inline float Magnitude(Vector4 v) {
  // w counts towards the length, so (0, 0, 0, 1) has length 1; convert to Vector3 first to measure
  // only x, y and z.
  return std::sqrt(SqrMagnitude(v));
}
inline float Distance(Vector4 a, Vector4 b) {
  return Magnitude(a - b);
}

inline Vector4 Normalized(Vector4 v) {
  const float mag = Magnitude(v);
  // Too short vectors, and those with a NaN length, become zero rather than being divided. This is
  // scaling to unit length, not a division by w.
  return mag > 1e-5f ? v / mag : Vector4::zero();
}

constexpr Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t) {
  // Interpolates w as well, so blending a point (w = 1) with a direction (w = 0) at t = 0.5 gives
  // w = 0.5.
  return a + (b - a) * t;
}
constexpr Vector4 Lerp(Vector4 a, Vector4 b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

inline Vector4 MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta) {
  const Vector4 delta = target - current;
  const float dist = Magnitude(delta);
  // Covers both arrival and coinciding inputs, so the division by dist below never sees zero.
  if (dist <= maxDistanceDelta || dist == 0.0f) {
    return target;
  }
  return current + delta / dist * maxDistanceDelta;
}

constexpr Vector4 Scale(Vector4 a, Vector4 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}
constexpr Vector4 Min(Vector4 a, Vector4 b) {
  return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z,
          a.w < b.w ? a.w : b.w};
}
constexpr Vector4 Max(Vector4 a, Vector4 b) {
  return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z,
          a.w > b.w ? a.w : b.w};
}

inline Vector4 Project(Vector4 v, Vector4 onNormal) {
  const float sqr = SqrMagnitude(onNormal);
  if (sqr < Mathf::Epsilon * Mathf::Epsilon) {
    return Vector4::zero();
  }
  // The factor is a ratio of squared lengths, so scaling onNormal leaves the result the same apart
  // from rounding.
  return onNormal * (Dot(v, onNormal) / sqr);
}

inline Vector4 ClampMagnitude(Vector4 v, float maxLength) {
  const float sqr = SqrMagnitude(v);
  if (sqr <= maxLength * maxLength) {
    return v;
  }
  // Reached only when v is longer than the limit, so the factor shrinks it and sqr is not zero.
  return v * (maxLength / std::sqrt(sqr));
}

// w = 1 makes a point, w = 0 a direction.
constexpr Vector4 ToVector4(Vector3 v, float w = 0.0f) {
  return {v.x, v.y, v.z, w};
}
constexpr Vector3 ToVector3(Vector4 v) {
  // Drops w without dividing by it: (2, 4, 6, 2) becomes (2, 4, 6), not (1, 2, 3).
  return {v.x, v.y, v.z};
}

}  // namespace engine
