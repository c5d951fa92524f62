/*
 * Checks easing curves and tweens against values worked out by hand, first by calling the ease
 * function directly, then by running tweens in a world frame by frame. A getter and a setter
 * lambda join a tween to a plain variable, the fixture steps the world in frames of STEP, and the
 * assertions read the variable afterwards. Ease, delay and loops are normally chained on the
 * returned handle before time moves, so that they hold from the first frame on. The later tests
 * cover handles that outlive their tween, callbacks that change tweens during the update, and the
 * shortcuts for transforms and materials.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/tween/TweenSystem.h"
#include "engine/tween/Tweens.h"
#include "support/EngineFixture.h"
#include "support/MathAssertions.h"

using engine::Ease;
using engine::GameObject;
using engine::LoopType;
using engine::TweenHandle;
using engine::Tweens;
using engine::Vector3;
using testsupport::VecNear;

namespace {

// Steps are powers of two so that elapsed times land exactly on the values checked.
constexpr float STEP = 0.125f;

// --- eases ---

struct EaseCase {
  Ease ease;
  float t;
  float expected;
};

class TweenEaseTable : public testing::TestWithParam<EaseCase> {};

// Compares one point of one curve with its tabled value. The failure text looks up the ease's name
// by its numeric value, so it relies on the enumerators counting up from 0 without gaps.
TEST_P(TweenEaseTable, MatchesTheUsualCurve) {
  const EaseCase c = GetParam();
  EXPECT_NEAR(engine::Evaluate(c.ease, c.t), c.expected, 1e-5f)
      << EnumNames(c.ease)[static_cast<int>(c.ease)] << " at " << c.t;
}

// Points are chosen where the curve is easy to work out: InOutQuad gives 2 * 0.25^2 = 0.125 at
// 0.25 and 1 - 2 * 0.25^2 = 0.875 at 0.75. The Back and Elastic rows leave the range 0 to 1 on
// purpose, as those curves overshoot. The last two rows pass a t outside 0 to 1 and expect it to
// be clamped: 2 counts as 1 and -1 as 0.
INSTANTIATE_TEST_SUITE_P(
    Points, TweenEaseTable,
    testing::Values(
        EaseCase{Ease::Linear, 0.25f, 0.25f}, EaseCase{Ease::InQuad, 0.5f, 0.25f},
        EaseCase{Ease::OutQuad, 0.5f, 0.75f}, EaseCase{Ease::InOutQuad, 0.25f, 0.125f},
        EaseCase{Ease::InOutQuad, 0.75f, 0.875f}, EaseCase{Ease::InCubic, 0.5f, 0.125f},
        EaseCase{Ease::OutCubic, 0.5f, 0.875f}, EaseCase{Ease::InOutCubic, 0.25f, 0.0625f},
        EaseCase{Ease::InSine, 0.5f, 1 - std::sqrt(0.5f)},
        EaseCase{Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        EaseCase{Ease::InOutSine, 0.25f, (1 - std::sqrt(0.5f)) / 2},
        EaseCase{Ease::InBack, 0.5f, -0.0876975f}, EaseCase{Ease::OutBack, 0.5f, 1.0876975f},
        EaseCase{Ease::InOutBack, 0.25f, -0.0996818f}, EaseCase{Ease::OutBounce, 0.5f, 0.765625f},
        EaseCase{Ease::OutBounce, 0.2f, 0.3025f}, EaseCase{Ease::OutElastic, 0.1f, 1.25f},
        EaseCase{Ease::Linear, 2.0f, 1.0f}, EaseCase{Ease::InQuad, -1.0f, 0.0f}));

// Walks the enum by its names, so an ease added later is covered without touching the test. A
// tween relies on these end values to start on its start value and finish on its end value.
TEST(TweenEaseTest, EveryEaseStartsAtZeroAndEndsAtOne) {
  const auto names = EnumNames(Ease{});
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto ease = static_cast<Ease>(i);
    EXPECT_NEAR(engine::Evaluate(ease, 0), 0, 1e-6f) << names[i];
    EXPECT_NEAR(engine::Evaluate(ease, 1), 1, 1e-6f) << names[i];
  }
  // The cast in the loop is only right while names and values run in the same order. These two
  // spot checks fail if an ease is inserted or moved ahead of them.
  EXPECT_EQ(names[1], "InQuad");
  EXPECT_EQ(names[14], "OutElastic");
}

// --- tweens ---

class TweenTest : public testsupport::EngineFixture {
 protected:
  // A float tweened from 0 to 10 over a second.
  TweenHandle TweenValue(float end = 10, float duration = 1) {
    // Both lambdas capture the fixture, so tweens made here read and write the same member. A test
    // that needs two tweens at once gives the second a variable of its own.
    return Tweens::To(
        *world_, [this] { return value; }, [this](float v) { value = v; }, end, duration);
  }
  // Turns seconds into a whole number of frames: 0.25 becomes 2 frames and 10.5 becomes 84. A time
  // that is no multiple of STEP is rounded, so 0.3 would run only 2 frames, or 0.25 s.
  void Seconds(float seconds) { Step(static_cast<int>(std::lround(seconds / STEP)), STEP); }

  float value = 0;
};

struct ProgressCase {
  const char* label;
  // When false, the tween keeps the ease it was created with and the ease field below is ignored.
  bool setEase;
  Ease ease;
  float seconds;
  float expected;
};

class TweenProgress : public TweenTest, public testing::WithParamInterface<ProgressCase> {};

// Each case gets a fresh tween from 0 to 10 over one second, so the expected value is ten times
// the eased fraction of the time.
TEST_P(TweenProgress, FollowsItsEase) {
  const ProgressCase c = GetParam();
  TweenHandle tween = TweenValue();
  if (c.setEase) tween.SetEase(c.ease);
  Seconds(c.seconds);
  EXPECT_NEAR(value, c.expected, 1e-4f) << c.label << " after " << c.seconds << " s";
}

// The default rows pin OutQuad as the ease of a tween that was given none: after 0.25 s it is at 1
// - 0.75^2 = 0.4375, hence 4.375, where Linear would give 2.5. The 3 s row runs two seconds past
// the end and checks that the value stays at 10.
INSTANTIATE_TEST_SUITE_P(
    Eases, TweenProgress,
    testing::Values(ProgressCase{"default (OutQuad)", false, Ease::Linear, 0.25f, 4.375f},
                    ProgressCase{"default (OutQuad)", false, Ease::Linear, 0.5f, 7.5f},
                    ProgressCase{"default (OutQuad)", false, Ease::Linear, 1.0f, 10.0f},
                    ProgressCase{"Linear", true, Ease::Linear, 0.25f, 2.5f},
                    ProgressCase{"Linear", true, Ease::Linear, 0.75f, 7.5f},
                    ProgressCase{"InQuad", true, Ease::InQuad, 0.5f, 2.5f},
                    ProgressCase{"InQuad", true, Ease::InQuad, 0.75f, 5.625f},
                    ProgressCase{"InQuad", true, Ease::InQuad, 3.0f, 10.0f}));

// The start value is read when the delay ends, not when the tween is made. Anything that moves the
// value in between shifts the whole path.
TEST_F(TweenTest, WaitsOutItsDelayAndReadsTheStartValueThen) {
  TweenValue().SetEase(Ease::Linear).SetDelay(0.5f);
  Seconds(0.25f);
  EXPECT_EQ(value, 0) << "nothing moves during the delay";
  value = 4;  // changed before the tween starts: this is where it starts from
  // This uses up the delay exactly, with no time left over to move, so the value is still the 4
  // written above.
  Seconds(0.25f);
  EXPECT_EQ(value, 4);
  // Half of the one second duration has now run: 4 + 0.5 * (10 - 4) = 7. A start value read at
  // creation would give 5.
  Seconds(0.5f);
  EXPECT_NEAR(value, 7, 1e-4f) << "halfway from 4 to 10";
  Seconds(0.5f);
  EXPECT_EQ(value, 10);
}

// Three plays of one second each. At 1.25 s the second play is a quarter through, at 2.5 s the
// third is halfway, and at 3 s the tween ends. The completion callback belongs to the whole tween,
// not to each play.
TEST_F(TweenTest, RestartLoopsPlayFromTheStartEachTime) {
  int completions = 0;
  TweenHandle tween =
      TweenValue().SetEase(Ease::Linear).SetLoops(3).OnComplete([&] { ++completions; });
  Seconds(1.25f);
  EXPECT_NEAR(value, 2.5f, 1e-4f) << "second play";
  Seconds(1.25f);
  EXPECT_NEAR(value, 5, 1e-4f) << "third play";
  EXPECT_EQ(completions, 0);
  Seconds(0.5f);
  EXPECT_EQ(value, 10);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(tween.IsActive());
}

// At 1.25 s the way back has run 0.25 s, which puts the tween at position 0.75 of the forward
// curve: 0.75^2 * 10 = 5.625. Easing the way back as a new movement from 10 to 0 would give 10 -
// 0.25^2 * 10 = 9.375 instead.
TEST_F(TweenTest, YoyoLoopsGoBackAndForth) {
  TweenHandle tween = TweenValue().SetEase(Ease::InQuad).SetLoops(2, LoopType::Yoyo);
  Seconds(0.5f);
  EXPECT_NEAR(value, 2.5f, 1e-4f);
  Seconds(0.75f);
  EXPECT_NEAR(value, 5.625f, 1e-4f) << "on the way back the ease runs in reverse";
  Seconds(0.75f);
  EXPECT_EQ(value, 0) << "an even number of yoyo plays ends at the start";
  EXPECT_FALSE(tween.IsActive());
}

// A loop count of -1 means no end. After 10.5 s ten plays are over and the eleventh is halfway,
// which is 5 in either direction.
TEST_F(TweenTest, EndlessLoopsNeverComplete) {
  int completions = 0;
  TweenHandle tween =
      TweenValue().SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).OnComplete([&] {
        ++completions;
      });
  Seconds(10.5f);
  EXPECT_TRUE(tween.IsPlaying());
  EXPECT_NEAR(value, 5, 1e-4f);
  EXPECT_EQ(completions, 0);
}

// The callback records the value it finds, so the test fails if it runs before the end value is
// written as well as if it runs twice. Half a second is 4 frames, the finishing one included, and
// the remaining 12 frames of the 2 s add no updates.
TEST_F(TweenTest, CompletionCallbackRunsOnceWithTheEndValueInPlace) {
  std::vector<float> seen;
  int updates = 0;
  TweenValue(10, 0.5f).OnComplete([&] { seen.push_back(value); }).OnUpdate([&] { ++updates; });
  Seconds(2);
  EXPECT_THAT(seen, testing::ElementsAre(10.0f));
  EXPECT_EQ(updates, 4) << "one update per frame while it plays";
  EXPECT_EQ(Tweens::ActiveCount(*world_), 0);
}

// Kill leaves the value where the last frame put it, here 5 at half time, and drops the completion
// callback along with the tween.
TEST_F(TweenTest, KillStopsWhereItIsWithoutCallback) {
  int completions = 0;
  TweenHandle tween = TweenValue().SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  Seconds(0.5f);
  tween.Kill();
  EXPECT_FALSE(tween.IsActive());
  Seconds(1);
  EXPECT_NEAR(value, 5, 1e-4f) << "no jump to the end";
  EXPECT_EQ(completions, 0);

  // On a live tween each of these calls would have an effect: Complete would write 10 and call
  // back, and Restart would write the start value. Chaining on a dead handle must work too, since
  // callers can't know that the tween has gone.
  tween.Complete();
  tween.Restart();
  tween.SetEase(Ease::InQuad).SetDelay(1).Pause();
  Seconds(1);
  EXPECT_EQ(completions, 0) << "a killed handle does nothing";
  EXPECT_NEAR(value, 5, 1e-4f);
  EXPECT_FALSE(TweenHandle().IsActive());
}

// Complete works even while the tween is still in its delay, here 0.25 s into 5 s. The end value
// and the callback are both there when the call returns, without another frame.
TEST_F(TweenTest, CompleteJumpsToTheEndAndCallsBack) {
  int completions = 0;
  TweenHandle tween = TweenValue().SetDelay(5).OnComplete([&] { ++completions; });
  Seconds(0.25f);
  tween.Complete();
  EXPECT_EQ(value, 10);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(tween.IsActive()) << "auto-killed";
  tween.Complete();
  EXPECT_EQ(completions, 1);
}

// With auto-kill off a finished tween stays in the system, stopped but restartable. Two seconds
// cover the 0.5 s delay and the 1 s of play.
TEST_F(TweenTest, RestartGoesBackToTheStartAndWaitsOutTheDelayAgain) {
  int completions = 0;
  TweenHandle tween = TweenValue().SetEase(Ease::Linear).SetDelay(0.5f).SetAutoKill(false);
  tween.OnComplete([&] { ++completions; });
  Seconds(2);
  EXPECT_EQ(value, 10);
  EXPECT_TRUE(tween.IsActive()) << "kept without auto-kill";
  EXPECT_FALSE(tween.IsPlaying());

  // The start value is written back during this call, before the next frame. Reading it anew would
  // find 10 and leave a tween from 10 to 10.
  tween.Restart();
  EXPECT_EQ(value, 0) << "back to the start value read at the first start";
  EXPECT_EQ(tween.Elapsed(), 0);
  EXPECT_TRUE(tween.IsPlaying());
  Seconds(0.5f);
  EXPECT_EQ(value, 0) << "the delay runs again";
  Seconds(0.25f);
  EXPECT_NEAR(value, 2.5f, 1e-4f);
  // Elapsed counts the time played and leaves out the delay: 0.75 s have passed since the restart,
  // 0.5 s of them waiting.
  EXPECT_EQ(tween.Elapsed(), 0.25f);
  EXPECT_EQ(tween.Duration(), 1.0f);
  // Covers the remaining 0.75 s, and the callback runs for the second play as well as the first.
  Seconds(1);
  EXPECT_EQ(completions, 2);
}

// The paused second is not counted or caught up later: 0.25 s before and 0.25 s after the pause
// make 0.5 s, so the value is 5.
TEST_F(TweenTest, PauseHoldsAndPlayResumes) {
  TweenHandle tween = TweenValue().SetEase(Ease::Linear);
  Seconds(0.25f);
  tween.Pause();
  EXPECT_FALSE(tween.IsPlaying());
  Seconds(1);
  EXPECT_NEAR(value, 2.5f, 1e-4f);
  tween.Play();
  Seconds(0.25f);
  EXPECT_NEAR(value, 5, 1e-4f);
}

TEST_F(TweenTest, UnscaledTweensIgnoreTheTimeScale) {
  float scaled = 0;
  float unscaled = 0;
  Tweens::To(
      *world_, [&] { return scaled; }, [&](float v) { scaled = v; }, 1, 1)
      .SetEase(Ease::Linear);
  Tweens::To(
      *world_, [&] { return unscaled; }, [&](float v) { unscaled = v; }, 1, 1)
      .SetEase(Ease::Linear)
      .SetUnscaled(true);
  // The scale is changed after the tweens were made, so it has to take effect frame by frame. With
  // scale 0 only the unscaled tween moves. The next half second at scale 0.5 gives the scaled one
  // 0.25 s, while the unscaled one reaches its end.
  world_->time.timeScale = 0;
  Seconds(0.5f);
  EXPECT_EQ(scaled, 0);
  EXPECT_NEAR(unscaled, 0.5f, 1e-5f);
  world_->time.timeScale = 0.5f;
  Seconds(0.5f);
  EXPECT_NEAR(scaled, 0.25f, 1e-5f);
  EXPECT_NEAR(unscaled, 1, 1e-5f);
}

TEST_F(TweenTest, DelayedCallRunsAfterOneUnscaledSecondEvenWhenTimeIsStopped) {
  world_->time.timeScale = 0;
  int calls = 0;
  Tweens::DelayedCall(*world_, 1, [&] { ++calls; });
  // Seven frames are 0.875 s, one short of the second. The eighth brings the call, and the ten
  // after it show that it is not repeated.
  Step(7, STEP);
  EXPECT_EQ(calls, 0);
  Step(1, STEP);
  EXPECT_EQ(calls, 1);
  Step(10, STEP);
  EXPECT_EQ(calls, 1);
}

// The first tween is tied to the object through its transform. The second has only free lambdas,
// so SetTarget is what ends it together with the object.
TEST_F(TweenTest, TweenOfADestroyedTargetStopsQuietly) {
  GameObject* key = world_->CreateGameObject("key");
  int completions = 0;
  int writes = 0;
  Tweens::LocalMoveY(key->transform(), -1, 1).OnComplete([&] { ++completions; });
  Tweens::To(
      *world_, [] { return 0.0f; }, [&](float) { ++writes; }, 1, 1)
      .SetTarget(*key)
      .OnComplete([&] { ++completions; });
  Seconds(0.5f);
  world_->Destroy(key);
  Step(1, STEP);  // gone at the end of this frame
  // Counted after the frame of the destruction, because the tween may still write during it. The
  // second that follows would have carried both tweens past their end, so a completion would show.
  const int writesBefore = writes;
  Seconds(1);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(writes, writesBefore) << "nothing is written for a dead target";
  EXPECT_EQ(Tweens::ActiveCount(*world_), 0);
}

// The new tween must not gain the time of the frame that created it. If it did, it would have
// 0.375 s of its 0.5 s after the last step and stand at 0.75 rather than 0.5.
TEST_F(TweenTest, CallbackMayStartANewTweenThatBeginsNextFrame) {
  float second = 0;
  TweenHandle next;
  TweenValue(10, 0.25f).OnComplete([&] {
    next = Tweens::To(
               *world_, [&] { return second; }, [&](float v) { second = v; }, 1, 0.5f)
               .SetEase(Ease::Linear);
  });
  Seconds(0.25f);
  EXPECT_TRUE(next.IsActive());
  EXPECT_EQ(second, 0) << "made during the update: it starts advancing next frame";
  Seconds(0.25f);
  EXPECT_NEAR(second, 0.5f, 1e-5f);
}

TEST_F(TweenTest, CallbackMayRestartOrKillItsOwnTween) {
  int completions = 0;
  TweenHandle tween = TweenValue(10, 0.25f).SetEase(Ease::Linear);
  // The callback is attached in a second statement because it captures the handle, which has to be
  // assigned first. A Restart from inside it must win over auto-kill. After two restarts the third
  // completion lets the tween go.
  tween.OnComplete([&] {
    if (++completions < 3) tween.Restart();
  });
  Seconds(3);
  EXPECT_EQ(completions, 3);
  EXPECT_FALSE(tween.IsActive());

  int updates = 0;
  TweenHandle self = TweenValue();
  // Killing the tween from its own update callback ends it while that callback is still running.
  // No further update may follow in the remaining frames.
  self.OnUpdate([&] {
    ++updates;
    self.Kill();
  });
  Seconds(1);
  EXPECT_EQ(updates, 1);
  EXPECT_FALSE(self.IsActive());
}

// A handle must recognise that its tween has gone even when another one has taken its place. If
// the stale SetDelay(100) reached the new tween, other would still be 0 after the second.
TEST_F(TweenTest, StaleHandleDoesNotTouchTheTweenThatReusesItsSlot) {
  TweenHandle old = TweenValue();
  old.Kill();
  float other = 0;
  TweenHandle fresh = Tweens::To(
      *world_, [&] { return other; }, [&](float v) { other = v; }, 1, 1);
  old.Kill();
  old.SetDelay(100);
  EXPECT_FALSE(old.IsActive());
  EXPECT_TRUE(fresh.IsActive());
  Seconds(1);
  EXPECT_EQ(other, 1);
}

// Kill by target returns how many tweens it stopped, so the second call on the same transform
// gives 0. Tweens of other objects go on.
TEST_F(TweenTest, KillByTargetCountsItsTweens) {
  GameObject* a = world_->CreateGameObject("a");
  GameObject* b = world_->CreateGameObject("b");
  Tweens::LocalMoveY(a->transform(), 1, 1);
  Tweens::Scale(a->transform(), 2, 1);
  TweenHandle onB = Tweens::LocalMoveY(b->transform(), 1, 1);
  EXPECT_EQ(Tweens::Kill(a->transform()), 2);
  EXPECT_EQ(Tweens::Kill(a->transform()), 0);
  EXPECT_TRUE(onB.IsActive());
  EXPECT_EQ(Tweens::Kill(*b), 1) << "an object's tweens include its transform's";
  EXPECT_EQ(Tweens::ActiveCount(*world_), 0);
}

// The parent is moved away from the origin so that world and local positions differ and the two
// kinds of move can be told apart.
TEST_F(TweenTest, TransformShortcutsMoveScaleAndTurn) {
  GameObject* parent = world_->CreateGameObject("parent");
  parent->transform().SetPosition({10, 0, 0});
  GameObject* child = world_->CreateGameObject("child", &parent->transform());
  engine::Transform& t = child->transform();
  t.SetLocalPosition({1, 2, 3});

  Tweens::LocalMoveY(t, 4, 1).SetEase(Ease::Linear);
  Tweens::Scale(t, 3, 1).SetEase(Ease::Linear);
  Tweens::LocalRotate(t, engine::Quaternion::Euler(0, 90, 0), 1).SetEase(Ease::Linear);
  // Halfway, y is between 2 and 4 at 3, the uniform scale between 1 and 3 at 2, and the turn at 45
  // of 90 degrees.
  Seconds(0.5f);
  EXPECT_PRED_FORMAT3(VecNear, t.localPosition(), (Vector3{1, 3, 3}), 1e-5f) << "only y moves";
  EXPECT_PRED_FORMAT3(VecNear, t.localScale(), (Vector3{2, 2, 2}), 1e-5f);
  EXPECT_PRED_FORMAT3(testsupport::SameRotation, t.localRotation(),
                      engine::Quaternion::Euler(0, 45, 0), 0.01f);

  // The first three tweens are only half done. Left running, the local move would write y at the
  // same time as the world move below.
  Tweens::Kill(t);
  // The target is a world position. With the parent at x = 10 and neither turned nor scaled, the
  // world origin is -10 in local x.
  Tweens::Move(t, {0, 0, 0}, 1).SetEase(Ease::Linear);
  Seconds(1);
  EXPECT_PRED_FORMAT3(VecNear, t.position(), (Vector3{0, 0, 0}), 1e-4f) << "world position";
  EXPECT_PRED_FORMAT3(VecNear, t.localPosition(), (Vector3{-10, 0, 0}), 1e-4f);

  Tweens::LocalMove(t, {1, 1, 1}, 1).SetEase(Ease::Linear);
  Seconds(1);
  EXPECT_PRED_FORMAT3(VecNear, t.localPosition(), (Vector3{1, 1, 1}), 1e-5f);
}

// Materials are not objects of the world, so these shortcuts take the world as an argument. The
// colour tween changes alpha along with the rest, while blue goes from 1 to 1 and stays. The fade
// starts from another property with unequal channels, so a change to its colour would show.
TEST_F(TweenTest, MaterialTweensChangeColourOrOnlyAlpha) {
  engine::Material material;
  const int color = engine::Shader::PropertyToID("_Color");
  const int tint = engine::Shader::PropertyToID("_Tint");
  material.SetColor(color, {1, 1, 1, 1});
  material.SetColor(tint, {0.2f, 0.4f, 0.6f, 1});
  Tweens::MaterialColor(*world_, material, color, {0, 0, 1, 0}, 1).SetEase(Ease::Linear);
  Tweens::MaterialFade(*world_, material, tint, 0, 1).SetEase(Ease::Linear);
  Seconds(0.5f);
  const engine::Color half = material.GetColor(color);
  EXPECT_NEAR(half.r, 0.5f, 1e-5f);
  EXPECT_NEAR(half.b, 1, 1e-5f);
  EXPECT_NEAR(half.a, 0.5f, 1e-5f);
  const engine::Color faded = material.GetColor(tint);
  EXPECT_NEAR(faded.a, 0.5f, 1e-5f);
  EXPECT_NEAR(faded.g, 0.4f, 1e-6f) << "a fade keeps the colour";
}

// A quarter of each way is exact in binary, which allows comparison without a tolerance. The
// channels have different targets, so mixing them up would fail. Black and white are both opaque,
// and alpha therefore stays at 1.
TEST_F(TweenTest, VectorAndColourOverloadsInterpolateEachChannel) {
  engine::Vector2 flat;
  Vector3 point;
  engine::Color colour = engine::Color::black();
  Tweens::To(
      *world_, [&] { return flat; }, [&](engine::Vector2 v) { flat = v; }, {2, -2}, 1)
      .SetEase(Ease::Linear);
  Tweens::To(
      *world_, [&] { return point; }, [&](Vector3 v) { point = v; }, {4, 0, -4}, 1)
      .SetEase(Ease::Linear);
  Tweens::To(
      *world_, [&] { return colour; }, [&](engine::Color c) { colour = c; }, engine::Color::white(),
      1)
      .SetEase(Ease::Linear);
  Seconds(0.25f);
  EXPECT_EQ(flat, (engine::Vector2{0.5f, -0.5f}));
  EXPECT_EQ(point, (Vector3{1, 0, -1}));
  EXPECT_EQ(colour, (engine::Color{0.25f, 0.25f, 0.25f, 1}));
}

}  // namespace
