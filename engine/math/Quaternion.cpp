#include "engine/math/Quaternion.h"

#include <algorithm>

namespace engine {

namespace {

constexpr double DEG2RAD = 3.14159265358979323846 / 180.0;
constexpr double RAD2DEG = 180.0 / 3.14159265358979323846;

struct QuatD {
  double x, y, z, w;
};

QuatD ToDouble(Quaternion q) {
  return {q.x, q.y, q.z, q.w};
}

QuatD Multiply(const QuatD& a, const QuatD& b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion ToFloatNormalized(QuatD q) {
  const double norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (!(norm > 0.0)) {
    return Quaternion::identity();
  }
  return {static_cast<float>(q.x / norm), static_cast<float>(q.y / norm),
          static_cast<float>(q.z / norm), static_cast<float>(q.w / norm)};
}

// Folds any angle into [0, 360) after the conversion to float, where 359.9999999 would
// otherwise round up to exactly 360.
float WrapDegrees(double degrees) {
  double wrapped = std::fmod(degrees, 360.0);
  if (wrapped < 0.0) {
    wrapped += 360.0;
  }
  float result = static_cast<float>(wrapped);
  if (result >= 360.0f) {
    result = 0.0f;
  }
  return result + 0.0f;  // turns -0 into +0
}

// Orthonormal basis (columns right, up, forward) to quaternion. Picks the largest diagonal term
// to stay accurate for every orientation.
Quaternion FromBasis(const double r[3], const double u[3], const double f[3]) {
  const double m00 = r[0], m01 = u[0], m02 = f[0];
  const double m10 = r[1], m11 = u[1], m12 = f[1];
  const double m20 = r[2], m21 = u[2], m22 = f[2];
  const double trace = m00 + m11 + m22;
  QuatD q{};
  if (trace > 0.0) {
    const double s = std::sqrt(trace + 1.0) * 2.0;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25 * s};
  } else if (m00 > m11 && m00 > m22) {
    const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
    q = {0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
    q = {(m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s};
  }
  return ToFloatNormalized(q);
}

void NormalizeD(double v[3]) {
  const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  v[0] /= len;
  v[1] /= len;
  v[2] /= len;
}

void CrossD(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Most rotations turn about one or two axes, the rest of their angles zero: sin and cos of
// a zero angle are known exactly (sin keeps the zero's sign, as std::sin does), and spare the
// library call that costs most of Euler.
double Sine(double angle) {
  return angle == 0 ? angle : std::sin(angle);
}

double Cosine(double angle) {
  return angle == 0 ? 1.0 : std::cos(angle);
}

}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  const double len =
      std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
  if (!(len > 1e-12)) {
    return identity();
  }
  const double half = degrees * DEG2RAD * 0.5;
  const double s = std::sin(half) / len;
  return {static_cast<float>(axis.x * s), static_cast<float>(axis.y * s),
          static_cast<float>(axis.z * s), static_cast<float>(std::cos(half))};
}

Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees) {
  const double hx = xDegrees * DEG2RAD * 0.5;
  const double hy = yDegrees * DEG2RAD * 0.5;
  const double hz = zDegrees * DEG2RAD * 0.5;
  const QuatD qy{0.0, Sine(hy), 0.0, Cosine(hy)};
  const QuatD qx{Sine(hx), 0.0, 0.0, Cosine(hx)};
  const QuatD qz{0.0, 0.0, Sine(hz), Cosine(hz)};
  return ToFloatNormalized(Multiply(Multiply(qy, qx), qz));
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  double f[3] = {forward.x, forward.y, forward.z};
  const double fLen = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  if (!(fLen > 1e-12)) {
    return identity();
  }
  NormalizeD(f);

  const double u0[3] = {up.x, up.y, up.z};
  double r[3];
  CrossD(u0, f, r);
  const double upLen = std::sqrt(u0[0] * u0[0] + u0[1] * u0[1] + u0[2] * u0[2]);
  const double rLen = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  // sin of the angle between up and forward; below this the right axis is just noise.
  if (!(rLen > 1e-6 * upLen) || !(upLen > 1e-12)) {
    return FromToRotation(Vector3::forward(), forward);
  }
  NormalizeD(r);
  double u[3];
  CrossD(f, r, u);
  return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  double a[3] = {from.x, from.y, from.z};
  double b[3] = {to.x, to.y, to.z};
  const double aLen = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double bLen = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  if (!(aLen > 1e-12) || !(bLen > 1e-12)) {
    return identity();
  }
  NormalizeD(a);
  NormalizeD(b);
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  if (dot < -1.0 + 1e-12) {
    // Half turn: about world up projected off `from`, or about right when from is vertical.
    double axis[3] = {-a[1] * a[0], 1.0 - a[1] * a[1], -a[1] * a[2]};
    double axisLen = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (axisLen < 1e-6) {
      axis[0] = 1.0 - a[0] * a[0];
      axis[1] = -a[0] * a[1];
      axis[2] = -a[0] * a[2];
      axisLen = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    }
    return ToFloatNormalized({axis[0] / axisLen, axis[1] / axisLen, axis[2] / axisLen, 0.0});
  }
  double c[3];
  CrossD(a, b, c);
  // Half-way quaternion: (a x b, 1 + a.b) normalised is the rotation by the angle between them.
  return ToFloatNormalized({c[0], c[1], c[2], 1.0 + dot});
}

Vector3 Quaternion::EulerAngles() const {
  QuatD q = ToDouble(*this);
  const double norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (!(norm > 0.0)) {
    return Vector3::zero();
  }
  q = {q.x / norm, q.y / norm, q.z / norm, q.w / norm};

  // Expanding qy(a) * qx(b) * qz(c) with half angles a, b, c gives
  //   w + x = P cos(a - c), y - z = P sin(a - c), with P = cos b + sin b
  //   w - x = M cos(a + c), y + z = M sin(a + c), with M = cos b - sin b.
  // Reading the angles from these pairs stays well conditioned right up to the gimbal lock,
  // where one of P, M vanishes and only the other pair carries information.
  const double p = std::hypot(q.w + q.x, q.y - q.z);
  const double m = std::hypot(q.w - q.x, q.y + q.z);
  const double pitch = 2.0 * std::atan2(p - m, p + m);

  constexpr double GIMBAL = 1e-6;
  double yaw = 0.0;
  double roll = 0.0;
  if (m < GIMBAL) {
    // Pitch +90: only yaw - roll is defined; report it all as yaw.
    yaw = 2.0 * std::atan2(q.y - q.z, q.w + q.x);
  } else if (p < GIMBAL) {
    // Pitch -90: only yaw + roll is defined.
    yaw = 2.0 * std::atan2(q.y + q.z, q.w - q.x);
  } else {
    const double diff = std::atan2(q.y - q.z, q.w + q.x);  // a - c
    const double sum = std::atan2(q.y + q.z, q.w - q.x);   // a + c
    yaw = diff + sum;
    roll = sum - diff;
  }
  return {WrapDegrees(pitch * RAD2DEG), WrapDegrees(yaw * RAD2DEG), WrapDegrees(roll * RAD2DEG)};
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
  QuatD q = ToDouble(*this);
  if (q.w < 0.0) {
    q = {-q.x, -q.y, -q.z, -q.w};
  }
  const double s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  if (!(s > 1e-12)) {
    degrees = 0.0f;
    axis = Vector3::right();
    return;
  }
  degrees = static_cast<float>(2.0 * std::atan2(s, q.w) * RAD2DEG);
  axis = {static_cast<float>(q.x / s), static_cast<float>(q.y / s), static_cast<float>(q.z / s)};
}

Quaternion Normalized(Quaternion q) {
  return ToFloatNormalized(ToDouble(q));
}

Quaternion Inverse(Quaternion q) {
  const float sqr = Dot(q, q);
  if (!(sqr > 0.0f)) {
    return Quaternion::identity();
  }
  return {-q.x / sqr, -q.y / sqr, -q.z / sqr, q.w / sqr};
}

float Angle(Quaternion a, Quaternion b) {
  // The relative rotation a^-1 * b: its vector part is sin(angle / 2), its w cos(angle / 2).
  const Quaternion na = Normalized(a);
  const Quaternion nb = Normalized(b);
  const QuatD rel = Multiply({-na.x, -na.y, -na.z, na.w}, ToDouble(nb));
  const double s = std::sqrt(rel.x * rel.x + rel.y * rel.y + rel.z * rel.z);
  return static_cast<float>(2.0 * std::atan2(s, std::fabs(rel.w)) * RAD2DEG);
}

Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  QuatD qa = ToDouble(Normalized(a));
  QuatD qb = ToDouble(Normalized(b));
  double dot = qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w;
  if (dot < 0.0) {
    qb = {-qb.x, -qb.y, -qb.z, -qb.w};
    dot = -dot;
  }
  double wa = 1.0 - t;
  double wb = t;
  // Nearly parallel: sin(theta) would be tiny and lerp is indistinguishable.
  if (dot < 0.9999) {
    const double theta = std::acos(std::min(dot, 1.0));
    const double sinTheta = std::sin(theta);
    wa = std::sin((1.0 - t) * theta) / sinTheta;
    wb = std::sin(t * theta) / sinTheta;
  }
  return ToFloatNormalized(
      {qa.x * wa + qb.x * wb, qa.y * wa + qb.y * wb, qa.z * wa + qb.z * wb, qa.w * wa + qb.w * wb});
}

Quaternion Slerp(Quaternion a, Quaternion b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Lerp(Quaternion a, Quaternion b, float t) {
  t = Mathf::Clamp01(t);
  const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
  const double wa = 1.0 - t;
  const double wb = t * sign;
  return ToFloatNormalized(
      {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
  const float angle = Angle(from, to);
  if (angle == 0.0f || maxDegrees >= angle) {
    return Normalized(to);
  }
  return SlerpUnclamped(from, to, maxDegrees / angle);
}

}  // namespace engine
