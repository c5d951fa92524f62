/*
 * Prints the maths types as fixed two-decimal text. Each component is first formatted into a
 * string by Number, Tuple joins the strings in brackets, and the operators add labels where a type
 * has them. Bounds, Ray and Plane print their vectors through the Vector3 operator, so a change to
 * Tuple shows up in them too.
 */
#include "engine/math/Format.h"

#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>

namespace engine {

namespace {

// snprintf rather than stream manipulators so the caller's stream flags are left alone.
std::string Number(float v) {
  // The largest float needs 39 digits, so with sign, point, two decimals and terminator it takes
  // 44 characters.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(v));
  return buffer;
}

std::string Tuple(std::initializer_list<float> values) {
  std::string out = "(";
  for (float v : values) {
    // Longer than the opening bracket means a value is already there.
    if (out.size() > 1) {
      out += ", ";
    }
    out += Number(v);
  }
  out += ")";
  return out;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, Vector2 v) {
  return os << Tuple({v.x, v.y});
}
std::ostream& operator<<(std::ostream& os, Vector3 v) {
  return os << Tuple({v.x, v.y, v.z});
}
std::ostream& operator<<(std::ostream& os, Vector4 v) {
  return os << Tuple({v.x, v.y, v.z, v.w});
}
std::ostream& operator<<(std::ostream& os, Quaternion q) {
  return os << Tuple({q.x, q.y, q.z, q.w});
}
std::ostream& operator<<(std::ostream& os, Color c) {
  return os << "RGBA" << Tuple({c.r, c.g, c.b, c.a});
}
std::ostream& operator<<(std::ostream& os, const Matrix4x4& m) {
  for (int row = 0; row < 4; ++row) {
    const Vector4 r = m.GetRow(row);
    // The break goes before rows 1 to 3, so the output has no trailing newline.
    os << (row == 0 ? "" : "\n") << Tuple({r.x, r.y, r.z, r.w});
  }
  return os;
}
std::ostream& operator<<(std::ostream& os, const Bounds& b) {
  return os << "Center: " << b.center << ", Extents: " << b.extents;
}
std::ostream& operator<<(std::ostream& os, const Ray& r) {
  return os << "Origin: " << r.origin << ", Dir: " << r.direction;
}
std::ostream& operator<<(std::ostream& os, const Plane& p) {
  return os << "Normal: " << p.normal << ", Distance: " << Number(p.distance);
}

}  // namespace engine
