/*
 * Exercises the Random generator through its static calls: replay from a seed, exact pinned
 * output, bounds, spread, and points in or on the unit circle and sphere. The calls share one
 * hidden state, so what a draw returns depends on the last InitState and on the draws made since.
 * Tests therefore seed first and then draw in a fixed order; adding, dropping or moving a draw
 * shifts the ones after it. Pinned values are compared exactly, while the statistical checks count
 * many draws and allow a margin.
 */
#include "engine/platform/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <set>
#include <vector>

namespace engine {
namespace {

// Reseeds the shared generator, so a sequence already under way is lost and a caller that wants to
// go on from a seed must set it again. Values run from 0 to 999, because the integer Range leaves
// out its upper bound.
std::vector<int> IntDraws(uint32_t seed, int count) {
  Random::InitState(seed);
  std::vector<int> draws;
  draws.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    draws.push_back(Random::Range(0, 1000));
  }
  return draws;
}

TEST(RandomTest, SameSeedReplaysTheSameMixedSequence) {
  // Mixes integer, float and vector draws to show that they replay together. The order in which a
  // comparison evaluates its two calls doesn't matter, since each call reseeds first.
  auto sequence = [](uint32_t seed) {
    Random::InitState(seed);
    std::vector<float> values;
    for (int i = 0; i < 50; ++i) {
      values.push_back(static_cast<float>(Random::Range(-7, 19)));
      values.push_back(Random::Value());
      values.push_back(Random::Range(-2.5f, 4.0f));
      Vector3 point = Random::OnUnitSphere();
      values.push_back(point.x);
      values.push_back(point.z);
    }
    return values;
  };
  EXPECT_EQ(sequence(42), sequence(42));
  EXPECT_NE(sequence(42), sequence(43));
  EXPECT_EQ(IntDraws(0, 100), IntDraws(0, 100));
}

TEST(RandomTest, SeedReportsTheLastSeedSet) {
  Random::InitState(7);
  EXPECT_EQ(Random::Seed(), 7u);
  Random::Range(0, 10);
  EXPECT_EQ(Random::Seed(), 7u);
  Random::InitState(0xFFFFFFFFu);
  EXPECT_EQ(Random::Seed(), 0xFFFFFFFFu);
}

// Levels generated from a seed must not change when the engine is rebuilt elsewhere, so the
// exact output is pinned (the raw bits are those of reference PCG32 for this seed and stream).
// Changing them on purpose means old seeds stop reproducing the levels players shared.
TEST(RandomTest, OutputIsPinnedForAKnownSeed) {
  Random::InitState(12345);
  const std::array<uint32_t, 4> expectedBits = {2251339066u, 380381740u, 3135122815u, 3539316216u};
  for (uint32_t expected : expectedBits) {
    EXPECT_EQ(Random::NextUInt(), expected);
  }
  // The first four integers are the raw values above modulo 1000: 2251339066 gives 66 and
  // 380381740 gives 740. Another way of reducing to the range would break them even with the raw
  // bits unchanged.
  EXPECT_EQ(IntDraws(12345, 6), (std::vector<int>{66, 740, 815, 216, 165, 454}));

  // The float conversions are ours too, so they are pinned bit for bit.
  Random::InitState(12345);
  // Each Value here matches one raw value divided by 2^32: 2251339066 / 4294967296 is about
  // 0.52418. The float Range uses the fourth, 3539316216, which is about 0.82406 of 2^32, and -2.5
  // + 6.5 * 0.82406 is about 2.8564.
  EXPECT_EQ(Random::Value(), 0.52418077f);
  EXPECT_EQ(Random::Value(), 0.0885645226f);
  EXPECT_EQ(Random::Value(), 0.729952693f);
  EXPECT_EQ(Random::Range(-2.5f, 4.0f), 2.85639834f);
  Vector3 onSphere = Random::OnUnitSphere();
  EXPECT_EQ(onSphere.x, 0.911522686f);
  EXPECT_EQ(onSphere.y, 0.391997516f);
  EXPECT_EQ(onSphere.z, 0.124355532f);
  Vector2 inCircle = Random::InsideUnitCircle();
  EXPECT_EQ(inCircle.x, -0.436869442f);
  EXPECT_EQ(inCircle.y, 0.609956145f);
}

TEST(RandomTest, IntRangeStaysInBoundsAndReachesEveryValue) {
  struct Case {
    int min;
    int max;
  };
  // The pair {-20, -13} has seven values, -20 to -14. The widest case has 37, so 5000 draws give
  // each value about 135 hits on average and missing one is next to impossible.
  const Case cases[] = {{0, 1}, {0, 2}, {0, 10}, {-5, 5}, {-20, -13}, {100, 137}};
  Random::InitState(2024);
  for (const Case& c : cases) {
    std::set<int> seen;
    for (int i = 0; i < 5000; ++i) {
      int value = Random::Range(c.min, c.max);
      ASSERT_GE(value, c.min) << c.min << ".." << c.max;
      ASSERT_LT(value, c.max) << c.min << ".." << c.max;
      seen.insert(value);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), c.max - c.min) << c.min << ".." << c.max;
  }
}

// A maximum at or below the minimum is accepted and gives back the minimum. For the last pair, max
// - min worked out as int would overflow.
TEST(RandomTest, EmptyIntRangeReturnsTheMinimum) {
  Random::InitState(1);
  EXPECT_EQ(Random::Range(3, 3), 3);
  EXPECT_EQ(Random::Range(5, 2), 5);
  EXPECT_EQ(Random::Range(INT_MAX, INT_MIN), INT_MAX);
}

TEST(RandomTest, ExtremeIntRangesDoNotOverflow) {
  Random::InitState(99);
  bool sawNegative = false;
  bool sawPositive = false;
  for (int i = 0; i < 1000; ++i) {
    // This range holds 2^32 - 1 values, more than int can count, so its width needs unsigned or
    // wider arithmetic.
    int value = Random::Range(INT_MIN, INT_MAX);
    EXPECT_LT(value, INT_MAX);
    sawNegative |= value < 0;
    sawPositive |= value > 0;
  }
  EXPECT_TRUE(sawNegative);
  EXPECT_TRUE(sawPositive);
  EXPECT_EQ(Random::Range(INT_MAX - 1, INT_MAX), INT_MAX - 1);
}

// With a range of three quarters of 2^32, plain modulo would make the lowest third of the values
// twice as likely as the rest: half of all draws instead of a third.
TEST(RandomTest, IntRangeHasNoModuloBias) {
  const int min = INT_MIN;  // -2^31
  const int max = 1 << 30;  // 3 * 2^30 values above min
  const int lowThirdEnd = -(1 << 30);
  Random::InitState(31337);
  const int draws = 30000;
  int low = 0;
  for (int i = 0; i < draws; ++i) {
    if (Random::Range(min, max) < lowThirdEnd) {
      ++low;
    }
  }
  // With 30000 draws the standard deviation is about 0.0027, so 0.02 leaves ample room for chance
  // yet stays far from the 0.5 that bias would give.
  EXPECT_NEAR(static_cast<double>(low) / draws, 1.0 / 3.0, 0.02);
}

TEST(RandomTest, IntRangeIsRoughlyUniform) {
  Random::InitState(555);
  constexpr int BUCKETS = 10;
  constexpr int DRAWS = 100000;
  constexpr int EXPECTED = DRAWS / BUCKETS;
  std::array<int, BUCKETS> counts{};
  for (int i = 0; i < DRAWS; ++i) {
    ++counts[static_cast<std::size_t>(Random::Range(0, BUCKETS))];
  }
  // About five standard deviations either side of the expected 10000.
  for (int count : counts) {
    EXPECT_NEAR(count, EXPECTED, 500);
  }
}

TEST(RandomTest, ValueCoversZeroToOneEvenly) {
  Random::InitState(8);
  constexpr int BUCKETS = 10;
  constexpr int DRAWS = 100000;
  constexpr int EXPECTED = DRAWS / BUCKETS;
  std::array<int, BUCKETS> counts{};
  for (int i = 0; i < DRAWS; ++i) {
    float value = Random::Value();
    ASSERT_GE(value, 0.0f);
    ASSERT_LE(value, 1.0f);
    // A value of exactly 1 is allowed and would give index 10, one past the last bucket; the cap
    // counts it in bucket 9.
    ++counts[std::min(static_cast<std::size_t>(value * BUCKETS), std::size_t{BUCKETS - 1})];
  }
  for (int count : counts) {
    EXPECT_NEAR(count, EXPECTED, 500);
  }
}

TEST(RandomTest, FloatRangeStaysWithinInclusiveBounds) {
  struct Case {
    float min;
    float max;
  };
  // One case has its bounds reversed. Near 1e6 floats are 0.0625 apart, so that range holds just
  // three values. The widest case spans 6.8e38, past the largest float, so a plain max - min would
  // become infinite.
  const Case cases[] = {{0.0f, 1.0f},  {-3.5f, 2.25f},      {1e6f, 1e6f + 0.125f},
                        {4.0f, -4.0f}, {-3.4e38f, 3.4e38f}, {0.1f, 0.1f + 1e-7f}};
  Random::InitState(77);
  for (const Case& c : cases) {
    float low = std::fmin(c.min, c.max);
    float high = std::fmax(c.min, c.max);
    float smallest = high;
    float largest = low;
    for (int i = 0; i < 2000; ++i) {
      float value = Random::Range(c.min, c.max);
      ASSERT_TRUE(std::isfinite(value));
      ASSERT_GE(value, low) << c.min << ".." << c.max;
      ASSERT_LE(value, high) << c.min << ".." << c.max;
      smallest = std::fmin(smallest, value);
      largest = std::fmax(largest, value);
    }
    // Draws spread over the range rather than sticking to one end.
    EXPECT_LT(smallest, largest) << c.min << ".." << c.max;
  }
}

TEST(RandomTest, EqualFloatBoundsReturnThatValue) {
  Random::InitState(3);
  for (float bound : {0.0f, -2.5f, 1234.5f}) {
    EXPECT_EQ(Random::Range(bound, bound), bound);
  }
}

TEST(RandomTest, UnitCircleAndSpherePointsAreInsideAndSpread) {
  Random::InitState(11);
  std::set<int> circleQuadrants;
  std::set<int> sphereOctants;
  for (int i = 0; i < 2000; ++i) {
    Vector2 p = Random::InsideUnitCircle();
    ASSERT_LE(p.x * p.x + p.y * p.y, 1.0f);
    // The signs form a number from 0 to 3: x = -0.5 with y = 0.2 gives 1, and both negative gives
    // 3. Four distinct numbers mean that points fell in every quadrant.
    circleQuadrants.insert((p.x < 0) + 2 * (p.y < 0));

    Vector3 q = Random::InsideUnitSphere();
    ASSERT_LE(q.x * q.x + q.y * q.y + q.z * q.z, 1.0f);
    sphereOctants.insert((q.x < 0) + 2 * (q.y < 0) + 4 * (q.z < 0));
  }
  EXPECT_EQ(circleQuadrants.size(), 4u);
  EXPECT_EQ(sphereOctants.size(), 8u);
}

TEST(RandomTest, OnUnitSphereHasUnitLengthInEveryDirection) {
  Random::InitState(12);
  std::set<int> octants;
  for (int i = 0; i < 2000; ++i) {
    Vector3 p = Random::OnUnitSphere();
    ASSERT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1.0f, 1e-5f);
    octants.insert((p.x < 0) + 2 * (p.y < 0) + 4 * (p.z < 0));
  }
  EXPECT_EQ(octants.size(), 8u);
}

}  // namespace
}  // namespace engine
