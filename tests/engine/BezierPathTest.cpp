/*
 * Tests a path made of cubic Bezier segments that is queried by distance travelled along it. Paths
 * are built from anchors or from raw points, and Rebuild samples them into evenly spaced vertices
 * that the distance queries rely on. The tests cover length, points and end-of-path modes, then
 * the orientation frame, and finally degenerate input and odd spacings. Expected values come from
 * simple geometry, from a separate length measurement, or from a second path built another way. A
 * recurring rule is that the path's up vector lies sideways, so callers add 90 degrees of roll to
 * stand upright.
 */
#include "engine/math/BezierPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/math/Format.h"
#include "engine/math/Mathf.h"
#include "support/MathAssertions.h"

namespace engine {
namespace {

using testsupport::Precise;
using testsupport::VecNear;

// A NaN or infinity in a single component is enough to spoil a transform, so each one is checked.
bool IsFinite(Vector3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool IsFinite(Quaternion q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

std::vector<Vector3> CircleAnchors(float radius, int count) {
  std::vector<Vector3> anchors;
  for (int i = 0; i < count; ++i) {
    // i / count stays below a full turn, so the first anchor is not repeated at the end; closing
    // the path makes the last join. Eight anchors sit 45 degrees apart.
    const float angle = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(count);
    anchors.push_back({radius * std::cos(angle), 0.0f, radius * std::sin(angle)});
  }
  return anchors;
}

// Arc length by brute force straight from the bezier definition, independent of Rebuild.
double BruteForceLength(const BezierPath& path) {
  // Summed in double, because adding tens of thousands of tiny chords in float would build up
  // rounding error larger than the tolerance being tested.
  double total = 0.0;
  for (int s = 0; s < path.NumSegments(); ++s) {
    const auto segment = path.GetSegmentPoints(s);
    Vector3 prev = segment[0];
    constexpr int STEPS = 20000;
    // Chords always fall a little short of the arc. At 20000 per segment the shortfall is far
    // below the relative 1e-5 that the length test allows.
    for (int i = 1; i <= STEPS; ++i) {
      const Vector3 p = BezierPath::EvaluateCubic(segment, static_cast<float>(i) / STEPS);
      total += Distance(prev, p);
      prev = p;
    }
  }
  return total;
}

// Holds one curved and one straight path. Tests that change sampling or closing work on their own
// copy or build a new path.
class BezierPathTest : public testing::Test {
 protected:
  // A gentle S through the XZ plane: used wherever a real curve is needed.
  const std::vector<Vector3> sAnchors{{0, 0, 0}, {2, 0, 3}, {0, 0, 6}, {-2, 0, 9}, {0, 0, 12}};
  BezierPath curve = BezierPath::FromAnchors(sAnchors);

  // Runs 10 units along +Z from z = 3, so the point at distance d is simply (1, 2, 3 + d).
  // Starting away from the origin exposes a lost offset.
  BezierPath straight = BezierPath::FromAnchors(std::vector<Vector3>{{1, 2, 3}, {1, 2, 13}});
};

TEST_F(BezierPathTest, StraightPathLengthIsTheDistance) {
  EXPECT_NEAR(straight.Length(), 10.0f, 1e-3f);
  // 9 + 16 + 144 = 169, whose root is 13.
  const BezierPath diagonal = BezierPath::FromAnchors(std::vector<Vector3>{{0, 0, 0}, {3, 4, 12}});
  EXPECT_NEAR(diagonal.Length(), 13.0f, 1e-3f);
}

TEST_F(BezierPathTest, EndsAreTheEndAnchors) {
  EXPECT_PRED_FORMAT3(VecNear, straight.GetPointAtDistance(0), (Vector3{1, 2, 3}), 1e-5f);
  EXPECT_PRED_FORMAT3(VecNear, straight.GetPointAtDistance(straight.Length()), (Vector3{1, 2, 13}),
                      1e-5f);
  EXPECT_PRED_FORMAT3(VecNear, curve.GetPointAtDistance(0), sAnchors.front(), 1e-5f);
  EXPECT_PRED_FORMAT3(VecNear, curve.GetPointAtDistance(curve.Length()), sAnchors.back(), 1e-4f);
}

TEST_F(BezierPathTest, DistanceIsArcLengthNotCurveParameter) {
  // Controls bunched near the start make the curve parameter race along the far end; the point
  // at a distance must still be exactly that far along.
  BezierPath uneven;
  // Along z the four points sit 0, 0.2, 1 and 10 from the start. At parameter 0.5 the curve has
  // only covered (3 × 0.2 + 3 × 1 + 10) / 8 = 1.7 of the 10 units, so treating distance as the
  // parameter would fail badly here.
  uneven.points = {{1, 2, 3}, {1, 2, 3.2f}, {1, 2, 4}, {1, 2, 13}};
  // Points written directly are not sampled until Rebuild runs; FromAnchors needs no such call.
  uneven.Rebuild();
  EXPECT_NEAR(uneven.Length(), 10.0f, 1e-4f);
  for (const float d : {0.5f, 2.5f, 5.0f, 7.3f, 9.9f}) {
    EXPECT_PRED_FORMAT3(VecNear, uneven.GetPointAtDistance(d), (Vector3{1, 2, 3 + d}), 1e-4f);
  }
}

TEST_F(BezierPathTest, EvenlySpacedAnchorsGetCatmullRomHandles) {
  const BezierPath line =
      BezierPath::FromAnchors(std::vector<Vector3>{{0, 0, 0}, {0, 0, 3}, {0, 0, 6}, {0, 0, 9}});
  for (size_t i = 0; i < line.points.size(); ++i) {
    // With anchors 3 apart, the handles fall on the thirds between them, so the ten points lie at
    // z = 0 to 9 and each point's index is also its z.
    EXPECT_PRED_FORMAT3(VecNear, line.points[i], (Vector3{0, 0, static_cast<float>(i)}), 1e-5f)
        << "point " << i;
  }
}

TEST_F(BezierPathTest, LengthIsAccurateEvenWithCoarseSpacing) {
  const double expected = BruteForceLength(curve);
  // The largest spacings are longer than a segment or even the whole path. The length has to come
  // from finer measurement than the vertices, or the coarse chords would cut the corners.
  for (const float spacing : {0.05f, 0.1f, 1.0f, 5.0f, 100.0f}) {
    BezierPath p = curve;
    p.Rebuild(spacing);
    EXPECT_NEAR(p.Length(), expected, expected * 1e-5) << "spacing " << spacing;
  }
}

TEST_F(BezierPathTest, VerticesAreEvenlySpacedAlongTheCurve) {
  BezierPath p = curve;
  p.Rebuild(0.25f);
  const auto vertices = p.Vertices();
  const auto distances = p.CumulativeDistances();
  ASSERT_GE(vertices.size(), 2u);
  ASSERT_EQ(distances.size(), vertices.size());
  EXPECT_EQ(distances.front(), 0.0f);
  EXPECT_FLOAT_EQ(distances.back(), p.Length());
  // The requested spacing is an upper limit: the length is divided into a whole number of equal
  // edges. A length of 10.1 at 0.25, for example, needs 41 edges of about 0.246.
  const float step = p.Length() / static_cast<float>(vertices.size() - 1);
  EXPECT_LE(step, 0.25f + 1e-5f);
  EXPECT_GT(step, 0.2f);
  for (size_t i = 1; i < vertices.size(); ++i) {
    EXPECT_NEAR(distances[i] - distances[i - 1], step, 1e-4f);
    // Chords are a touch shorter than arcs on a curve.
    const float chord = Distance(vertices[i - 1], vertices[i]);
    EXPECT_LE(chord, step + 1e-4f) << "edge " << i;
    // The lower bound on the chord catches vertices that bunch up even though their recorded
    // distances look even.
    EXPECT_GT(chord, step * 0.99f) << "edge " << i;
  }
}

TEST_F(BezierPathTest, ClosedCircleHasCircumferenceLength) {
  const float radius = 5.0f;
  const BezierPath circle = BezierPath::FromAnchors(CircleAnchors(radius, 8), true);
  // Cubic curves only approximate a circle, so 1% is allowed: about 0.31 on a circumference of
  // about 31.4.
  EXPECT_NEAR(circle.Length(), 2.0f * Mathf::PI * radius, 0.01f * 2.0f * Mathf::PI * radius);
  // A closed path ends where it starts.
  EXPECT_PRED_FORMAT3(VecNear, circle.GetPointAtDistance(circle.Length()),
                      circle.GetPointAtDistance(0), 1e-4f);
  // The stride does not match the anchor spacing, so most samples fall between anchors, where the
  // curve strays furthest from the circle.
  for (float d = 0; d < circle.Length(); d += 0.37f) {
    EXPECT_NEAR(Magnitude(circle.GetPointAtDistance(d)), radius, 0.01f * radius) << "d " << d;
  }
}

TEST_F(BezierPathTest, StopClampsBothEnds) {
  const float length = curve.Length();
  // These calls name no end instruction and so use the default, Stop. Clamping must give exactly
  // the end's answer, hence plain equality instead of a tolerance.
  EXPECT_EQ(curve.GetPointAtDistance(-3), curve.GetPointAtDistance(0));
  EXPECT_EQ(curve.GetPointAtDistance(length + 3), curve.GetPointAtDistance(length));
  EXPECT_EQ(curve.GetPointAtDistance(1e9f), curve.GetPointAtDistance(length));
  EXPECT_TRUE(
      ExactlyEqual(curve.GetRotationAtDistance(length + 3), curve.GetRotationAtDistance(length)));
  EXPECT_TRUE(ExactlyEqual(curve.GetRotationAtDistance(-1), curve.GetRotationAtDistance(0)));
  EXPECT_EQ(curve.GetDirectionAtDistance(length + 3), curve.GetDirectionAtDistance(length));
}

TEST_F(BezierPathTest, LoopWrapsAround) {
  const float length = curve.Length();
  using enum EndOfPathInstruction;
  for (const float d : {0.5f, 3.0f, 7.25f}) {
    EXPECT_PRED_FORMAT3(VecNear, curve.GetPointAtDistance(length + d, Loop),
                        curve.GetPointAtDistance(d), 1e-3f);
    // Several whole lengths past the end must wrap too, not just one.
    EXPECT_PRED_FORMAT3(VecNear, curve.GetPointAtDistance(3 * length + d, Loop),
                        curve.GetPointAtDistance(d), 1e-3f);
    // Negative distances count back from the far end: on a path of length 12, -0.5 means 11.5.
    EXPECT_PRED_FORMAT3(VecNear, curve.GetPointAtDistance(-d, Loop),
                        curve.GetPointAtDistance(length - d), 1e-3f);
  }
}

TEST_F(BezierPathTest, ReverseBouncesBetweenEnds) {
  const float length = curve.Length();
  using enum EndOfPathInstruction;
  for (const float d : {0.5f, 3.0f, 7.25f}) {
    // Past the end the distance turns back: on a path of length 12, 12.5 means 11.5. After two
    // lengths it runs forward again, so 24.5 means 0.5.
    EXPECT_PRED_FORMAT3(VecNear, curve.GetPointAtDistance(length + d, Reverse),
                        curve.GetPointAtDistance(length - d), 1e-3f);
    EXPECT_PRED_FORMAT3(VecNear, curve.GetPointAtDistance(2 * length + d, Reverse),
                        curve.GetPointAtDistance(d), 1e-3f);
    // Going below zero bounces off the start, so the sign simply drops; Loop would have given the
    // far end instead.
    EXPECT_PRED_FORMAT3(VecNear, curve.GetPointAtDistance(-d, Reverse), curve.GetPointAtDistance(d),
                        1e-3f);
  }
}

TEST_F(BezierPathTest, ClosestDistanceAlongPath) {
  // The path runs along z from 3, so the nearest point to z = 7 is 4 along, however far the query
  // lies to the side.
  EXPECT_NEAR(straight.GetClosestDistanceAlongPath({4, 0, 7}), 4.0f, 1e-3f);
  // Beyond either end the answer stays on the path: 0 before the start, the full length past the
  // finish.
  EXPECT_NEAR(straight.GetClosestDistanceAlongPath({1, 2, -50}), 0.0f, 1e-3f);
  EXPECT_NEAR(straight.GetClosestDistanceAlongPath({1, 2, 50}), straight.Length(), 1e-3f);
  EXPECT_PRED_FORMAT3(VecNear, straight.GetClosestPointOnPath({4, 0, 7}), (Vector3{1, 2, 7}),
                      1e-3f);

  // Nudged sideways off the curve, the closest distance comes back to where we started.
  for (float d = 0.2f; d < curve.Length(); d += 0.9f) {
    // The push follows the normal, at right angles to the path, so the nearest point stays where
    // it was. It is kept small so that another part of the S does not become closer.
    const Vector3 offPath = curve.GetPointAtDistance(d) + curve.GetNormalAtDistance(d) * 0.05f;
    EXPECT_NEAR(curve.GetClosestDistanceAlongPath(offPath), d, 0.02f) << "d " << d;
  }
}

TEST_F(BezierPathTest, FromAnchorsPassesSmoothlyThroughEveryAnchor) {
  // Anchors sit at every third index with two handles between neighbours, so five anchors make 3 ×
  // 5 - 2 = 13 points.
  ASSERT_EQ(curve.points.size(), 3 * sAnchors.size() - 2);
  for (size_t i = 0; i < sAnchors.size(); ++i) {
    EXPECT_EQ(curve.points[3 * i], sAnchors[i]);
  }
  EXPECT_EQ(curve.NumAnchors(), 5);
  EXPECT_EQ(curve.NumSegments(), 4);

  for (size_t i = 1; i + 1 < sAnchors.size(); ++i) {
    // The arc distance of an inner anchor is not known beforehand, so it is found by searching for
    // the closest point.
    const float d = curve.GetClosestDistanceAlongPath(sAnchors[i]);
    EXPECT_PRED_FORMAT3(VecNear, curve.GetPointAtDistance(d), sAnchors[i], 1e-3f);
    // No kink at the join.
    EXPECT_LT(
        Angle(curve.GetDirectionAtDistance(d - 0.05f), curve.GetDirectionAtDistance(d + 0.05f)),
        5.0f)
        << "anchor " << i;
  }
  // The open ends start off towards their neighbour.
  EXPECT_GT(Dot(curve.GetDirectionAtDistance(0), sAnchors[1] - sAnchors[0]), 0.0f);
  EXPECT_GT(Dot(curve.GetDirectionAtDistance(curve.Length()), sAnchors[4] - sAnchors[3]), 0.0f);

  const BezierPath closed = BezierPath::FromAnchors(sAnchors, true);
  // Closing adds two handles for the segment back to the first anchor: 15 points, five segments,
  // and no repeated anchor.
  EXPECT_EQ(closed.points.size(), 3 * sAnchors.size());
  EXPECT_EQ(closed.NumSegments(), 5);
}

TEST_F(BezierPathTest, DirectionIsUnitAndFollowsThePoints) {
  // Keeps 0.1 away from both ends so that neither point of the secant below is clamped, which
  // would skew the comparison.
  for (float d = 0.1f; d < curve.Length() - 0.1f; d += 0.3f) {
    const Vector3 dir = curve.GetDirectionAtDistance(d);
    EXPECT_NEAR(Magnitude(dir), 1.0f, 1e-5f);
    const Vector3 secant =
        Normalized(curve.GetPointAtDistance(d + 0.1f) - curve.GetPointAtDistance(d - 0.1f));
    EXPECT_LT(Angle(dir, secant), 2.0f) << "d " << d;
  }
}

TEST_F(BezierPathTest, ClosingAnOpenLayoutAddsAStraightSegmentHome) {
  BezierPath p = BezierPath::FromAnchors(std::vector<Vector3>{{0, 0, 0}, {0, 0, 4}, {3, 0, 4}});
  const float openLength = p.Length();
  // Only the flag changes. The seven points keep their open layout, without handles for the last
  // segment, so Rebuild has to supply a straight one.
  p.isClosed = true;
  p.Rebuild();
  EXPECT_EQ(p.NumSegments(), 3);
  // The gap from (3, 0, 4) back to the origin is a 3-4-5 triangle, so exactly 5 is added.
  EXPECT_NEAR(p.Length(), openLength + 5.0f, 1e-3f);
  EXPECT_PRED_FORMAT3(VecNear, p.GetPointAtDistance(p.Length()), (Vector3{0, 0, 0}), 1e-4f);
}

// Straight paths with auto controls along a heading, plus a curve, all flat in XZ.
struct HeadingCase {
  const char* name;
  std::vector<Vector3> anchors;
};

// gtest finds this by its name and signature, and then prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const HeadingCase& c, std::ostream* os) {
  *os << c.name;
}

class BezierPathRotation : public testing::TestWithParam<HeadingCase> {};

TEST_P(BezierPathRotation, UpIsSidewaysAndRollingNinetyStandsUpright) {
  const BezierPath path = BezierPath::FromAnchors(GetParam().anchors);
  ASSERT_GT(path.Length(), 0.0f);
  // Stepping by a 23rd of the length lands between anchors as well as near both ends, whatever the
  // length of the case.
  for (float d = 0.0f; d <= path.Length(); d += path.Length() / 23.0f) {
    const Vector3 tangent = path.GetDirectionAtDistance(d);
    const Quaternion rotation = path.GetRotationAtDistance(d);
    // For a heading along +Z this is +X: up crossed with forward gives right.
    const Vector3 sideways = Normalized(Cross(Vector3::up(), tangent));
    EXPECT_PRED_FORMAT3(VecNear, rotation * Vector3::forward(), tangent, 2e-3f) << "d " << d;
    EXPECT_PRED_FORMAT3(VecNear, rotation * Vector3::up(), sideways, 2e-3f) << "d " << d;
    EXPECT_PRED_FORMAT3(VecNear, path.GetNormalAtDistance(d), sideways, 2e-3f) << "d " << d;

    const Vector3 e = rotation.EulerAngles();
    // Adding 90 to the z angle rolls about the direction of travel, which turns the sideways up
    // into world up and leaves forward unchanged.
    const Quaternion upright = Quaternion::Euler(e.x, e.y, e.z + 90.0f);
    EXPECT_PRED_FORMAT3(VecNear, upright * Vector3::up(), Vector3::up(), 2e-3f) << "d " << d;
    EXPECT_PRED_FORMAT3(VecNear, upright * Vector3::forward(), tangent, 2e-3f) << "d " << d;
  }
}

// Headings along both x directions, both z directions and a diagonal catch sign errors that a
// single one would hide. The case names become part of the test names, so they have to be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    BezierPath, BezierPathRotation,
    testing::Values(HeadingCase{"PlusZ", {{0, 0, 0}, {0, 0, 10}}},
                    HeadingCase{"PlusX", {{0, 0, 0}, {10, 0, 0}}},
                    HeadingCase{"MinusX", {{5, 0, 0}, {-5, 0, 0}}},
                    HeadingCase{"Diagonal45", {{0, 0, 0}, {7, 0, 7}}},
                    HeadingCase{"MinusZ", {{0, 1, 0}, {0, 1, -6}}},
                    HeadingCase{"Curve", {{0, 0, 0}, {2, 0, 3}, {0, 0, 6}, {-3, 0, 6}, {-4, 0, 2}}},
                    HeadingCase{"Loop",
                                {{0, 0, 0}, {4, 0, 4}, {0, 0, 8}, {-4, 0, 4}, {0, 0, 0.5f}}}),
    [](const testing::TestParamInfo<HeadingCase>& info) { return std::string(info.param.name); });

TEST(BezierPathFrame, HeadingPlusZHasUpAlongPlusX) {
  const BezierPath path = BezierPath::FromAnchors(std::vector<Vector3>{{0, 0, 0}, {0, 0, 10}});
  const Quaternion rotation = path.GetRotationAtDistance(4);
  // States the convention with fixed axes, without the cross product that the parameterized test
  // computes.
  EXPECT_PRED_FORMAT3(VecNear, rotation * Vector3::up(), Vector3::right(), 1e-5f);
  EXPECT_PRED_FORMAT3(VecNear, rotation * Vector3::forward(), Vector3::forward(), 1e-5f);
  EXPECT_PRED_FORMAT3(VecNear, path.GetNormalAtDistance(4), Vector3::right(), 1e-5f);
}

TEST(BezierPathFrame, SlopedPathLeansUpAndFollowsTheSlope) {
  struct Case {
    Vector3 from, to;
  };
  // Two climbs and one descent, on different headings.
  for (const Case& c :
       {Case{{0, 0, 0}, {0, 1, 10}}, Case{{0, 0, 0}, {10, 2, 0}}, Case{{0, 3, 0}, {-4, 0, -4}}}) {
    const BezierPath path = BezierPath::FromAnchors(std::vector<Vector3>{c.from, c.to});
    const Vector3 slope = Normalized(c.to - c.from);
    for (const float d : {0.0f, 2.0f, path.Length()}) {
      const Vector3 e = path.GetRotationAtDistance(d).EulerAngles();
      const Quaternion upright = Quaternion::Euler(e.x, e.y, e.z + 90.0f);
      const Vector3 up = upright * Vector3::up();
      EXPECT_PRED_FORMAT3(VecNear, upright * Vector3::forward(), slope, 1e-3f);
      // Rules out a frame that is upside down or still on its side, and prints the exact vector if
      // it fails.
      EXPECT_GT(up.y, 0.5f) << Precise(up);
      // Up tilts back against the climb, staying perpendicular to the direction of travel.
      EXPECT_NEAR(Dot(up, slope), 0.0f, 1e-3f);
      // The expected up is world up with its part along the slope removed. For a climb of 1 in 10
      // that is about (0, 0.995, -0.0995), leaning slightly backwards.
      EXPECT_PRED_FORMAT3(VecNear, up, Normalized(ProjectOnPlane(Vector3::up(), slope)), 1e-3f);
    }
  }
}

TEST(BezierPathFrame, VerticalStretchKeepsThePreviousNormal) {
  // Along +Z, then straight up: the climb has no sideways direction of its own.
  BezierPath path;
  // Two straight segments joined at a right angle at (0, 0, 3), giving 3 along and 3 up.
  path.points = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 1, 3}, {0, 2, 3}, {0, 3, 3}};
  path.Rebuild();
  for (float d = 0.0f; d <= path.Length(); d += 0.2f) {
    const Vector3 normal = path.GetNormalAtDistance(d);
    const Quaternion rotation = path.GetRotationAtDistance(d);
    ASSERT_TRUE(IsFinite(normal) && IsFinite(rotation)) << "d " << d;
    EXPECT_NEAR(Magnitude(normal), 1.0f, 1e-4f);
    EXPECT_NEAR(Dot(normal, path.GetDirectionAtDistance(d)), 0.0f, 1e-3f);
    // On the climb, up and the tangent are parallel and their cross product vanishes. Carrying on
    // the +X normal from the level part is still valid, since it is at right angles to both
    // stretches.
    EXPECT_PRED_FORMAT3(VecNear, normal, Vector3::right(), 1e-3f) << "d " << d;
  }
  EXPECT_PRED_FORMAT3(VecNear, path.GetDirectionAtDistance(path.Length()), Vector3::up(), 1e-4f);

  // Entirely vertical: still a valid frame.
  const BezierPath pole = BezierPath::FromAnchors(std::vector<Vector3>{{0, 0, 0}, {0, -5, 0}});
  // There is no earlier normal to carry over here, so which sideways direction is chosen stays
  // open; it only has to be of unit length and at right angles to the path.
  const Vector3 normal = pole.GetNormalAtDistance(1);
  EXPECT_NEAR(Magnitude(normal), 1.0f, 1e-4f);
  EXPECT_NEAR(Dot(normal, Vector3::down()), 0.0f, 1e-4f);
  EXPECT_PRED_FORMAT3(VecNear, pole.GetRotationAtDistance(1) * Vector3::forward(), Vector3::down(),
                      1e-4f);
}

// A layout with no length to travel, and the one point that every query on it must return.
struct DegenerateCase {
  const char* name;
  std::vector<Vector3> points;
  bool closed;
  Vector3 expectedPoint;
};

void PrintTo(const DegenerateCase& c, std::ostream* os) {
  *os << c.name;
}

class BezierPathDegenerate : public testing::TestWithParam<DegenerateCase> {};

// Paths without usable length must give the same neutral answers for every distance and end mode:
// zero length, the expected point, identity rotation and forward direction.
TEST_P(BezierPathDegenerate, AnswersSafely) {
  const DegenerateCase& c = GetParam();
  BezierPath path;
  path.points = c.points;
  path.isClosed = c.closed;
  // Queries before any Rebuild must be just as safe as after.
  for (int rebuilt = 0; rebuilt < 2; ++rebuilt) {
    // The first pass queries points that were assigned but never sampled, the second the same path
    // after Rebuild.
    if (rebuilt) {
      path.Rebuild();
    }
    EXPECT_EQ(path.Length(), 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN and the infinities are included because wrapping by a zero length, or clamping a NaN,
    // could otherwise carry NaN into the result.
    for (const float d : {0.0f, 1.0f, -1.0f, nan, inf, -inf}) {
      for (const auto end : {EndOfPathInstruction::Stop, EndOfPathInstruction::Loop,
                             EndOfPathInstruction::Reverse}) {
        EXPECT_EQ(path.GetPointAtDistance(d, end), c.expectedPoint);
        EXPECT_TRUE(ExactlyEqual(path.GetRotationAtDistance(d, end), Quaternion::identity()));
        EXPECT_EQ(path.GetDirectionAtDistance(d, end), Vector3::forward());
        // No particular normal is promised for these paths, so the test only asks that it is
        // finite.
        EXPECT_TRUE(IsFinite(path.GetNormalAtDistance(d, end)));
      }
    }
    EXPECT_EQ(path.GetClosestDistanceAlongPath({5, 5, 5}), 0.0f);
    EXPECT_EQ(path.GetClosestPointOnPath({5, 5, 5}), c.expectedPoint);
  }
}

// The closed single anchor keeps its two handles, yet counts as having no length. Two points are
// too few for a segment, which takes four, so the truncated layout answers with its first point.
// Four equal points do form a segment, but one of zero length.
INSTANTIATE_TEST_SUITE_P(
    BezierPath, BezierPathDegenerate,
    testing::Values(
        DegenerateCase{"Empty", {}, false, {0, 0, 0}},
        DegenerateCase{"EmptyClosed", {}, true, {0, 0, 0}},
        DegenerateCase{"OneAnchor", {{1, 2, 3}}, false, {1, 2, 3}},
        DegenerateCase{"OneAnchorClosed", {{1, 2, 3}, {4, 0, 0}, {0, 4, 0}}, true, {1, 2, 3}},
        DegenerateCase{"TruncatedLayout", {{1, 2, 3}, {4, 5, 6}}, false, {1, 2, 3}},
        DegenerateCase{
            "SameAnchorTwice", {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, false, {2, 2, 2}}),
    [](const testing::TestParamInfo<DegenerateCase>& info) {
      return std::string(info.param.name);
    });

TEST(BezierPathInputs, FromAnchorsHandlesFewAndRepeatedAnchors) {
  EXPECT_EQ(BezierPath::FromAnchors({}).Length(), 0.0f);
  const BezierPath one = BezierPath::FromAnchors(std::vector<Vector3>{{1, 1, 1}});
  EXPECT_EQ(one.GetPointAtDistance(3), (Vector3{1, 1, 1}));
  EXPECT_FALSE(one.isClosed);

  // Repeated anchors give zero-length directions when building controls.
  const BezierPath repeated = BezierPath::FromAnchors(
      std::vector<Vector3>{{0, 0, 0}, {0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {5, 0, 5}});
  // Without the repeats the route is 5 along z and then 5 along x. The half unit of tolerance
  // leaves room for rounding at the corner.
  EXPECT_NEAR(repeated.Length(), 10.0f, 0.5f);
  for (float d = 0.0f; d <= repeated.Length(); d += 0.1f) {
    ASSERT_TRUE(IsFinite(repeated.GetPointAtDistance(d)));
    ASSERT_TRUE(IsFinite(repeated.GetRotationAtDistance(d)));
    // The direction must keep unit length even around the doubled anchors, where normalizing a
    // zero vector would break it.
    EXPECT_NEAR(Magnitude(repeated.GetDirectionAtDistance(d)), 1.0f, 1e-4f);
  }

  // Two anchors closed: there and back along the same line.
  const BezierPath shuttle =
      BezierPath::FromAnchors(std::vector<Vector3>{{0, 0, 0}, {4, 0, 0}}, true);
  EXPECT_NEAR(shuttle.Length(), 8.0f, 1e-3f);
  // Distance 4 is the far anchor, where travel reverses and the tangent is hardest to define.
  EXPECT_TRUE(IsFinite(shuttle.GetRotationAtDistance(4)));
}

// Sampling straight from FromAnchors gives exactly what sampling again at that spacing gives: the
// path components read the first and never pay for a second pass.
TEST(BezierPathInputs, FromAnchorsSamplesAtTheGivenSpacingAsRebuildWould) {
  struct Case {
    std::vector<Vector3> anchors;
    bool closed;
    float spacing;
  };
  const std::vector<Case> cases{
      {{{0, 0, 0}, {2, 0, 3}, {0, 0, 6}, {-2, 0, 9}, {0, 0, 12}}, false, 0.1f},
      {{{0, 0, 0}, {2, 0, 3}, {0, 0, 6}, {-2, 0, 9}, {0, 0, 12}}, false, 0.37f},
      {CircleAnchors(5.0f, 7), true, 0.05f},
      {{{0, 0, 0}, {0, 4, 0}, {3, 4, 1}}, false, 0.25f},  // starts straight up
      {{{1, 1, 1}}, false, 0.5f},
  };
  for (const Case& c : cases) {
    const BezierPath direct = BezierPath::FromAnchors(c.anchors, c.closed, 0.5f, c.spacing);
    // Built with the same arguments except for the spacing, then sampled again, so only the route
    // to the samples differs.
    BezierPath again = BezierPath::FromAnchors(c.anchors, c.closed, 0.5f);
    again.Rebuild(c.spacing);
    SCOPED_TRACE(testing::Message() << c.anchors.size() << " anchors, spacing " << c.spacing);
    // Fatal on a mismatch, because the loop below uses one index for both paths.
    ASSERT_EQ(direct.Vertices().size(), again.Vertices().size());
    EXPECT_EQ(direct.Length(), again.Length());
    for (size_t i = 0; i < direct.Vertices().size(); ++i) {
      // Compared exactly, not within a tolerance: both routes are expected to do the same
      // arithmetic, and a small difference would mean they have drifted apart.
      EXPECT_EQ(direct.Vertices()[i], again.Vertices()[i]) << "vertex " << i;
      EXPECT_EQ(direct.Tangents()[i], again.Tangents()[i]) << "vertex " << i;
      EXPECT_EQ(direct.Normal(i), again.Normal(i)) << "vertex " << i;
      EXPECT_EQ(direct.CumulativeDistances()[i], again.CumulativeDistances()[i]) << "vertex " << i;
    }
    // Quaternion's == allows for rounding; the rotations must match exactly.
    const Quaternion a = direct.GetRotationAtDistance(direct.Length() * 0.3f);
    const Quaternion b = again.GetRotationAtDistance(again.Length() * 0.3f);
    EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) << a << " vs " << b;
  }
}

TEST(BezierPathInputs, BadSpacingFallsBackToSomethingSane) {
  BezierPath path = BezierPath::FromAnchors(std::vector<Vector3>{{0, 0, 0}, {0, 0, 10}});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Zero, negative, NaN and infinite spacings give no usable vertex count, and 1e-9 would ask for
  // about ten billion vertices on a path of 10 units.
  for (const float spacing : {0.0f, -1.0f, nan, inf, 1e-9f}) {
    path.Rebuild(spacing);
    EXPECT_NEAR(path.Length(), 10.0f, 1e-3f) << "spacing " << spacing;
    // Both ends must survive whatever the spacing is, or there would be no edge to interpolate
    // along.
    EXPECT_GE(path.Vertices().size(), 2u);
    // Tiny spacings are coarsened rather than allowed to allocate without bound.
    EXPECT_LE(path.Vertices().size(), 100'001u);
  }
}

}  // namespace
}  // namespace engine
