#pragma once

#include <cmath>
#include <limits>

// Scalar helpers shared by every other math type. Angles are degrees unless a name says otherwise.
namespace engine::Mathf {

inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// Machine epsilon of float (the gap above 1.0), not the smallest denormal: it is the useful scale
// for "close enough" checks near 1.
inline constexpr float Epsilon = std::numeric_limits<float>::epsilon();
inline constexpr float Infinity = std::numeric_limits<float>::infinity();

constexpr float Clamp(float value, float min, float max) {
  return value < min ? min : (value > max ? max : value);
}
constexpr int Clamp(int value, int min, int max) {
  return value < min ? min : (value > max ? max : value);
}
constexpr float Clamp01(float value) {
  return Clamp(value, 0.0f, 1.0f);
}

constexpr float LerpUnclamped(float a, float b, float t) {
  return a + (b - a) * t;
}
constexpr float Lerp(float a, float b, float t) {
  return LerpUnclamped(a, b, Clamp01(t));
}

// Where value sits between a and b, clamped to [0, 1]; 0 when the range is empty.
constexpr float InverseLerp(float a, float b, float value) {
  return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
}

inline float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) {
    return target;
  }
  return current + (target > current ? maxDelta : -maxDelta);
}

// Relative tolerance for large values, a few float ulps around zero.
inline bool Approximately(float a, float b) {
  const float scale = std::fmax(std::fabs(a), std::fabs(b));
  return std::fabs(b - a) < std::fmax(1e-6f * scale, Epsilon * 8.0f);
}

// Wraps t into [0, length]; used for looping timers and angles.
inline float Repeat(float t, float length) {
  if (length == 0.0f) {
    return 0.0f;
  }
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// Bounces t between 0 and length.
inline float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}

// Shortest signed difference between two angles in degrees, in (-180, 180].
inline float DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) {
    delta -= 360.0f;
  }
  return delta;
}

// Zero counts as positive so the result can always be used as a multiplier.
constexpr float Sign(float f) {
  return f >= 0.0f ? 1.0f : -1.0f;
}

// Halves round away from zero (2.5 -> 3, -2.5 -> -3).
inline int RoundToInt(float f) {
  return static_cast<int>(std::lround(f));
}
inline int FloorToInt(float f) {
  return static_cast<int>(std::floor(f));
}
inline int CeilToInt(float f) {
  return static_cast<int>(std::ceil(f));
}

// Critically damped spring towards target. velocity is carried between calls by the caller;
// maxSpeed caps how fast the value may move (pass Mathf::Infinity for no cap). A non-positive
// deltaTime leaves everything unchanged.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);

}  // namespace engine::Mathf
