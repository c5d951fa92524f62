#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/math/Mathf.h"

namespace engine {

// Linear RGBA in [0, 1] (values outside are allowed for HDR maths). Alpha defaults to opaque so
// that Color{.r = 1} is solid red.
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
  static constexpr Color blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
  static constexpr Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

  // Accepts "#RRGGBB" (opaque) or "#RRGGBBAA", hex digits in either case; anything else is
  // rejected rather than guessed at.
  static std::optional<Color> FromHex(std::string_view hex);
  // "#RRGGBBAA", upper case, each channel clamped to [0, 1] and rounded to the nearest byte.
  std::string ToHex() const;

  friend constexpr bool operator==(Color, Color) = default;
};

constexpr Color operator+(Color x, Color y) {
  return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
constexpr Color operator-(Color x, Color y) {
  return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}
// Component-wise: tinting one colour by another.
constexpr Color operator*(Color x, Color y) {
  return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
constexpr Color operator*(Color c, float s) {
  return {c.r * s, c.g * s, c.b * s, c.a * s};
}
constexpr Color operator*(float s, Color c) {
  return c * s;
}
constexpr Color operator/(Color c, float s) {
  return {c.r / s, c.g / s, c.b / s, c.a / s};
}

constexpr Color LerpUnclamped(Color x, Color y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
          x.a + (y.a - x.a) * t};
}
constexpr Color Lerp(Color x, Color y, float t) {
  return LerpUnclamped(x, y, Mathf::Clamp01(t));
}

}  // namespace engine
