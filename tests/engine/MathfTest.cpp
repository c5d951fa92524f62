/*
 * Fixes the edge behaviour of the scalar helpers in Mathf: halves, negative input, empty ranges,
 * angle wrapping and the sign of zero. The second half drives SmoothDamp, which returns the new
 * value and updates a velocity that the caller must keep and pass back on the next step. The
 * MathfSmoothDamp fixture simulates many such steps and records what happened on the way; the
 * hitch and zero-step tests call SmoothDamp directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Mathf.h"

namespace engine {
namespace {

TEST(Mathf, RoundToIntRoundsHalvesAwayFromZero) {
  struct Case {
    float in;
    int out;
  };
  // Plain halves tell this rule from rounding to even, which would turn 0.5 into 0 and 2.5 into 2.
  for (const Case& c :
       {Case{0.5f, 1}, Case{1.5f, 2}, Case{2.5f, 3}, Case{-0.5f, -1}, Case{-2.5f, -3},
        Case{2.49f, 2}, Case{-2.51f, -3}, Case{0.0f, 0}, Case{-0.49f, 0}}) {
    EXPECT_EQ(Mathf::RoundToInt(c.in), c.out) << c.in;
  }
}

TEST(Mathf, FloorAndCeilGoTowardsInfinityNotZero) {
  EXPECT_EQ(Mathf::FloorToInt(-1.5f), -2);
  EXPECT_EQ(Mathf::CeilToInt(-1.5f), -1);
  EXPECT_EQ(Mathf::FloorToInt(1.5f), 1);
  EXPECT_EQ(Mathf::CeilToInt(1.5f), 2);
  EXPECT_EQ(Mathf::CeilToInt(2.0f), 2);
}

TEST(Mathf, ClampAndLerpFamily) {
  EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
  EXPECT_EQ(Mathf::Clamp(-5.0f, -1.0f, 1.0f), -1.0f);
  EXPECT_EQ(Mathf::Clamp01(1.5f), 1.0f);
  EXPECT_EQ(Mathf::Lerp(10, 20, 1.5f), 20.0f);
  EXPECT_EQ(Mathf::LerpUnclamped(10, 20, 1.5f), 25.0f);
  EXPECT_EQ(Mathf::InverseLerp(10, 20, 15), 0.5f);
  // A reversed range works because both differences change sign: (15 - 20) / (10 - 20) = 0.5.
  EXPECT_EQ(Mathf::InverseLerp(20, 10, 15), 0.5f);
  EXPECT_EQ(Mathf::InverseLerp(10, 20, 30), 1.0f);
  // An empty range must not divide by zero.
  EXPECT_EQ(Mathf::InverseLerp(4, 4, 4), 0.0f);
}

TEST(Mathf, MoveTowardsStopsAtTarget) {
  EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
  EXPECT_EQ(Mathf::MoveTowards(0, -10, 3), -3.0f);
  EXPECT_EQ(Mathf::MoveTowards(9, 10, 3), 10.0f);
}

TEST(Mathf, ApproximatelyScalesWithMagnitude) {
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
  // The tolerance grows with the operands, so 0.5 passes at a million though 0.001 fails at one.
  // Near zero a small absolute tolerance has to take over, as the last two checks require.
  EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));
  EXPECT_FALSE(Mathf::Approximately(1e6f, 1e6f + 2.0f));
  EXPECT_TRUE(Mathf::Approximately(0.0f, 1e-7f));
  EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-5f));
}

TEST(Mathf, RepeatAndPingPongHandleNegativeTime) {
  struct Case {
    float t, length, repeat, pingPong;
  };
  // Repeat has period length and stays non-negative, so -1 with length 3 gives 2, where fmod would
  // give -1. PingPong has period 2 * length: 4 lies two past the turn at 3 and comes back to 2,
  // and -1 mirrors to 1.
  for (const Case& c : {Case{0, 3, 0, 0}, Case{1, 3, 1, 1}, Case{4, 3, 1, 2}, Case{7, 3, 1, 1},
                        Case{-1, 3, 2, 1}, Case{-4, 3, 2, 2}, Case{6, 3, 0, 0}}) {
    EXPECT_NEAR(Mathf::Repeat(c.t, c.length), c.repeat, 1e-6f) << c.t;
    EXPECT_NEAR(Mathf::PingPong(c.t, c.length), c.pingPong, 1e-6f) << c.t;
  }
  EXPECT_EQ(Mathf::Repeat(5, 0), 0.0f);
}

TEST(Mathf, DeltaAngleTakesTheShortWay) {
  struct Case {
    float current, target, delta;
  };
  // From 10 to 350 the raw difference is 340, which wraps to -20. An exact half turn stays at +180
  // and does not flip to -180, also after a whole extra turn as with 540.
  for (const Case& c : {Case{10, 350, -20}, Case{350, 10, 20}, Case{0, 180, 180}, Case{0, 540, 180},
                        Case{0, -90, -90}, Case{720, 30, 30}}) {
    EXPECT_NEAR(Mathf::DeltaAngle(c.current, c.target), c.delta, 1e-4f)
        << c.current << " -> " << c.target;
  }
}

TEST(Mathf, SignTreatsZeroAsPositive) {
  EXPECT_EQ(Mathf::Sign(-3.0f), -1.0f);
  EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(2.0f), 1.0f);
}

TEST(Mathf, AngleConstantsAreInverse) {
  EXPECT_NEAR(180.0f * Mathf::Deg2Rad, Mathf::PI, 1e-6f);
  EXPECT_NEAR(Mathf::PI * Mathf::Rad2Deg, 180.0f, 1e-4f);
}

class MathfSmoothDamp : public testing::Test {
 protected:
  // Steps a SmoothDamp from `from` to `to` at 60 Hz, recording how the value moved.
  void Run(float from, float to, float smoothTime, float maxSpeed, float seconds) {
    // Each run restarts value and velocity, but largestStep and overshot carry over from earlier
    // runs in the same test.
    value = from;
    velocity = 0.0f;
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
      const float before = value;
      value = Mathf::SmoothDamp(value, to, velocity, smoothTime, maxSpeed, dt);
      largestStep = std::fmax(largestStep, std::fabs(value - before));
      // The product is positive just when value lies beyond the target, in either direction. Going
      // from 5 to -3, a value of -3.1 gives -8 * -0.1 = 0.8.
      if ((to - from) * (value - to) > 0.0f) {
        overshot = true;
      }
    }
  }

  float value = 0.0f;
  float velocity = 0.0f;
  float largestStep = 0.0f;
  bool overshot = false;
};

TEST_F(MathfSmoothDamp, SettlesOnTargetWithoutOvershoot) {
  Run(0, 10, 0.3f, Mathf::Infinity, 5);
  EXPECT_NEAR(value, 10.0f, 1e-3f);
  EXPECT_NEAR(velocity, 0.0f, 1e-2f);
  EXPECT_FALSE(overshot);

  Run(5, -3, 0.5f, Mathf::Infinity, 8);
  EXPECT_NEAR(value, -3.0f, 1e-3f);
  EXPECT_FALSE(overshot);
}

TEST_F(MathfSmoothDamp, SmoothTimeIsRoughlyTheTimeToGetThere) {
  // Critically damped: after one smoothTime most, but not all, of the way.
  Run(0, 1, 0.5f, Mathf::Infinity, 0.5f);
  EXPECT_GT(value, 0.5f);
  EXPECT_LT(value, 0.95f);
}

TEST_F(MathfSmoothDamp, MaxSpeedCapsEachStep) {
  Run(0, 100, 0.1f, 6.0f, 2);
  // At 6 units a second and 60 steps a second, a step may cover 0.1; the extra 1e-4 absorbs float
  // rounding.
  EXPECT_LE(largestStep, 6.0f / 60.0f + 1e-4f);
  EXPECT_FALSE(overshot);
}

TEST_F(MathfSmoothDamp, HugeStepStopsShortOfTargetNeverPast) {
  // A long frame hitch must not fling the value past the target, in either direction.
  for (const float target : {10.0f, -10.0f}) {
    float v = 0.0f;
    const float value = Mathf::SmoothDamp(0, target, v, 0.1f, Mathf::Infinity, 100.0f);
    EXPECT_NEAR(value, target, 1e-3f);
    // Dividing by the target lets one comparison serve both signs: -10.01 / -10 is above 1 just as
    // 10.01 / 10 is.
    EXPECT_LE(value / target, 1.0f);
    EXPECT_NEAR(v, 0.0f, 1e-2f);
  }
  // A lively velocity carried into a big step would overshoot without the clamp.
  float v = 500.0f;
  EXPECT_EQ(Mathf::SmoothDamp(9.9f, 10, v, 0.3f, Mathf::Infinity, 0.5f), 10.0f);
  // The velocity must be cleared along with the clamp, or the next step would carry the value past
  // the target again.
  EXPECT_EQ(v, 0.0f);
}

TEST_F(MathfSmoothDamp, ZeroDeltaTimeChangesNothing) {
  float v = 3.0f;
  // Value and target coincide, so a velocity worked out as distance over time would be 0 / 0 here;
  // the old velocity has to survive.
  EXPECT_EQ(Mathf::SmoothDamp(2, 2, v, 0.1f, Mathf::Infinity, 0.0f), 2.0f);
  EXPECT_EQ(v, 3.0f);
  EXPECT_FALSE(std::isnan(Mathf::SmoothDamp(2, 5, v, 0.0f, Mathf::Infinity, 0.016f)));
}

}  // namespace
}  // namespace engine
