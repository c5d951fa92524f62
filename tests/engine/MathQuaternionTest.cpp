/*
 * Checks the engine's quaternion maths against a left-handed frame with X right, Y up and Z
 * forward. The early tests fix the axis directions and the turn order of Euler, and many later
 * ones then use Euler to build their inputs and expected rotations, so a fault there shows up in
 * many places. Vectors and rotations are mostly compared within a tolerance, while bit or exact
 * comparison is kept for results that must not drift. Degenerate inputs such as zero axes,
 * parallel directions and gimbal lock sit beside the ordinary cases. The tests share no mutable
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/math/Math.h"
#include "support/MathAssertions.h"

namespace engine {
namespace {

using testsupport::Precise;
using testsupport::VecNear;
using testsupport::SameRotation;

// Absolute tolerance for vectors of about unit length, roughly 84 float steps at 1.0. Rotation
// comparisons pass their own, mostly wider limits.
constexpr float TOL = 1e-5f;

struct AxisCase {
  Vector3 euler;
  Vector3 input;
  Vector3 expected;
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of AxisCase. Without it a failing case is shown as raw bytes.
void PrintTo(const AxisCase& c, std::ostream* os) {
  *os << "Euler" << Precise(c.euler) << " * " << Precise(c.input);
}

class EulerConvention : public testing::TestWithParam<AxisCase> {};

TEST_P(EulerConvention, RotatesAxesTheLeftHandedWay) {
  const AxisCase& c = GetParam();
  EXPECT_PRED_FORMAT3(VecNear, Quaternion::Euler(c.euler) * c.input, c.expected, TOL);
}

INSTANTIATE_TEST_SUITE_P(MathQuaternion, EulerConvention,
                         testing::Values(
                             // Roll about forward turns right into up.
                             AxisCase{{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
                             // Yaw about up turns forward into right.
                             AxisCase{{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
                             // Pitch about right turns forward into down.
                             AxisCase{{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
                             AxisCase{{0, -90, 0}, {0, 0, 1}, {-1, 0, 0}},
                             AxisCase{{0, 180, 0}, {1, 0, 0}, {-1, 0, 0}},
                             // Order check: z is applied first, then x, then y. Roll 90 sends right
                             // to up, pitch 90 sends up to forward, yaw 90 sends forward to right.
                             AxisCase{{90, 90, 90}, {1, 0, 0}, {1, 0, 0}},
                             // Pitch 90 then yaw 90: forward -> down stays down.
                             AxisCase{{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
                             // Roll leaves forward alone, then yaw 90 sends it right.
                             AxisCase{{0, 90, 90}, {0, 0, 1}, {1, 0, 0}}));

TEST(MathQuaternion, EulerComposesYawPitchRoll) {
  // Three different angles of mixed sign, so that a swapped order or a lost sign gives another
  // rotation. With equal or zero angles some mistakes would cancel out.
  const float x = 25, y = -70, z = 140;
  // In a product the rightmost factor acts on the vector first: roll z, then pitch x, then yaw y.
  const Quaternion composed = Quaternion::AngleAxis(y, Vector3::up()) *
                              Quaternion::AngleAxis(x, Vector3::right()) *
                              Quaternion::AngleAxis(z, Vector3::forward());
  EXPECT_PRED_FORMAT3(SameRotation, Quaternion::Euler(x, y, z), composed, 1e-3f);
}

// Euler spares the sine and cosine of zero angles (most turns are about one axis); the result
// stays bit for bit that of the library's functions on every angle, zeros' signs included.
TEST(MathQuaternion, EulerIsExactlyTheProductOfItsThreeTurns) {
  // A reference quaternion in double, kept apart from the engine's own type so that the expected
  // value doesn't depend on the code under test.
  struct Q {
    double x, y, z, w;
  };
  // The Hamilton product, where a * b applies b first. The order of terms matters as well as their
  // signs: another grouping can round differently and break the bit comparison below.
  const auto multiply = [](const Q& a, const Q& b) {
    return Q{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
             a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
             a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
             a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  };
  // Compares bit patterns because 0.0f == -0.0f holds for floats, which would hide a lost zero
  // sign.
  const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  // Degrees to half an angle in radians, as a quaternion stores the sine and cosine of half the
  // turn: 180 degrees becomes about 1.5708.
  const double half = 3.14159265358979323846 / 180.0 * 0.5;
  // The list covers no turn, negative zeros, one, two and three turning axes, so each shortcut for
  // a zero angle is compared with the full product.
  for (const Vector3 e : {Vector3{0, 0, 0}, Vector3{-0.0f, 0, 0}, Vector3{0, -0.0f, -0.0f},
                          Vector3{0, 0, 3.5f}, Vector3{-12, 0, 0}, Vector3{0, 181, -0.0f},
                          Vector3{-0.0f, 45, 30}, Vector3{25, -70, 140}}) {
    const double hx = e.x * half, hy = e.y * half, hz = e.z * half;
    // Yaw times pitch times roll, the same order as in the composition test above.
    const Q q =
        multiply(multiply(Q{0, std::sin(hy), 0, std::cos(hy)}, Q{std::sin(hx), 0, 0, std::cos(hx)}),
                 Q{0, 0, std::sin(hz), std::cos(hz)});
    // The length is taken in double and each component is narrowed to float only once, after the
    // division. Rounding earlier could change the last bit.
    const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    const Quaternion got = Quaternion::Euler(e);
    EXPECT_EQ(bits(got.x), bits(static_cast<float>(q.x / n))) << Precise(e);
    EXPECT_EQ(bits(got.y), bits(static_cast<float>(q.y / n))) << Precise(e);
    EXPECT_EQ(bits(got.z), bits(static_cast<float>(q.z / n))) << Precise(e);
    EXPECT_EQ(bits(got.w), bits(static_cast<float>(q.w / n))) << Precise(e);
  }
}

TEST(MathQuaternion, RightIsCrossOfUpAndForwardForAnyRotation) {
  // The list includes pitch 90, where yaw and roll share an axis, and angles beyond a half turn.
  for (const Vector3 e : {Vector3{0, 0, 0}, Vector3{10, 20, 30}, Vector3{-80, 170, 45},
                          Vector3{90, 33, 0}, Vector3{200, -10, 300}}) {
    const Quaternion q = Quaternion::Euler(e);
    const Vector3 right = q * Vector3::right();
    const Vector3 up = q * Vector3::up();
    const Vector3 forward = q * Vector3::forward();
    // For the identity this reads (0,1,0) x (0,0,1) = (1,0,0). A mirrored frame would give the
    // opposite sign, even with all three axes still perpendicular.
    EXPECT_PRED_FORMAT3(VecNear, right, Cross(up, forward), TOL) << "euler " << Precise(e);
  }
}

class EulerRoundTrip : public testing::TestWithParam<Vector3> {};

// One rotation has many angle triples: {120, 200, 300} and {60, 20, 120} turn a vector alike. The
// test therefore rebuilds a rotation from the angles instead of comparing them with the input.
TEST_P(EulerRoundTrip, EulerAnglesRebuildTheSameRotation) {
  const Quaternion q = Quaternion::Euler(GetParam());
  const Vector3 e = q.EulerAngles();
  // Each angle must lie in the half-open range from 0 up to but not including 360, whatever the
  // input range was.
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(e[i], 0.0f) << Precise(e);
    EXPECT_LT(e[i], 360.0f) << Precise(e);
  }
  // Stricter than operator== (about 0.16 degrees), so a sloppy decomposition cannot hide.
  EXPECT_PRED_FORMAT3(SameRotation, Quaternion::Euler(e), q, 0.01f) << "angles " << Precise(e);
}

// Besides plain angles the list holds 89.99, just short of gimbal lock, and inputs beyond one
// turn: pitch 450 is 90 again and 270 is -90, so both land on the lock.
INSTANTIATE_TEST_SUITE_P(
    MathQuaternion, EulerRoundTrip,
    testing::Values(Vector3{0, 0, 0}, Vector3{30, 40, 50}, Vector3{-30, -40, -50},
                    Vector3{10, 0, 0}, Vector3{0, 10, 0}, Vector3{0, 0, 10}, Vector3{89, 10, 20},
                    Vector3{-89, 10, 20}, Vector3{89.99f, 45, 45}, Vector3{120, 200, 300},
                    Vector3{400, -400, 725}, Vector3{180, 0, 0}, Vector3{0, 180, 180},
                    // Gimbal lock: pitch straight down or up.
                    Vector3{90, 0, 0}, Vector3{90, 30, 0}, Vector3{90, 0, 30}, Vector3{90, 45, -60},
                    Vector3{-90, 0, 0}, Vector3{-90, 30, 60}, Vector3{270, 10, 20},
                    Vector3{450, 0, 15}));

// Fixes which of the equivalent triples is returned. The input {10, 370, -350} must come back as
// {10, 10, 10}, each angle brought into a single turn, and -30 as 330.
TEST(MathQuaternion, EulerAnglesReadBackPlainAngles) {
  struct Case {
    Vector3 in, out;
  };
  for (const Case& c : {Case{{30, 40, 50}, {30, 40, 50}}, Case{{-30, 0, 0}, {330, 0, 0}},
                        Case{{0, -90, 0}, {0, 270, 0}}, Case{{0, 0, 360}, {0, 0, 0}},
                        Case{{10, 370, -350}, {10, 10, 10}}}) {
    EXPECT_PRED_FORMAT3(VecNear, Quaternion::Euler(c.in).EulerAngles(), c.out, 1e-3f)
        << "from " << Precise(c.in);
  }
}

// At the lock the split between yaw and roll is arbitrary, so the convention is roll 0. Yaw 50 and
// roll 20 give 50 - 20 = 30 at pitch +90 and 50 + 20 = 70 at pitch -90, which itself reads as 270.
TEST(MathQuaternion, EulerAnglesAtGimbalLockPutEverythingInYaw) {
  // Pitch +90: yaw and roll turn about the same world axis, so only yaw - roll survives.
  EXPECT_PRED_FORMAT3(VecNear, Quaternion::Euler(90, 50, 20).EulerAngles(), (Vector3{90, 30, 0}),
                      1e-2f);
  // Pitch -90: only yaw + roll survives.
  EXPECT_PRED_FORMAT3(VecNear, Quaternion::Euler(-90, 50, 20).EulerAngles(), (Vector3{270, 70, 0}),
                      1e-2f);
}

TEST(MathQuaternion, EulerAnglesNeverReport360) {
  // Angles a hair below zero must wrap to 0, not round up to 360 in float.
  for (const float tiny : {-1e-6f, -1e-9f, -0.0f}) {
    // Floats just below 360 are about 0.00003 apart, so -1e-6f + 360 rounds to exactly 360. Adding
    // a full turn to negative angles is therefore not enough on its own.
    const Vector3 e = Quaternion::Euler(tiny, tiny, tiny).EulerAngles();
    for (int i = 0; i < 3; ++i) {
      EXPECT_LT(e[i], 360.0f) << Precise(e);
    }
  }
}

struct LookCase {
  Vector3 forward;
  Vector3 up;
};

void PrintTo(const LookCase& c, std::ostream* os) {
  *os << "forward " << Precise(c.forward) << " up " << Precise(c.up);
}

class LookRotationAxes : public testing::TestWithParam<LookCase> {};

// Forward must be met in full, while up is only a hint. For forward {0, 0, 10} and up {0, 5, 5},
// removing the part along forward leaves {0, 5, 0}, so the up axis becomes {0, 1, 0}.
TEST_P(LookRotationAxes, ForwardMatchesAndUpLeansTowardsTheHint) {
  const LookCase& c = GetParam();
  const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
  const Vector3 forward = q * Vector3::forward();
  const Vector3 up = q * Vector3::up();
  const Vector3 right = q * Vector3::right();
  EXPECT_PRED_FORMAT3(VecNear, forward, Normalized(c.forward), TOL);
  EXPECT_NEAR(Dot(up, forward), 0.0f, TOL);
  // Perpendicular axes alone would also allow a mirrored frame; this fixes the handedness.
  EXPECT_PRED_FORMAT3(VecNear, right, Cross(up, forward), TOL);
  // The up axis is the hint with its forward part removed.
  EXPECT_PRED_FORMAT3(VecNear, up, Normalized(ProjectOnPlane(c.up, forward)), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    MathQuaternion, LookRotationAxes,
    testing::Values(LookCase{{0, 0, 1}, {0, 1, 0}}, LookCase{{1, 0, 0}, {0, 1, 0}},
                    LookCase{{0, 0, -1}, {0, 1, 0}}, LookCase{{3, 4, 5}, {0, 1, 0}},
                    LookCase{{0, 0, 1}, {1, 0, 0}}, LookCase{{1, -1, 1}, {0, 0, 2}},
                    // Unnormalised inputs, up not perpendicular.
                    LookCase{{0, 0, 10}, {0, 5, 5}}));

TEST(MathQuaternion, LookRotationAlongAxesGivesExpectedFrames) {
  // Heading +X with world up: right-hand side is -Z in a left-handed frame.
  const Quaternion east = Quaternion::LookRotation({1, 0, 0});
  // Right is up x forward: (0,1,0) x (1,0,0) = (0,0,-1).
  EXPECT_PRED_FORMAT3(VecNear, east * Vector3::right(), (Vector3{0, 0, -1}), TOL);
  EXPECT_PRED_FORMAT3(SameRotation, east, Quaternion::Euler(0, 90, 0), 1e-3f);
  EXPECT_PRED_FORMAT3(SameRotation, Quaternion::LookRotation({0, 0, 1}), Quaternion::identity(),
                      1e-4f);
}

// A hint along forward, or a zero one, has nothing left once its forward part is removed, so
// another up axis must be chosen. The expected ones for looking down and up match a level view
// pitched by 90 and -90 degrees.
TEST(MathQuaternion, LookRotationWithParallelUpStaysValid) {
  struct Case {
    Vector3 forward, up, expectedUp;
  };
  for (const Case& c :
       {// Looking straight down: the top of the view faces world forward.
        Case{{0, -1, 0}, {0, 1, 0}, {0, 0, 1}},
        // Looking straight up: the top of the view faces back.
        Case{{0, 1, 0}, {0, 1, 0}, {0, 0, -1}}, Case{{0, -2, 0}, {0, 0, 0}, {0, 0, 1}},
        Case{{1, 0, 0}, {-3, 0, 0}, {0, 1, 0}}}) {
    const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
    EXPECT_PRED_FORMAT3(VecNear, q * Vector3::forward(), Normalized(c.forward), TOL);
    EXPECT_PRED_FORMAT3(VecNear, q * Vector3::up(), c.expectedUp, TOL)
        << "forward " << Precise(c.forward) << " up " << Precise(c.up);
  }
}

// A zero forward gives no direction to look in. The exact comparison asks for the identity itself,
// not a rotation close to it.
TEST(MathQuaternion, LookRotationOfZeroForwardIsIdentity) {
  EXPECT_TRUE(ExactlyEqual(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity()));
}

// Opposite vectors are the hard cases: their cross product is zero and names no axis, so any
// perpendicular one has to serve. Lengths are irrelevant, hence the normalising on both sides.
TEST(MathQuaternion, FromToRotationMapsFromOntoTo) {
  struct Case {
    Vector3 from, to;
  };
  for (const Case& c :
       {Case{{1, 0, 0}, {0, 1, 0}}, Case{{0, 0, 1}, {1, 2, 3}}, Case{{2, 0, 0}, {2, 0, 0}},
        Case{{0, 0, 1}, {0, 0, -1}}, Case{{0, 1, 0}, {0, -1, 0}}, Case{{1, 1, 0}, {-1, -1, 0}}}) {
    const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
    EXPECT_PRED_FORMAT3(VecNear, q * Normalized(c.from), Normalized(c.to), TOL)
        << Precise(c.from) << " -> " << Precise(c.to);
    // Mapping one vector onto another leaves a free twist about the target. Asking for the angle
    // between the vectors, 90 degrees for X to Y, rules out any extra twist.
    EXPECT_NEAR(Angle(q, Quaternion::identity()), Angle(c.from, c.to), 1e-3f);
  }
}

// A half turn about right would also send forward to back, but would leave up pointing down. The
// axis chosen here has to be up.
TEST(MathQuaternion, FromToRotationTurningAroundKeepsUpright) {
  const Quaternion q = Quaternion::FromToRotation(Vector3::forward(), Vector3::back());
  EXPECT_PRED_FORMAT3(VecNear, q * Vector3::up(), Vector3::up(), TOL);
}

TEST(MathQuaternion, InverseUndoesRotationEvenWhenNotUnit) {
  const Quaternion q = Quaternion::Euler(20, 130, -45);
  EXPECT_PRED_FORMAT3(SameRotation, q * Inverse(q), Quaternion::identity(), 1e-3f);
  // Scaling by 3 makes the squared length 9. Merely negating x, y and z would give a product with
  // w = 9, so the inverse must also divide by the squared length. The product is checked by
  // component, so its length counts too.
  const Quaternion scaled{q.x * 3, q.y * 3, q.z * 3, q.w * 3};
  const Quaternion product = scaled * Inverse(scaled);
  EXPECT_NEAR(product.w, 1.0f, 1e-5f);
  EXPECT_NEAR(Magnitude(Vector3{product.x, product.y, product.z}), 0.0f, 1e-5f);
}

// A zero quaternion has no length to divide by; both functions return the identity rather than
// NaN.
TEST(MathQuaternion, NormalizedZeroIsIdentity) {
  EXPECT_TRUE(ExactlyEqual(Normalized(Quaternion{0, 0, 0, 0}), Quaternion::identity()));
  EXPECT_TRUE(ExactlyEqual(Inverse(Quaternion{0, 0, 0, 0}), Quaternion::identity()));
}

// A quaternion and its negation rotate alike, because the sign cancels when a vector is turned.
// The last check keeps the comparison from being too loose: one degree must still count as
// different.
TEST(MathQuaternion, EqualityComparesRotationsNotComponents) {
  const Quaternion q = Quaternion::Euler(10, 20, 30);
  const Quaternion negated{-q.x, -q.y, -q.z, -q.w};
  EXPECT_TRUE(q == negated);
  EXPECT_FALSE(ExactlyEqual(q, negated));
  EXPECT_FALSE(q == Quaternion::Euler(10, 20, 31));
}

TEST(MathQuaternion, AngleIsAccurateForSmallAndLargeTurns) {
  EXPECT_NEAR(Angle(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 40, 0)), 30.0f, 1e-3f);
  // The cosine of half of 0.01 degrees is about 1 - 4e-9, which rounds to 1 in float. An angle
  // taken from that cosine alone would read 0 and miss this tolerance.
  EXPECT_NEAR(Angle(Quaternion::identity(), Quaternion::Euler(0, 0.01f, 0)), 0.01f, 1e-3f);
  EXPECT_NEAR(Angle(Quaternion::identity(), Quaternion::Euler(0, 180, 0)), 180.0f, 1e-3f);
  // 270 one way is 90 the other.
  EXPECT_NEAR(Angle(Quaternion::identity(), Quaternion::Euler(0, 270, 0)), 90.0f, 1e-3f);
}

TEST(MathQuaternion, SlerpTakesTheShortWayAtConstantSpeed) {
  const Quaternion a = Quaternion::Euler(0, 0, 0);
  const Quaternion b = Quaternion::Euler(0, 120, 0);
  // The same rotation as b, but on the far side of the quaternion sphere. Blending towards it
  // without flipping the sign would take the long way round.
  const Quaternion bNegated{-b.x, -b.y, -b.z, -b.w};
  for (const float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
    EXPECT_PRED_FORMAT3(SameRotation, Slerp(a, b, t), Quaternion::Euler(0, 120 * t, 0), 1e-3f);
    EXPECT_PRED_FORMAT3(SameRotation, Slerp(a, bNegated, t), Quaternion::Euler(0, 120 * t, 0),
                        1e-3f);
  }
  // Slerp clamps t to the range 0 to 1, so 2 stops at b and -1 at a. SlerpUnclamped goes on: 1.5 *
  // 120 = 180 degrees.
  EXPECT_PRED_FORMAT3(SameRotation, Slerp(a, b, 2.0f), b, 1e-3f);
  EXPECT_PRED_FORMAT3(SameRotation, Slerp(a, b, -1.0f), a, 1e-3f);
  EXPECT_PRED_FORMAT3(SameRotation, SlerpUnclamped(a, b, 1.5f), Quaternion::Euler(0, 180, 0),
                      1e-3f);
  // Nearly identical inputs must not divide by a vanishing sine.
  const Quaternion close = Quaternion::Euler(0, 0.001f, 0);
  const Quaternion mid = Slerp(a, close, 0.5f);
  EXPECT_FALSE(std::isnan(mid.w));
  // The tolerance is wider than the whole 0.001 degree span, so this only asks for a sane result
  // near both inputs, not for an exact midpoint.
  EXPECT_PRED_FORMAT3(SameRotation, mid, a, 1e-2f);
}

// A straight blend of two unit quaternions is shorter than 1, here about 0.985 at the middle, so
// it has to be normalised again. At t = 0.5 it agrees with Slerp by symmetry, which is why 30
// degrees is expected.
TEST(MathQuaternion, LerpIsNormalisedAndShortWay) {
  const Quaternion a = Quaternion::Euler(0, 10, 0);
  const Quaternion b = Quaternion::Euler(0, 50, 0);
  const Quaternion bNegated{-b.x, -b.y, -b.z, -b.w};
  const Quaternion mid = Lerp(a, bNegated, 0.5f);
  EXPECT_NEAR(Dot(mid, mid), 1.0f, 1e-5f);
  EXPECT_PRED_FORMAT3(SameRotation, mid, Quaternion::Euler(0, 30, 0), 1e-2f);
}

// The step is in degrees and limits the turn: 30 of the 90 is taken in full, while 500 stops at
// the target. Equal inputs leave an angle of zero, which must not end up as a divisor.
TEST(MathQuaternion, RotateTowardsStepsWithoutOvershooting) {
  const Quaternion from = Quaternion::identity();
  const Quaternion to = Quaternion::Euler(0, 90, 0);
  EXPECT_PRED_FORMAT3(SameRotation, RotateTowards(from, to, 30), Quaternion::Euler(0, 30, 0),
                      1e-3f);
  EXPECT_PRED_FORMAT3(SameRotation, RotateTowards(from, to, 500), to, 1e-4f);
  EXPECT_PRED_FORMAT3(SameRotation, RotateTowards(to, to, 5), to, 1e-4f);
}

TEST(MathQuaternion, ToAngleAxisRoundTrips) {
  struct Case {
    float degrees;
    Vector3 axis;
  };
  // The angles stay below 180, where the axis sign is settled: 90 about -X could also be read as
  // 270 about +X, but must come back as it went in.
  for (const Case& c :
       {Case{30, {0, 1, 0}}, Case{170, Normalized(Vector3{1, 2, 3})}, Case{90, {-1, 0, 0}}}) {
    float degrees = 0;
    Vector3 axis;
    Quaternion::AngleAxis(c.degrees, c.axis).ToAngleAxis(degrees, axis);
    EXPECT_NEAR(degrees, c.degrees, 1e-3f);
    EXPECT_PRED_FORMAT3(VecNear, axis, c.axis, 1e-4f);
  }
  // Starts at -1 so that a call which leaves the output untouched fails. The identity has no axis
  // of its own, yet a unit vector must be returned.
  float degrees = -1;
  Vector3 axis;
  Quaternion::identity().ToAngleAxis(degrees, axis);
  EXPECT_EQ(degrees, 0.0f);
  EXPECT_NEAR(Magnitude(axis), 1.0f, 1e-6f);
}

// The axis length must not affect the turn, so {0, 7, 0} acts as plain up. A zero axis can't be
// normalised and gives no turn at all.
TEST(MathQuaternion, AngleAxisNormalisesAxisAndIgnoresZeroAxis) {
  EXPECT_PRED_FORMAT3(SameRotation, Quaternion::AngleAxis(45, {0, 7, 0}),
                      Quaternion::Euler(0, 45, 0), 1e-4f);
  EXPECT_TRUE(ExactlyEqual(Quaternion::AngleAxis(45, Vector3::zero()), Quaternion::identity()));
}

}  // namespace
}  // namespace engine
