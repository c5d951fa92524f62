/*
 * Checks bounding boxes, rays and planes, and how the maths types print to a stream. Boxes are
 * stored as centre and extents, with min, max and size derived from them. Most inputs are small
 * values whose results can be worked out by hand, so many comparisons are exact.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/math/Math.h"

namespace engine {
namespace {

TEST(MathBounds, MinMaxAndSizeFollowCentreAndExtents) {
  // Extents are half sizes: in x the box runs from 1 - 0.5 to 1 + 0.5, so its size there is 1.
  const Bounds b{{1, 2, 3}, {0.5f, 1, 2}};
  EXPECT_EQ(b.min(), (Vector3{0.5f, 1, 1}));
  EXPECT_EQ(b.max(), (Vector3{1.5f, 3, 5}));
  EXPECT_EQ(b.size(), (Vector3{1, 2, 4}));
  EXPECT_EQ(Bounds::FromMinMax(b.min(), b.max()), b);
}

TEST(MathBounds, EncapsulateGrowsOnlyAsFarAsNeeded) {
  Bounds b{{0, 0, 0}, {1, 1, 1}};
  b.Encapsulate(Vector3{0.5f, 0, 0});  // already inside
  EXPECT_EQ(b, (Bounds{{0, 0, 0}, {1, 1, 1}}));
  // Only x has to grow, since -1 already lies on the lower y face. The far side stays put, so the
  // centre moves to x = 1.
  b.Encapsulate(Vector3{3, -1, 0});
  EXPECT_EQ(b.min(), (Vector3{-1, -1, -1}));
  EXPECT_EQ(b.max(), (Vector3{3, 1, 1}));
  // This box spans 4 to 6 in y, so the top rises from 1 to 6.
  b.Encapsulate(Bounds{{0, 5, 0}, {1, 1, 1}});
  EXPECT_EQ(b.max(), (Vector3{3, 6, 1}));
  EXPECT_TRUE(b.Contains({3, 6, 1}));
}

TEST(MathBounds, ContainsIncludesFaces) {
  const Bounds b{{0, 0, 0}, {1, 2, 3}};
  EXPECT_TRUE(b.Contains({0, 0, 0}));
  EXPECT_TRUE(b.Contains({1, -2, 3}));
  EXPECT_FALSE(b.Contains({1.01f, 0, 0}));
  EXPECT_FALSE(b.Contains({0, 0, -3.01f}));
}

TEST(MathBounds, IntersectsOnEachAxisSeparately) {
  const Bounds a{{0, 0, 0}, {1, 1, 1}};
  EXPECT_TRUE(a.Intersects(Bounds{{1.5f, 0.5f, 0}, {1, 1, 1}}));
  EXPECT_TRUE(a.Intersects(Bounds{{2, 0, 0}, {1, 1, 1}}));           // touching faces
  EXPECT_TRUE(a.Intersects(Bounds{{0, 0, 0}, {0.1f, 0.1f, 0.1f}}));  // nested
  for (int axis = 0; axis < 3; ++axis) {
    Vector3 offset;
    // The extents add up to 2, so 2.5 leaves a gap on this axis while the other two still overlap.
    // One gap is enough to rule out a hit.
    offset[axis] = 2.5f;
    EXPECT_FALSE(a.Intersects(Bounds{offset, {1, 1, 1}})) << "axis " << axis;
    EXPECT_FALSE(a.Intersects(Bounds{-offset, {1, 1, 1}})) << "axis " << axis;
  }
}

TEST(MathRay, GetPointWalksAlongDirection) {
  const Ray r{{1, 2, 3}, {0, 0, 2}};
  EXPECT_EQ(r.GetPoint(0), (Vector3{1, 2, 3}));
  // The direction is used at its given length, not normalised: 3 + 1.5 * 2 = 6.
  EXPECT_EQ(r.GetPoint(1.5f), (Vector3{1, 2, 6}));
}

TEST(MathPlane, RaycastReportsHitsAheadOnly) {
  // The normal comes in with length 5 and must be normalised, or the distances below would be
  // scaled. The plane is y = 2.
  const Plane ground = Plane::FromNormalAndPoint({0, 5, 0}, {0, 2, 0});
  EXPECT_EQ(ground.normal, Vector3::up());
  float enter = -1;
  EXPECT_TRUE(ground.Raycast(Ray{{3, 10, 1}, {0, -1, 0}}, enter));
  EXPECT_FLOAT_EQ(enter, 8.0f);
  EXPECT_TRUE(ground.Raycast(Ray{{0, 12, 0}, Normalized(Vector3{1, -1, 0})}, enter));
  // For a slanted ray the point reached is checked instead of the distance: it has to lie on the
  // plane.
  EXPECT_NEAR(Ray({{0, 12, 0}, Normalized(Vector3{1, -1, 0})}).GetPoint(enter).y, 2.0f, 1e-5f);

  // Plane behind the origin: no hit, enter is the (negative) parameter.
  EXPECT_FALSE(ground.Raycast(Ray{{0, 10, 0}, {0, 1, 0}}, enter));
  // The parameter is written on a miss too: going up from y = 10, the plane at y = 2 lies 8
  // behind.
  EXPECT_FLOAT_EQ(enter, -8.0f);

  // Parallel: no hit and no division by zero.
  EXPECT_FALSE(ground.Raycast(Ray{{0, 10, 0}, {1, 0, 0}}, enter));
  EXPECT_EQ(enter, 0.0f);
}

TEST(MathPlane, DistanceAndSide) {
  // The order of the points picks the side the normal faces: (0,0,1) cross (1,0,0) is up, and
  // swapping the last two would turn it down.
  const Plane p = Plane::FromPoints({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  EXPECT_EQ(p.normal, Vector3::up());
  EXPECT_FLOAT_EQ(p.GetDistanceToPoint({4, 3, -2}), 3.0f);
  EXPECT_TRUE(p.GetSide({0, 1, 0}));
  EXPECT_FALSE(p.GetSide({0, -1, 0}));
  EXPECT_EQ(p.ClosestPointOnPlane({4, 3, -2}), (Vector3{4, 0, -2}));
}

TEST(MathFormat, PrintsTwoDecimalsPerComponent) {
  std::ostringstream os;
  os << Vector3{1, 2, 3} << ' ' << Vector2{-0.5f, 0.25f} << ' ' << Quaternion::identity() << ' '
     << Color::red() << ' ' << Bounds{{1, 1, 1}, {2, 2, 2}};
  EXPECT_EQ(os.str(),
            "(1.00, 2.00, 3.00) (-0.50, 0.25) (0.00, 0.00, 0.00, 1.00) "
            "RGBA(1.00, 0.00, 0.00, 1.00) Center: (1.00, 1.00, 1.00), Extents: (2.00, 2.00, "
            "2.00)");
}

TEST(MathFormat, LeavesStreamSettingsAlone) {
  std::ostringstream os;
  // The caller's precision and notation must not leak into the vector, and must still hold for the
  // number printed after it.
  os.precision(3);
  os << std::scientific;
  os << Vector3{1, 2, 3} << ' ' << 1500.0;
  EXPECT_EQ(os.str(), "(1.00, 2.00, 3.00) 1.500e+03");
}

TEST(MathFormat, MatrixPrintsOneRowPerLine) {
  std::ostringstream os;
  os << Matrix4x4::Translate({1, 2, 3});
  // Translation shows in the last column, and the last row has no newline after it.
  EXPECT_EQ(os.str(),
            "(1.00, 0.00, 0.00, 1.00)\n(0.00, 1.00, 0.00, 2.00)\n(0.00, 0.00, 1.00, 3.00)\n"
            "(0.00, 0.00, 0.00, 1.00)");
}

}  // namespace
}  // namespace engine
