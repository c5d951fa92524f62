/*
 * Checks 4x4 matrices: storage layout, products, inverses, building from and splitting into
 * position, rotation and scale, and the two projections. Most results are compared within a
 * tolerance by MatrixNear or VecNear, whose messages show the values that differ. One table of
 * transforms feeds the building, inverse and splitting tests, so a row added there must suit all
 * three.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "support/MathAssertions.h"

namespace engine {
namespace {

using testsupport::Precise;
using testsupport::VecNear;

// Takes the arguments EXPECT_PRED_FORMAT3 passes: three expression texts, then the three values.
// It stops at the first element that is off and turns the flat index into a position, so 14 is
// reported as row 2, column 3.
testing::AssertionResult MatrixNear(const char* aExpr, const char* bExpr, const char*,
                                    const Matrix4x4& a, const Matrix4x4& b, float tolerance) {
  for (int i = 0; i < 16; ++i) {
    if (std::fabs(a.m[i] - b.m[i]) > tolerance) {
      return testing::AssertionFailure()
             << aExpr << " and " << bExpr << " differ at row " << i % 4 << " col " << i / 4 << ":\n"
             << a << "\nvs\n"
             << b;
    }
  }
  return testing::AssertionSuccess();
}

TEST(MathMatrix, StorageIsColumnMajor) {
  // Uploaded straight to GL, so translation must sit in elements 12..14.
  const Matrix4x4 t = Matrix4x4::Translate({1, 2, 3});
  EXPECT_EQ(t.m[12], 1.0f);
  EXPECT_EQ(t.m[13], 2.0f);
  EXPECT_EQ(t.m[14], 3.0f);
  // Access is by row, then column: (0, 3) is element 3 * 4 + 0 = 12.
  EXPECT_EQ(t(0, 3), 1.0f);
  EXPECT_EQ(t.GetColumn(3), (Vector4{1, 2, 3, 1}));
  EXPECT_EQ(t.GetRow(0), (Vector4{1, 0, 0, 1}));
}

TEST(MathMatrix, ProductAppliesRightOperandFirst) {
  const Matrix4x4 t = Matrix4x4::Translate({10, 0, 0});
  const Matrix4x4 r = Matrix4x4::Rotate(Quaternion::Euler(0, 90, 0));
  // Rotate forward into right, then move: (11, 0, 0). The other order gives (0, 0, -10) + right.
  EXPECT_PRED_FORMAT3(VecNear, (t * r).MultiplyPoint3x4({0, 0, 1}), (Vector3{11, 0, 0}), 1e-5f);
  EXPECT_PRED_FORMAT3(VecNear, (r * t).MultiplyPoint3x4({0, 0, 1}), (Vector3{1, 0, -10}), 1e-5f);
}

struct TrsCase {
  Vector3 position;
  Vector3 euler;
  Vector3 scale;
};

// Angles are in degrees. The rows cover identity, a plain turn, uneven scale, a pitch of 90 and a
// mirrored x; a mirror on another axis would break the check on GetLossyScale below.
const TrsCase TRS_CASES[] = {
    {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
    {{1, 2, 3}, {30, 45, 60}, {1, 1, 1}},
    {{-5, 0.5f, 8}, {-10, 200, 5}, {2, 3, 0.5f}},
    {{0, 0, 0}, {90, 0, 0}, {1, 1, 1}},
    {{4, -4, 4}, {0, 0, 0}, {-1, 2, 2}},  // mirrored
};

TEST(MathMatrix, TrsMatchesScaleThenQuaternionThenOffset) {
  for (const TrsCase& c : TRS_CASES) {
    const Quaternion q = Quaternion::Euler(c.euler);
    const Matrix4x4 m = Matrix4x4::TRS(c.position, q, c.scale);
    // The origin shows the offset alone; the other two points bring in scale and rotation.
    for (const Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0.3f, -2, 5}}) {
      const Vector3 expected = c.position + q * Scale(c.scale, p);
      EXPECT_PRED_FORMAT3(VecNear, m.MultiplyPoint3x4(p), expected, 1e-4f);
      EXPECT_PRED_FORMAT3(VecNear, m.MultiplyPoint(p), expected, 1e-4f);
      // Vectors are directions, so the position must not be added.
      EXPECT_PRED_FORMAT3(VecNear, m.MultiplyVector(p), q * Scale(c.scale, p), 1e-4f);
    }
  }
}

TEST(MathMatrix, InverseTimesMatrixIsIdentity) {
  std::vector<Matrix4x4> matrices;
  for (const TrsCase& c : TRS_CASES) {
    matrices.push_back(Matrix4x4::TRS(c.position, Quaternion::Euler(c.euler), c.scale));
  }
  // Projections have a bottom row other than 0, 0, 0, 1, so an inverse that takes every matrix to
  // be affine would fail on them.
  matrices.push_back(Matrix4x4::Perspective(60, 16.0f / 9.0f, 0.1f, 100));
  matrices.push_back(Matrix4x4::Orthographic(-4, 6, -2, 3, 0.5f, 50));
  matrices.push_back(Matrix4x4::Perspective(60, 1.5f, 0.3f, 1000) *
                     Matrix4x4::TRS({3, -2, 7}, Quaternion::Euler(12, 34, 56), {1, 1, 1}));
  Matrix4x4 general;  // no special structure at all
  for (int i = 0; i < 16; ++i) {
    // Spreads whole numbers from -5 to 5 without symmetry: the first three elements are -2, 5 and
    // 1.
    general.m[i] = static_cast<float>((i * 7 + 3) % 11) - 5.0f;
  }
  matrices.push_back(general);

  for (const Matrix4x4& m : matrices) {
    // The inverse of a singular matrix is zero, so the products below would mean nothing for one.
    ASSERT_NE(m.Determinant(), 0.0f) << m;
    EXPECT_PRED_FORMAT3(MatrixNear, Inverse(m) * m, Matrix4x4::identity(), 1e-4f);
    EXPECT_PRED_FORMAT3(MatrixNear, m * Inverse(m), Matrix4x4::identity(), 1e-4f);
  }
}

TEST(MathMatrix, InverseOfSingularIsZero) {
  // Scaling y by zero flattens space and cannot be undone. The inverse is then the zero matrix
  // rather than infinities.
  const Matrix4x4 flat = Matrix4x4::Scale({1, 0, 1});
  EXPECT_EQ(flat.Determinant(), 0.0f);
  EXPECT_EQ(Inverse(flat), Matrix4x4{});
}

TEST(MathMatrix, TransposeSwapsRowsAndColumns) {
  Matrix4x4 m;
  for (int i = 0; i < 16; ++i) {
    // All sixteen elements differ, so any misplaced one is noticed.
    m.m[i] = static_cast<float>(i);
  }
  const Matrix4x4 t = Transpose(m);
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(t.GetRow(row), m.GetColumn(row));
  }
  EXPECT_EQ(Transpose(t), m);
}

TEST(MathMatrix, DecomposesBackIntoTrs) {
  for (const TrsCase& c : TRS_CASES) {
    const Quaternion q = Quaternion::Euler(c.euler);
    const Matrix4x4 m = Matrix4x4::TRS(c.position, q, c.scale);
    EXPECT_PRED_FORMAT3(VecNear, m.GetPosition(), c.position, 1e-5f);
    // The three parts must also fit each other: a mirror shared wrongly between scale and rotation
    // would not rebuild the same matrix.
    const Matrix4x4 rebuilt = Matrix4x4::TRS(m.GetPosition(), m.GetRotation(), m.GetLossyScale());
    EXPECT_PRED_FORMAT3(MatrixNear, rebuilt, m, 1e-4f);
    // Only x is ever mirrored in the table, which is the axis GetLossyScale reports it on.
    EXPECT_PRED_FORMAT3(VecNear, m.GetLossyScale(), c.scale, 1e-4f);
    EXPECT_LT(Angle(m.GetRotation(), q), 1e-2f);
  }
}

TEST(MathMatrix, PerspectiveMapsNearAndFarToClipRange) {
  const float zNear = 0.3f, zFar = 250.0f;
  const Matrix4x4 p = Matrix4x4::Perspective(60, 4.0f / 3.0f, zNear, zFar);
  // The camera looks along +Z in view space.
  EXPECT_PRED_FORMAT3(VecNear, p.MultiplyPoint({0, 0, zNear}), (Vector3{0, 0, -1}), 1e-5f);
  EXPECT_PRED_FORMAT3(VecNear, p.MultiplyPoint({0, 0, zFar}), (Vector3{0, 0, 1}), 1e-4f);
  // Depth is not linear after the divide: 10 out of 250 already lands at about 0.94.
  const float midZ = p.MultiplyPoint({0, 0, 10}).z;
  EXPECT_GT(midZ, -1.0f);
  EXPECT_LT(midZ, 1.0f);
  // The top edge of the frustum lands on NDC y = 1, the right edge on x = 1.
  const float halfHeight = 10 * std::tan(30 * Mathf::Deg2Rad);
  EXPECT_NEAR(p.MultiplyPoint({0, halfHeight, 10}).y, 1.0f, 1e-5f);
  // The field of view is vertical, so the half width is the half height times the aspect ratio.
  EXPECT_NEAR(p.MultiplyPoint({halfHeight * 4.0f / 3.0f, 0, 10}).x, 1.0f, 1e-5f);
  // Clip w is the view depth.
  EXPECT_NEAR((p * Vector4{1, 2, 7, 1}).w, 7.0f, 1e-6f);
}

TEST(MathMatrix, OrthographicMapsBoxToClipCube) {
  const Matrix4x4 o = Matrix4x4::Orthographic(-4, 6, -2, 3, 0.5f, 50);
  EXPECT_PRED_FORMAT3(VecNear, o.MultiplyPoint({-4, -2, 0.5f}), (Vector3{-1, -1, -1}), 1e-5f);
  EXPECT_PRED_FORMAT3(VecNear, o.MultiplyPoint({6, 3, 50}), (Vector3{1, 1, 1}), 1e-5f);
  // The centre of the box: halfway between -4 and 6, -2 and 3, and 0.5 and 50.
  EXPECT_PRED_FORMAT3(VecNear, o.MultiplyPoint({1, 0.5f, 25.25f}), (Vector3{0, 0, 0}), 1e-5f);
}

TEST(MathMatrix, MultiplyPointSkipsDivideByZeroW) {
  // A point at depth 0 has a clip w of 0. Only finiteness is required of the result, not a
  // particular value.
  const Matrix4x4 p = Matrix4x4::Perspective(60, 1, 0.1f, 10);
  const Vector3 onCameraPlane = p.MultiplyPoint({1, 1, 0});
  EXPECT_TRUE(std::isfinite(onCameraPlane.x) && std::isfinite(onCameraPlane.y) &&
              std::isfinite(onCameraPlane.z));
}

TEST(MathMatrix, ElementAccessWritesThrough) {
  Matrix4x4 m = Matrix4x4::identity();
  // Row 2, column 1 is element 1 * 4 + 2 = 6.
  m(2, 1) = 5.0f;
  EXPECT_EQ(m.m[1 * 4 + 2], 5.0f);
  m.SetRow(3, {1, 2, 3, 4});
  // The third entry of row 3 is the w of column 2.
  EXPECT_EQ(m.GetColumn(2).w, 3.0f);
  m.SetColumn(0, {9, 8, 7, 6});
  // SetColumn comes later, so its last entry replaces the 1 that SetRow had put in this corner.
  EXPECT_EQ(m(3, 0), 6.0f);
}

}  // namespace
}  // namespace engine
