/*
 * Pins down the engine's vector arithmetic for two, three and four components: axis handedness,
 * normalising, angles, projection, stepping, interpolation and conversions. The axis identities
 * are static_asserts, so a break in them stops the build before any test can run. The tests share
 * no state and may run in any order. Results that come out exact are compared with EXPECT_EQ,
 * while rounded ones get a tolerance through EXPECT_NEAR or VecNear.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/math/Math.h"
#include "support/MathAssertions.h"

namespace engine {
namespace {

using testsupport::Precise;
using testsupport::VecNear;

// The handedness of the whole engine hangs on these; check them at compile time too.
static_assert(Cross(Vector3::up(), Vector3::forward()) == Vector3::right());
static_assert(Cross(Vector3::forward(), Vector3::right()) == Vector3::up());
static_assert(Cross(Vector3::right(), Vector3::up()) == Vector3::forward());
// Naming one component must leave the others at zero, and this form compiles only while Vector3
// stays an aggregate.
static_assert(Vector3{.y = 2} == Vector3{0, 2, 0});

TEST(MathVector, CrossFollowsLeftHandedAxes) {
  EXPECT_EQ(Cross(Vector3::forward(), Vector3::up()), Vector3::left());
  EXPECT_EQ(Cross(Vector3{2, 0, 0}, Vector3{0, 3, 0}), (Vector3{0, 0, 6}));
  // Worked through, the product is (2.5, -14, 8.5). Against a that gives 2.5 - 28 + 25.5 = 0, and
  // against b it gives -10 - 7 + 17 = 0.
  const Vector3 a{1, 2, 3}, b{-4, 0.5f, 2};
  EXPECT_NEAR(Dot(Cross(a, b), a), 0.0f, 1e-5f);
  EXPECT_NEAR(Dot(Cross(a, b), b), 0.0f, 1e-5f);
}

TEST(MathVector, NormalizedLeavesTinyVectorsAtZero) {
  struct Case {
    Vector3 in, out;
  };
  // These rows bracket the cutoff: (0, -5e-6, 5e-6) is about 7.1e-6 long and must become exactly
  // zero, while a length of 1e-4 must still come out as a unit vector.
  for (const Case& c : {Case{{0, 0, 0}, {0, 0, 0}}, Case{{1e-6f, 0, 0}, {0, 0, 0}},
                        Case{{0, -5e-6f, 5e-6f}, {0, 0, 0}}, Case{{1e-4f, 0, 0}, {1, 0, 0}},
                        Case{{3, 4, 0}, {0.6f, 0.8f, 0}}, Case{{0, 0, -7}, {0, 0, -1}}}) {
    EXPECT_PRED_FORMAT3(VecNear, Normalized(c.in), c.out, 1e-6f) << "input " << Precise(c.in);
  }
  EXPECT_EQ(Normalized(Vector2{1e-6f, 1e-6f}), Vector2::zero());
  EXPECT_NEAR(Magnitude(Normalized(Vector2{1e-4f, 3e-4f})), 1.0f, 1e-6f);
  EXPECT_EQ(Normalized(Vector4{0, 1e-6f, 0, 0}), Vector4::zero());
}

TEST(MathVector, ArithmeticAndIndexing) {
  Vector3 v{1, 2, 3};
  v += {1, 1, 1};
  v *= 2.0f;
  v -= {0, 0, 8};
  v /= 2.0f;
  EXPECT_EQ(v, (Vector3{2, 3, 0}));
  EXPECT_EQ(-v, (Vector3{-2, -3, 0}));
  EXPECT_EQ(0.5f * v, v * 0.5f);
  v[2] = 9.0f;
  EXPECT_EQ(v.z, 9.0f);
  EXPECT_EQ(v[1], 3.0f);
  Vector4 q{1, 2, 3, 4};
  q[3] = 0.0f;
  EXPECT_EQ(q, (Vector4{1, 2, 3, 0}));
  EXPECT_EQ((Vector2{1, 2} + Vector2{3, 4}) / 2.0f, (Vector2{2, 3}));
}

TEST(MathVector, AngleIsAccurateEvenForTinyAngles) {
  EXPECT_NEAR(Angle(Vector3::right(), Vector3::up()), 90.0f, 1e-4f);
  EXPECT_NEAR(Angle(Vector3::right(), Vector3::left()), 180.0f, 1e-4f);
  EXPECT_NEAR(Angle(Vector3{5, 0, 0}, Vector3{1, 1, 0}), 45.0f, 1e-4f);
  // acos(dot) would return 0 here: the cosine rounds to 1 in float.
  EXPECT_NEAR(Angle(Vector3{1, 0, 0}, Vector3{1, 1e-4f, 0}), 1e-4f * Mathf::Rad2Deg, 1e-5f);
  // A zero vector has no direction, so the answer is fixed at 0 instead of the NaN that dividing
  // by its length would bring.
  EXPECT_EQ(Angle(Vector3::zero(), Vector3::up()), 0.0f);
  EXPECT_NEAR(Angle(Vector2{1, 0}, Vector2{-1, 1}), 135.0f, 1e-4f);
}

TEST(MathVector, ProjectSplitsIntoParallelAndPerpendicularParts) {
  const Vector3 v{3, 4, 5};
  const Vector3 n{0, 2, 0};
  // The axis has length 2 on purpose. The factor is dot(v, n) / dot(n, n) = 8 / 4 = 2, giving (0,
  // 4, 0); an implementation that assumed a unit axis would return (0, 16, 0).
  EXPECT_EQ(Project(v, n), (Vector3{0, 4, 0}));
  EXPECT_EQ(ProjectOnPlane(v, n), (Vector3{3, 0, 5}));
  EXPECT_EQ(Project(v, Vector3::zero()), Vector3::zero());
  EXPECT_EQ(ProjectOnPlane(v, Vector3::zero()), v);
  EXPECT_EQ(Project(Vector2{3, 4}, Vector2{5, 0}), (Vector2{3, 0}));
}

TEST(MathVector, MoveTowardsArrivesExactlyAndNeverOvershoots) {
  const Vector3 target{10, 0, 0};
  EXPECT_EQ(MoveTowards(Vector3::zero(), target, 4), (Vector3{4, 0, 0}));
  EXPECT_EQ(MoveTowards(Vector3{8, 0, 0}, target, 4), target);
  // With no distance left there is no direction to step along, so this case must not divide by the
  // zero length.
  EXPECT_EQ(MoveTowards(target, target, 1), target);
  EXPECT_EQ(MoveTowards(Vector2{0, 0}, Vector2{0, 3}, 1), (Vector2{0, 1}));
}

TEST(MathVector, LerpClampsButUnclampedExtrapolates) {
  const Vector3 a{0, 0, 0}, b{10, 20, 30};
  EXPECT_EQ(Lerp(a, b, 0.5f), (Vector3{5, 10, 15}));
  EXPECT_EQ(Lerp(a, b, 2.0f), b);
  EXPECT_EQ(Lerp(a, b, -1.0f), a);
  EXPECT_EQ(LerpUnclamped(a, b, 2.0f), (Vector3{20, 40, 60}));
}

TEST(MathVector, ClampMagnitudeShortensOnlyLongVectors) {
  // The length is 10, so a limit of 5 halves each component.
  EXPECT_PRED_FORMAT3(VecNear, ClampMagnitude(Vector3{0, 6, 8}, 5), (Vector3{0, 3, 4}), 1e-6f);
  EXPECT_EQ(ClampMagnitude(Vector3{0, 1, 1}, 5), (Vector3{0, 1, 1}));
  EXPECT_EQ(ClampMagnitude(Vector2{3, 4}, 1), (Vector2{0.6f, 0.8f}));
}

TEST(MathVector, ComponentWiseHelpers) {
  const Vector3 a{1, -2, 3}, b{-1, 5, 2};
  EXPECT_EQ(Scale(a, b), (Vector3{-1, -10, 6}));
  EXPECT_EQ(Min(a, b), (Vector3{-1, -2, 2}));
  EXPECT_EQ(Max(a, b), (Vector3{1, 5, 3}));
  EXPECT_EQ(Distance(Vector3{1, 1, 1}, Vector3{1, 4, 5}), 5.0f);
  EXPECT_EQ(SqrMagnitude(Vector4{1, 1, 1, 1}), 4.0f);
}

TEST(MathVector, ConversionsDropOrAddComponentsExplicitly) {
  EXPECT_EQ(ToVector3(Vector2{1, 2}), (Vector3{1, 2, 0}));
  EXPECT_EQ(ToVector3(Vector2{1, 2}, 7), (Vector3{1, 2, 7}));
  EXPECT_EQ(ToVector2(Vector3{1, 2, 3}), (Vector2{1, 2}));
  EXPECT_EQ(ToVector4(Vector3{1, 2, 3}, 1), (Vector4{1, 2, 3, 1}));
  // The fourth component is dropped, not divided by: the result is (1, 2, 3), not (0.25, 0.5,
  // 0.75).
  EXPECT_EQ(ToVector3(Vector4{1, 2, 3, 4}), (Vector3{1, 2, 3}));
}

}  // namespace
}  // namespace engine
