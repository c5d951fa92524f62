#pragma once

#include <cassert>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

// Column-major 4x4 (m[col * 4 + row]), the layout OpenGL uploads directly. Points are column
// vectors: M * p, so A * B applies B first.
//
// Clip space follows OpenGL (NDC x, y, z all in [-1, 1], w = view depth) but our view space is
// left-handed with the camera looking along +Z, so Perspective and Orthographic map view z = near
// to NDC -1 and z = far to NDC +1 without the usual z flip.
struct Matrix4x4 {
  float m[16] = {};

  static constexpr Matrix4x4 identity() {
    return {{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
             0.0f, 1.0f}};
  }

  // Scale first, then rotate, then translate: the usual object-to-world transform.
  static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
  static Matrix4x4 Translate(Vector3 offset);
  static Matrix4x4 Rotate(Quaternion rotation);
  static Matrix4x4 Scale(Vector3 scale);
  // fovYDegrees is the full vertical field of view; aspect = width / height.
  static Matrix4x4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar);
  static Matrix4x4 Orthographic(float left, float right, float bottom, float top, float zNear,
                                float zFar);

  constexpr float& operator()(int row, int col) {
    assert(row >= 0 && row < 4 && col >= 0 && col < 4);
    return m[col * 4 + row];
  }
  constexpr float operator()(int row, int col) const {
    assert(row >= 0 && row < 4 && col >= 0 && col < 4);
    return m[col * 4 + row];
  }

  constexpr Vector4 GetColumn(int col) const {
    return {(*this)(0, col), (*this)(1, col), (*this)(2, col), (*this)(3, col)};
  }
  constexpr Vector4 GetRow(int row) const {
    return {(*this)(row, 0), (*this)(row, 1), (*this)(row, 2), (*this)(row, 3)};
  }
  constexpr void SetColumn(int col, Vector4 v) {
    for (int row = 0; row < 4; ++row) {
      (*this)(row, col) = v[row];
    }
  }
  constexpr void SetRow(int row, Vector4 v) {
    for (int col = 0; col < 4; ++col) {
      (*this)(row, col) = v[col];
    }
  }

  // Full projective transform including the divide by w (skipped when w is 0, which only a
  // point on the camera plane can produce).
  Vector3 MultiplyPoint(Vector3 p) const;
  // Affine transform, ignoring the bottom row: cheaper for ordinary object transforms.
  constexpr Vector3 MultiplyPoint3x4(Vector3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
  }
  // Direction transform: no translation.
  constexpr Vector3 MultiplyVector(Vector3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
  }

  constexpr Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }
  // Rotation of the upper 3x3 with scale removed (built from the forward and up columns).
  Quaternion GetRotation() const;
  // Column lengths; x turns negative for a mirroring matrix, which matches GetRotation so that
  // TRS(GetPosition(), GetRotation(), GetLossyScale()) rebuilds any unsheared transform.
  Vector3 GetLossyScale() const;
  float Determinant() const;

  friend constexpr bool operator==(const Matrix4x4&, const Matrix4x4&) = default;
};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
Vector4 operator*(const Matrix4x4& a, Vector4 v);
// General inverse; an all-zero matrix when the input is singular.
Matrix4x4 Inverse(const Matrix4x4& a);
Matrix4x4 Transpose(const Matrix4x4& a);

// The last inverse asked of it, kept with the matrix it came from and given again while the
// same matrix (bit for bit) comes back: the answer is always what Inverse would give.
class InverseCache {
 public:
  const Matrix4x4& Of(const Matrix4x4& matrix);

 private:
  Matrix4x4 from_;
  Matrix4x4 inverse_;
  bool known_ = false;
};

}  // namespace engine
