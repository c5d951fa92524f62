/*
 * Builds, combines, decomposes and inverts 4x4 transforms. Elements are stored column by column,
 * so m[3], m[7], m[11] and m[15] form the bottom row, and vectors multiply from the right: in a *
 * b, b acts first. The factory functions put translation in column 3. Determinant and Inverse
 * share one double-precision cofactor routine, and InverseCache sits on top of Inverse to skip
 * repeated work when the same matrix comes in again.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Cofactor expansion in double: float loses several digits on ordinary view-projection inverses.
// Writes the adjugate into adj (column-major) and returns the determinant.
double Adjugate(const float* m, double* adj) {
  // Copying to double first makes every product below run in double; widening only the results
  // would keep the float error.
  const double a[16] = {m[0], m[1], m[2],  m[3],  m[4],  m[5],  m[6],  m[7],
                        m[8], m[9], m[10], m[11], m[12], m[13], m[14], m[15]};
  // Each cofactor is written to its already transposed place, so Inverse only has to divide by the
  // determinant.
  adj[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  adj[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
           a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  adj[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  adj[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
            a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  adj[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
           a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  adj[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  adj[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  adj[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  adj[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  adj[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  adj[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  adj[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  adj[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  adj[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  adj[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  adj[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Column 0 of the input times row 0 of the adjugate gives the determinant, reusing four
  // cofactors already worked out.
  return a[0] * adj[0] + a[1] * adj[4] + a[2] * adj[8] + a[3] * adj[12];
}

}  // namespace

// Gives Translate * Rotate * Scale without the two matrix products: scaling the columns of the
// rotation means scale acts first, in local axes, and the position is not scaled.
Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
  Matrix4x4 r = Rotate(rotation);
  for (int row = 0; row < 3; ++row) {
    r(row, 0) *= scale.x;
    r(row, 1) *= scale.y;
    r(row, 2) *= scale.z;
  }
  r(0, 3) = position.x;
  r(1, 3) = position.y;
  r(2, 3) = position.z;
  return r;
}

Matrix4x4 Matrix4x4::Translate(Vector3 offset) {
  Matrix4x4 r = identity();
  r(0, 3) = offset.x;
  r(1, 3) = offset.y;
  r(2, 3) = offset.z;
  return r;
}

Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
  // The formulas below hold only for a unit quaternion; any other length would add scale and skew.
  q = Normalized(q);
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Matrix4x4 r = identity();
  // A 90 degree turn about Y has y = w = 0.7071, so yy = wy = 0.5: column 2 becomes (1, 0, 0),
  // turning +Z to +X.
  r(0, 0) = 1.0f - 2.0f * (yy + zz);
  r(0, 1) = 2.0f * (xy - wz);
  r(0, 2) = 2.0f * (xz + wy);
  r(1, 0) = 2.0f * (xy + wz);
  r(1, 1) = 1.0f - 2.0f * (xx + zz);
  r(1, 2) = 2.0f * (yz - wx);
  r(2, 0) = 2.0f * (xz - wy);
  r(2, 1) = 2.0f * (yz + wx);
  r(2, 2) = 1.0f - 2.0f * (xx + yy);
  return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 scale) {
  Matrix4x4 r = identity();
  r(0, 0) = scale.x;
  r(1, 1) = scale.y;
  r(2, 2) = scale.z;
  return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
  // At 90 degrees f is 1, so a point with y = z lands on the top edge after the divide by w.
  const float f = 1.0f / std::tan(fovYDegrees * Mathf::Deg2Rad * 0.5f);
  const float depth = zFar - zNear;
  Matrix4x4 r;
  r(0, 0) = f / aspect;
  r(1, 1) = f;
  // z_clip = A z + B with w_clip = z; A and B put z = near at -1 and z = far at +1.
  r(2, 2) = (zFar + zNear) / depth;
  // With near 1 and far 3, A = 2 and B = -3: z = 1 gives -1 / 1 = -1 and z = 3 gives 3 / 3 = 1.
  r(2, 3) = -2.0f * zFar * zNear / depth;
  r(3, 2) = 1.0f;
  return r;
}

Matrix4x4 Matrix4x4::Orthographic(float left, float right, float bottom, float top, float zNear,
                                  float zFar) {
  Matrix4x4 r = identity();
  r(0, 0) = 2.0f / (right - left);
  r(1, 1) = 2.0f / (top - bottom);
  r(2, 2) = 2.0f / (zFar - zNear);
  // The offset recentres the range after scaling: left 0 and right 10 give scale 0.2 and offset
  // -1, so 0 maps to -1 and 10 to +1.
  r(0, 3) = -(right + left) / (right - left);
  r(1, 3) = -(top + bottom) / (top - bottom);
  r(2, 3) = -(zFar + zNear) / (zFar - zNear);
  return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  const Vector3 v = MultiplyPoint3x4(p);
  const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
  // A point with w = 0 has no finite projection, so the undivided result is returned instead of
  // infinities.
  if (w == 0.0f) {
    return v;
  }
  return v / w;
}

Quaternion Matrix4x4::GetRotation() const {
  // Column 0 is not read, so a mirrored matrix still gives a proper rotation; GetLossyScale
  // reports the flip on x to match.
  return Quaternion::LookRotation(ToVector3(GetColumn(2)), ToVector3(GetColumn(1)));
}

Vector3 Matrix4x4::GetLossyScale() const {
  const Vector3 c0 = ToVector3(GetColumn(0));
  const Vector3 c1 = ToVector3(GetColumn(1));
  const Vector3 c2 = ToVector3(GetColumn(2));
  // A negative triple product means an odd number of flipped axes. Which axis was flipped can't be
  // recovered, so scale (1, -2, 1) reads back as (-1, 2, 1), with the difference absorbed by the
  // rotation.
  const float mirror = Dot(Cross(c0, c1), c2) < 0.0f ? -1.0f : 1.0f;
  return {mirror * Magnitude(c0), Magnitude(c1), Magnitude(c2)};
}

float Matrix4x4::Determinant() const {
  double adj[16];
  return static_cast<float>(Adjugate(m, adj));
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 r;
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) {
        sum += a(row, k) * b(k, col);
      }
      r(row, col) = sum;
    }
  }
  return r;
}

Vector4 operator*(const Matrix4x4& a, Vector4 v) {
  Vector4 r;
  for (int row = 0; row < 4; ++row) {
    r[row] = a(row, 0) * v.x + a(row, 1) * v.y + a(row, 2) * v.z + a(row, 3) * v.w;
  }
  return r;
}

Matrix4x4 Inverse(const Matrix4x4& a) {
  double adj[16];
  const double det = Adjugate(a.m, adj);
  Matrix4x4 r;
  // Only an exact zero or a non-finite determinant is refused, and the caller gets a
  // default-constructed matrix with no other signal. Nearly singular input goes through and can
  // yield huge elements.
  if (det == 0.0 || !std::isfinite(det)) {
    return r;
  }
  const double invDet = 1.0 / det;
  for (int i = 0; i < 16; ++i) {
    r.m[i] = static_cast<float>(adj[i] * invDet);
  }
  return r;
}

const Matrix4x4& InverseCache::Of(const Matrix4x4& matrix) {
  // The comparison is bitwise, so 0 and -0 count as different and merely cost a recompute. One
  // matrix is remembered at a time, and the returned reference shows new contents after a call
  // with another matrix.
  if (!known_ || std::memcmp(from_.m, matrix.m, sizeof matrix.m) != 0) {
    from_ = matrix;
    inverse_ = Inverse(matrix);
    known_ = true;
  }
  return inverse_;
}

Matrix4x4 Transpose(const Matrix4x4& a) {
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      r(row, col) = a(col, row);
    }
  }
  return r;
}

}  // namespace engine
