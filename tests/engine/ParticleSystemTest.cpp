/*
 * Steps a world by fixed frame times and checks what a particle system does in it: how many
 * particles exist, when emission and playback end, and how particles move, look and die. A test
 * builds its system through the shared fixture, which configures it while inactive and then
 * activates it, advances frames with Step, and reads back the counts, the playback state or the
 * particles themselves. The expected numbers follow from one rule: a particle appears at the end
 * of its birth frame with age zero, so it ages and accelerates only from the next frame on.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

#include "engine/assets/Prefab.h"
#include "engine/particles/ParticleSystem.h"
#include "support/EngineFixture.h"
#include "support/MathAssertions.h"

using engine::Color;
using engine::GameObject;
using engine::ParticleSystem;
using engine::ParticleSystemShapeType;
using engine::ParticleSystemSimulationSpace;
using engine::ParticleSystemStopAction;
using engine::Quaternion;
using engine::Vector3;
using testsupport::VecNear;

namespace {

// Frame time in seconds for most tests. Repeatedly adding 0.1f is not exact, so checks around a
// burst, a delay or a lifetime are placed a step to either side of the boundary, where rounding
// cannot decide the result.
constexpr float DT = 0.1f;

// Base of the plain tests and of the parameterised suites below. It adds a way to build a
// configured system in the fixture's world and a way to count entries in the fixture's journal.
class ParticleSystemTest : public testsupport::EngineFixture {
 protected:
  // Configured while its object is inactive, so that activation wakes and plays it with the
  // settings under test, the way a scene or a pool brings an effect in.
  ParticleSystem* Make(const std::function<void(ParticleSystem&)>& configure,
                       std::string name = "fx") {
    // The object has to be inactive before the component is added; otherwise the system could wake
    // with default settings, before configure has run. The returned pointer is non-owning and
    // dangles once the object is destroyed, which a Destroy stop action does.
    GameObject* object = world_->CreateGameObject(std::move(name));
    object->SetActive(false);
    auto* ps = object->AddComponent<ParticleSystem>();
    // Long-lived particles from one point unless a test says otherwise.
    ps->main.startLifetime = 100;
    // Together with the lifetime of 100 s, this keeps particles from expiring or hitting the cap
    // in short runs, so particleCount() equals the total emitted so far.
    ps->main.maxParticles = 1000;
    ps->main.duration = 5;
    // With no rate by default, a test that sets only bursts can expect exact burst counts.
    ps->emission.rateOverTime = 0;
    ps->shape.enabled = false;
    // Runs after the defaults above so that a test's own values win, and before activation so that
    // they are in place when playback starts.
    configure(*ps);
    object->SetActive(true);
    return ps;
  }

  // Counts exact matches of the whole entry, written as label, colon and callback, for example
  // "probe:OnDisable". Entries accumulate until the journal is cleared.
  int Journaled(const std::string& entry) {
    return static_cast<int>(std::count(journal().begin(), journal().end(), entry));
  }
};

// One row of the rate table: expected is rate * dt * frames rounded down, since a started particle
// does not count until it is whole.
struct RateCase {
  float rate;
  float dt;
  int frames;
  int expected;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as RateCase; without it a failure prints the row as raw bytes.
void PrintTo(const RateCase& c, std::ostream* os) {
  *os << c.rate << "/s over " << c.frames << " frames of " << c.dt << " s";
}

class ParticleEmissionRateTest : public ParticleSystemTest,
                                 public testing::WithParamInterface<RateCase> {};

TEST_P(ParticleEmissionRateTest, EmitsRateTimesElapsedTime) {
  const RateCase c = GetParam();
  ParticleSystem* ps = Make([&](ParticleSystem& p) { p.emission.rateOverTime = c.rate; });
  // The fraction left after each frame has to carry over. At 7/s and 1/60 s a frame yields about
  // 0.117 particles; dropping the fraction each time would leave 0 after 120 frames instead of 14.
  Step(c.frames, c.dt);
  EXPECT_EQ(ps->particleCount(), c.expected);
  EXPECT_EQ(static_cast<int>(ps->particles().size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(ParticleRates, ParticleEmissionRateTest,
                         testing::Values(RateCase{10, 0.1f, 10, 10}, RateCase{10, 0.1f, 25, 25},
                                         RateCase{30, 1.0f / 60, 60, 30},
                                         RateCase{7, 1.0f / 60, 120, 14},
                                         // Half a particle per frame: one every other frame.
                                         RateCase{30, 1.0f / 60, 3, 1}));

TEST_F(ParticleSystemTest, EmissionStopsAfterTheDurationOfANonLoopingSystem) {
  ParticleSystem* ps = Make([](ParticleSystem& p) {
    p.main.duration = 1;
    p.emission.rateOverTime = 10;
  });
  // Runs 3 s against a duration of 1 s, so an emitter that ignored its duration would reach 30
  // particles. The system's clock stops at the duration rather than running on to 3.
  Step(30, DT);
  EXPECT_EQ(ps->particleCount(), 10);
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying()) << "its particles are still alive";
  EXPECT_FLOAT_EQ(ps->time(), 1.0f);
}

// Two systems with the same bursts differ only in looping. Particles outlive the run, so the
// counts are running totals: 5, then 12 for both; in its second cycle the looping one adds 5 at
// 1.0 s and 7 at 1.5 s, giving 17 and 24, while the other stays at 12.
TEST_F(ParticleSystemTest, BurstsFireOncePerCycle) {
  ParticleSystem* once = Make([](ParticleSystem& p) {
    p.main.duration = 1;
    p.emission.bursts = {{0.0f, 5}, {0.5f, 7}};
  });
  ParticleSystem* looping = Make([](ParticleSystem& p) {
    p.main.duration = 1;
    p.main.loop = true;
    p.emission.bursts = {{0.0f, 5}, {0.5f, 7}};
  });
  Step(1, DT);
  EXPECT_EQ(once->particleCount(), 5) << "a burst at 0 fires on the first frame";
  Step(2, DT);  // 0.3 s
  EXPECT_EQ(once->particleCount(), 5);
  Step(4, DT);  // 0.7 s
  EXPECT_EQ(once->particleCount(), 12);
  EXPECT_EQ(looping->particleCount(), 12);
  Step(6, DT);  // 1.3 s
  EXPECT_EQ(once->particleCount(), 12);
  EXPECT_EQ(looping->particleCount(), 17);
  Step(4, DT);  // 1.7 s
  EXPECT_EQ(looping->particleCount(), 24);
}

TEST_F(ParticleSystemTest, StartDelayHoldsEmissionBack) {
  ParticleSystem* ps = Make([](ParticleSystem& p) {
    p.main.startDelay = 0.5f;
    p.emission.bursts = {{0.0f, 3}};
  });
  // 0.4 s is still inside the 0.5 s delay: the system counts as playing, but its time stays at 0.
  // The burst at time 0 is therefore measured from the end of the delay and appears by 0.6 s.
  Step(4, DT);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->time(), 0.0f);
  Step(2, DT);
  EXPECT_EQ(ps->particleCount(), 3);
}

TEST_F(ParticleSystemTest, ParticlesDieAtTheEndOfTheirLifetime) {
  ParticleSystem* ps = Make([](ParticleSystem& p) {
    p.main.startLifetime = 0.5f;
    p.emission.bursts = {{0.0f, 10}};
  });
  Step(5, DT);  // born on the first frame, 0.4 s old now
  ASSERT_EQ(ps->particleCount(), 10);
  for (const auto& p : ps->particles()) {
    EXPECT_NEAR(p.age, 0.4f, 1e-4f);
    EXPECT_EQ(p.lifetime, 0.5f);
  }
  // One more step would bring the age to about 0.5, right on the lifetime, where rounding decides;
  // the second takes it clearly past.
  Step(2, DT);
  EXPECT_EQ(ps->particleCount(), 0);
}

// What should remain once playback finishes. activeAfter is read only when existsAfter is true, so
// its value in the Destroy row has no effect.
struct StopActionCase {
  ParticleSystemStopAction action;
  bool activeAfter;
  bool existsAfter;
};
// Indexes the name table by the enumerator's numeric value, which requires the names to be in
// enumerator order starting from 0.
void PrintTo(const StopActionCase& c, std::ostream* os) {
  *os << EnumNames(c.action)[static_cast<int>(c.action)];
}

class ParticleStopActionTest : public ParticleSystemTest,
                               public testing::WithParamInterface<StopActionCase> {};

TEST_P(ParticleStopActionTest, FinishingEndsPlaybackAndAppliesTheStopAction) {
  const StopActionCase c = GetParam();
  ParticleSystem* ps = Make([&](ParticleSystem& p) {
    p.main.duration = 0.5f;
    p.main.startLifetime = 0.8f;
    p.main.stopAction = c.action;
    p.emission.bursts = {{0.0f, 3}};
  });
  // Tells whether the object still exists after the stop action. With Destroy, both the object and
  // ps are gone, so ps may be touched only inside the check on this reference.
  engine::Ref<GameObject> object(&ps->gameObject());
  Step(6, DT);
  EXPECT_TRUE(ps->isPlaying()) << "emission is over but the particles still live";
  EXPECT_FALSE(ps->isEmitting());
  // The burst is born at the end of the first frame, at 0.1 s, and lives 0.8 s, so it expires near
  // 0.9 s. The earlier check at 0.6 s falls after emission ended at 0.5 s but before that; these
  // steps reach 1.0 s.
  Step(4, DT);
  ASSERT_EQ(static_cast<bool>(object), c.existsAfter);
  if (object) {
    EXPECT_EQ(object->activeSelf(), c.activeAfter);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    ParticleStopActions, ParticleStopActionTest,
    testing::Values(StopActionCase{ParticleSystemStopAction::None, true, true},
                    StopActionCase{ParticleSystemStopAction::Disable, false, true},
                    StopActionCase{ParticleSystemStopAction::Destroy, false, false}),
    [](const testing::TestParamInfo<StopActionCase>& info) {
      // Becomes the suffix of the test's name, so it must be unique within the suite and made of
      // letters, digits and underscores.
      return std::string(EnumNames(info.param.action)[static_cast<int>(info.param.action)]);
    });

TEST_F(ParticleSystemTest, DisableAppliesOncePerPlayAndReactivationPlaysAgain) {
  ParticleSystem* ps = Make([](ParticleSystem& p) {
    p.main.duration = 0.3f;
    p.main.startLifetime = 0.2f;
    p.main.stopAction = ParticleSystemStopAction::Disable;
    p.emission.bursts = {{0.0f, 2}};
  });
  auto probe = std::make_unique<testsupport::Probe>();
  probe->label = "probe";
  GameObject& object = ps->gameObject();
  object.AddComponent(std::move(probe));
  // Drops whatever was journaled while the probe was attached, so the counts below start from
  // here. It is not cleared again, which is why the second play expects a total of 2.
  journal().clear();

  // 2 s is far beyond the roughly 0.3 s the effect needs, leaving many frames in which a stop
  // action applied repeatedly would show up.
  Step(20, DT);
  EXPECT_FALSE(object.activeSelf());
  EXPECT_EQ(Journaled("probe:OnDisable"), 1);

  // A pool reuses the effect by switching it back on.
  object.SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->time(), 0.0f);
  Step(1, DT);
  EXPECT_EQ(ps->particleCount(), 2);
  Step(20, DT);
  EXPECT_FALSE(object.activeSelf());
  EXPECT_EQ(Journaled("probe:OnDisable"), 2);
}

// At 5/s a particle appears only every other 0.1 s frame and dies on the next, so there are frames
// with nothing alive. An empty looping system must not be taken for a finished one, or the Disable
// action would switch its object off. The run covers 50 cycles of 0.2 s.
TEST_F(ParticleSystemTest, LoopingSystemNeverFinishes) {
  ParticleSystem* ps = Make([](ParticleSystem& p) {
    p.main.loop = true;
    p.main.duration = 0.2f;
    p.main.startLifetime = 0.05f;
    p.main.stopAction = ParticleSystemStopAction::Disable;
    p.emission.rateOverTime = 5;
  });
  for (int frame = 0; frame < 100; ++frame) {
    Step(1, DT);
    ASSERT_TRUE(ps->isPlaying()) << "frame " << frame;
    ASSERT_TRUE(ps->gameObject().activeSelf());
  }
  EXPECT_TRUE(ps->isEmitting());
}

TEST_F(ParticleSystemTest, DeactivationClearsAndReactivationRestarts) {
  ParticleSystem* ps = Make([](ParticleSystem& p) {
    p.main.duration = 2;
    p.emission.rateOverTime = 10;
  });
  Step(8, DT);
  ASSERT_EQ(ps->particleCount(), 8);
  ps->gameObject().SetActive(false);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0);

  ps->gameObject().SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_TRUE(ps->isEmitting());
  // 1.5 s fits in a fresh 2 s duration. Had the 0.8 s from before the deactivation been kept,
  // emission would have ended after 1.2 s with about 12 particles.
  Step(15, DT);
  EXPECT_EQ(ps->particleCount(), 15) << "the duration counts again from the reactivation";
  EXPECT_TRUE(ps->isEmitting());
}

TEST_F(ParticleSystemTest, WithoutPlayOnAwakeNothingHappensUntilPlay) {
  ParticleSystem* ps = Make([](ParticleSystem& p) {
    p.main.playOnAwake = false;
    p.emission.rateOverTime = 10;
  });
  Step(5, DT);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Play();
  Step(5, DT);
  EXPECT_EQ(ps->particleCount(), 5);
}

// The gentle system's particles live 0.5 s so that they can run out by themselves; the hard one
// keeps the 100 s lifetime, so its particles can vanish only by being cleared.
TEST_F(ParticleSystemTest, StopLetsParticlesFinishAndStopWithClearEndsAtOnce) {
  ParticleSystem* gentle = Make([](ParticleSystem& p) {
    p.main.startLifetime = 0.5f;
    p.emission.rateOverTime = 10;
  });
  ParticleSystem* hard = Make([](ParticleSystem& p) { p.emission.rateOverTime = 10; });
  Step(3, DT);
  gentle->Stop();
  hard->Stop(true);
  EXPECT_FALSE(gentle->isEmitting());
  EXPECT_TRUE(gentle->isPlaying());
  EXPECT_EQ(gentle->particleCount(), 3);
  EXPECT_FALSE(hard->isPlaying());
  EXPECT_EQ(hard->particleCount(), 0);

  // The three particles were born at 0.1, 0.2 and 0.3 s. At 0.5 s the oldest is 0.4 s old, so all
  // remain; five steps later the youngest is 0.7 s old and playback has ended with the last of
  // them.
  Step(2, DT);
  EXPECT_EQ(gentle->particleCount(), 3) << "no new particles after Stop";
  Step(5, DT);
  EXPECT_EQ(gentle->particleCount(), 0);
  EXPECT_FALSE(gentle->isPlaying());
  EXPECT_EQ(hard->particleCount(), 0);
}

TEST_F(ParticleSystemTest, ClearKeepsPlaying) {
  ParticleSystem* ps = Make([](ParticleSystem& p) { p.emission.rateOverTime = 10; });
  Step(4, DT);
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isEmitting());
  // Two frames at 10/s give exactly two new particles, so clearing neither stops emission nor
  // brings back the removed ones.
  Step(2, DT);
  EXPECT_EQ(ps->particleCount(), 2);
}

TEST_F(ParticleSystemTest, CapacityIsNeverExceeded) {
  ParticleSystem* ps = Make([](ParticleSystem& p) {
    p.main.maxParticles = 5;
    p.emission.rateOverTime = 1000;
    p.emission.bursts = {{0.0f, 50}};
  });
  // Demand is far above the cap of 5: the first frame asks for 50 from the burst and 100 from the
  // rate. The cap is checked after each frame, so an overshoot trimmed later would still fail.
  for (int frame = 0; frame < 10; ++frame) {
    Step(1, DT);
    ASSERT_LE(ps->particleCount(), 5);
  }
  EXPECT_EQ(ps->particleCount(), 5);

  // The limit is read live. Raising it lets the next frame fill the three free places; lowering it
  // to 3 removes particles already alive, from the count and from the vector alike.
  ps->main.maxParticles = 8;
  Step(1, DT);
  EXPECT_EQ(ps->particleCount(), 8);
  ps->main.maxParticles = 3;
  Step(1, DT);
  EXPECT_EQ(ps->particleCount(), 3);
  EXPECT_EQ(ps->particles().size(), 3u);
}

TEST_F(ParticleSystemTest, GravityPullsDownInWorldSpaceWhateverTheObjectsTurn) {
  // Returns a configure callback for the given space. The inner lambda captures space by value
  // because it is called after this one has returned.
  auto configure = [](ParticleSystemSimulationSpace space) {
    return [space](ParticleSystem& p) {
      p.main.gravityModifier = 1;
      p.main.startSpeed = 0;
      p.main.simulationSpace = space;
      p.emission.bursts = {{0.0f, 1}};
    };
  };
  ParticleSystem* local = Make(configure(ParticleSystemSimulationSpace::Local));
  ParticleSystem* inWorld = Make(configure(ParticleSystemSimulationSpace::World));
  // Forward turned to point down: a local-space particle must still fall along world -Y.
  local->transform().SetRotation(Quaternion::Euler(90, 0, 0));
  inWorld->transform().SetRotation(Quaternion::Euler(0, 0, 45));
  Step(1, DT);  // born
  Step(10, DT);
  // Speed starts at 0 and the birth frame adds none, so ten frames of 0.1 s give 9.81 m/s
  // downwards.
  const Vector3 expected{0, -9.81f * 10 * DT, 0};
  ASSERT_EQ(local->particleCount(), 1);
  ASSERT_EQ(inWorld->particleCount(), 1);
  // A local-space particle stores its velocity in the object's frame, so it has to be turned into
  // world space before the comparison; the world-space one is compared directly.
  const Vector3 localVelocity =
      local->transform().TransformDirection(local->particles()[0].velocity);
  EXPECT_PRED_FORMAT3(VecNear, localVelocity, expected, 1e-3f);
  EXPECT_PRED_FORMAT3(VecNear, inWorld->particles()[0].velocity, expected, 1e-3f);
  // The exact fall over 1 s is 4.9, and stepping in 0.1 s frames gives about 4.4 or 5.4 depending
  // on whether position or velocity is updated first; the bound accepts either.
  EXPECT_LT(inWorld->particles()[0].position.y, -4.0f);
}

struct ForceCase {
  bool enabled;
  float multiplier;
  float expectedX;
};
void PrintTo(const ForceCase& c, std::ostream* os) {
  *os << (c.enabled ? "enabled" : "disabled") << " x" << c.multiplier;
}

class ParticleExternalForceTest : public ParticleSystemTest,
                                  public testing::WithParamInterface<ForceCase> {};

TEST_P(ParticleExternalForceTest, ExternalAccelerationAppliesOnlyWhenEnabled) {
  const ForceCase c = GetParam();
  ParticleSystem* ps = Make([&](ParticleSystem& p) {
    p.main.startSpeed = 0;
    p.externalForces.enabled = c.enabled;
    p.externalForces.multiplier = c.multiplier;
    p.emission.bursts = {{0.0f, 1}};
  });
  Step(1, DT);
  // An acceleration counts for one frame only and must be added again before each step. Ten frames
  // of 1 * 0.1 s give a speed of 1.0, or 2.5 with the multiplier; if earlier pushes were kept, the
  // first sum would grow to 5.5.
  for (int frame = 0; frame < 10; ++frame) {
    ps->AddExternalAcceleration({1, 0, 0});  // a force field pushing every frame
    Step(1, DT);
  }
  ASSERT_EQ(ps->particleCount(), 1);
  EXPECT_NEAR(ps->particles()[0].velocity.x, c.expectedX, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(ParticleForces, ParticleExternalForceTest,
                         testing::Values(ForceCase{false, 1, 0}, ForceCase{true, 1, 1.0f},
                                         ForceCase{true, 2.5f, 2.5f}));

TEST_F(ParticleSystemTest, LocalParticlesRideAlongWorldParticlesStayBehind) {
  auto configure = [](ParticleSystemSimulationSpace space) {
    return [space](ParticleSystem& p) {
      p.main.startSpeed = 0;
      p.main.simulationSpace = space;
      p.emission.bursts = {{0.0f, 1}};
    };
  };
  ParticleSystem* local = Make(configure(ParticleSystemSimulationSpace::Local));
  ParticleSystem* inWorld = Make(configure(ParticleSystemSimulationSpace::World));
  // The objects move before the first step, so both particles are born at x = 10. The second move,
  // to x = 20, then separates the two spaces: the local position is mapped through the transform
  // and follows, while the world position is read as it is and stays.
  local->transform().SetPosition({10, 0, 0});
  inWorld->transform().SetPosition({10, 0, 0});
  Step(1, DT);
  local->transform().SetPosition({20, 0, 0});
  inWorld->transform().SetPosition({20, 0, 0});
  Step(1, DT);
  EXPECT_PRED_FORMAT3(VecNear, local->transform().TransformPoint(local->particles()[0].position),
                      (Vector3{20, 0, 0}), 1e-4f);
  EXPECT_PRED_FORMAT3(VecNear, inWorld->particles()[0].position, (Vector3{10, 0, 0}), 1e-4f);
}

TEST_F(ParticleSystemTest, ColourAndSizeFollowTheParticlesLife) {
  ParticleSystem* ps = Make([](ParticleSystem& p) {
    p.main.startLifetime = 1;
    p.main.startSize = 2;
    p.main.startColor = {1, 0.5f, 0, 1};
    p.colorOverLifetime.enabled = true;
    p.colorOverLifetime.start = Color::white();
    p.colorOverLifetime.end = {0, 1, 1, 0};
    p.sizeOverLifetime.enabled = true;
    p.sizeOverLifetime.start = 1;
    p.sizeOverLifetime.end = 0;
    p.emission.bursts = {{0.0f, 1}};
  });
  Step(1, DT);
  ASSERT_EQ(ps->particleCount(), 1);
  EXPECT_FLOAT_EQ(ps->particles()[0].size, 2);
  Step(5, DT);  // half-way
  // At age 0.5 of 1 s the gradient is halfway from white to (0, 1, 1, 0), that is (0.5, 1, 1,
  // 0.5). Multiplied by the start colour (1, 0.5, 0, 1) it gives (0.5, 0.5, 0, 0.5); the size is 2
  // * 0.5 = 1. The curves scale the start values rather than replace them.
  const engine::Particle& p = ps->particles()[0];
  EXPECT_NEAR(p.size, 1, 1e-4f);
  EXPECT_NEAR(p.color.r, 0.5f, 1e-4f);
  EXPECT_NEAR(p.color.g, 0.5f, 1e-4f);
  EXPECT_NEAR(p.color.b, 0, 1e-4f);
  EXPECT_NEAR(p.color.a, 0.5f, 1e-4f);
}

struct ShapeCase {
  ParticleSystemShapeType shape;
  const char* name;
};
void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

class ParticleShapeTest : public ParticleSystemTest,
                          public testing::WithParamInterface<ShapeCase> {};

// One set of dimensions serves all the shapes, and each case checks only what applies to it. Start
// speed 1 makes the velocity a unit direction, and the object is never moved or turned, so
// positions are relative to the origin and the shape's axis is +Z.
TEST_P(ParticleShapeTest, ParticlesAreBornInsideTheShapeHeadingOutOfIt) {
  const ShapeCase c = GetParam();
  ParticleSystem* ps = Make([&](ParticleSystem& p) {
    p.main.startSpeed = 1;
    p.shape.enabled = true;
    p.shape.shapeType = c.shape;
    p.shape.radius = 2;
    p.shape.angle = 30;
    p.shape.boxSize = {1, 2, 3};
    p.emission.bursts = {{0.0f, 200}};
  });
  // Born at the end of the frame, so the positions are where the shape put them.
  Step(1, DT);
  ASSERT_EQ(ps->particleCount(), 200);
  // A direction within 30 degrees of the axis has a z of at least cos 30, about 0.866, because it
  // has unit length. The small margin absorbs rounding.
  const float cosLimit = std::cos(30 * engine::Mathf::Deg2Rad) - 1e-4f;
  for (const auto& p : ps->particles()) {
    const Vector3 pos = p.position;
    const Vector3 dir = p.velocity;
    ASSERT_NEAR(Magnitude(dir), 1, 1e-4f);
    switch (c.shape) {
      case ParticleSystemShapeType::Sphere:
        ASSERT_LE(Magnitude(pos), 2 + 1e-4f);
        ASSERT_GE(Dot(pos, dir), -1e-4f) << "heading away from the centre";
        break;
      case ParticleSystemShapeType::Hemisphere:
        ASSERT_LE(Magnitude(pos), 2 + 1e-4f);
        ASSERT_GE(pos.z, -1e-4f);
        ASSERT_GE(dir.z, -1e-4f);
        break;
      // Particles start on a flat disc at z = 0. The dot product of the sideways parts of position
      // and direction must not be negative, or the stream would cross over the axis.
      case ParticleSystemShapeType::Cone:
        ASSERT_NEAR(pos.z, 0, 1e-4f);
        ASSERT_LE(Magnitude(pos), 2 + 1e-4f);
        ASSERT_GE(dir.z, cosLimit) << "within the cone's angle";
        ASSERT_GE(pos.x * dir.x + pos.y * dir.y, -1e-4f) << "widening, not narrowing";
        break;
      // boxSize holds full edge lengths, so 1, 2 and 3 allow half of each to either side of the
      // centre. The direction is always forward, wherever in the box a particle starts.
      case ParticleSystemShapeType::Box:
        ASSERT_LE(std::fabs(pos.x), 0.5f);
        ASSERT_LE(std::fabs(pos.y), 1.0f);
        ASSERT_LE(std::fabs(pos.z), 1.5f);
        ASSERT_PRED_FORMAT3(VecNear, dir, Vector3::forward(), 1e-4f);
        break;
      case ParticleSystemShapeType::Circle:
        ASSERT_NEAR(pos.z, 0, 1e-4f);
        ASSERT_NEAR(dir.z, 0, 1e-4f);
        ASSERT_LE(Magnitude(pos), 2 + 1e-4f);
        ASSERT_GE(Dot(pos, dir), -1e-4f);
        break;
    }
  }
  // Spread, not all from one spot.
  const auto [lo, hi] =
      std::minmax_element(ps->particles().begin(), ps->particles().end(),
                          [](const auto& a, const auto& b) { return a.position.x < b.position.x; });
  // The narrowest shape along x is the box, 1 unit wide, so 200 spread particles clear this bound
  // easily while a single birth point gives 0.
  EXPECT_GT(hi->position.x - lo->position.x, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    ParticleShapes, ParticleShapeTest,
    testing::Values(ShapeCase{ParticleSystemShapeType::Sphere, "Sphere"},
                    ShapeCase{ParticleSystemShapeType::Hemisphere, "Hemisphere"},
                    ShapeCase{ParticleSystemShapeType::Cone, "Cone"},
                    ShapeCase{ParticleSystemShapeType::Box, "Box"},
                    ShapeCase{ParticleSystemShapeType::Circle, "Circle"}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// Both systems have equal settings and stand at the origin, so their first particles can differ
// only through the random values each one draws.
TEST_F(ParticleSystemTest, CopiesOfOneEffectDoNotRepeatEachOther) {
  auto configure = [](ParticleSystem& p) {
    p.shape.enabled = true;
    p.shape.shapeType = ParticleSystemShapeType::Sphere;
    p.emission.bursts = {{0.0f, 4}};
  };
  ParticleSystem* a = Make(configure, "a");
  ParticleSystem* b = Make(configure, "b");
  Step(1, DT);
  EXPECT_NE(a->particles()[0].position, b->particles()[0].position);
}

TEST_F(ParticleSystemTest, InstantiatedCopyOfAPrefabKeepsEverySetting) {
  // Values here are chosen away from the defaults where the next test shows them, such as 40
  // particles against 100 and speed 3 against 5, so a setting lost in loading or copying cannot
  // pass unnoticed.
  auto* prefab = static_cast<engine::Prefab*>(AddAsset("prefabs/sparks.prefab.json", R"({
    "type": "Prefab",
    "root": {"name": "sparks", "components": [{
      "type": "ParticleSystem",
      "main": {"duration": 0.75, "loop": true, "playOnAwake": true, "stopAction": "Destroy",
               "startDelay": 0.25, "startLifetime": 2.5, "startSpeed": 3, "startSize": 0.4,
               "startColor": [1, 0.5, 0.25, 1], "gravityModifier": 0.3, "maxParticles": 40,
               "simulationSpace": "World"},
      "emission": {"enabled": true, "rateOverTime": 12, "bursts": [{"time": 0.1, "count": 6},
                                                                  {"time": 0.5, "count": 9}]},
      "shape": {"enabled": true, "shapeType": "Box", "radius": 0.5, "angle": 10,
                "boxSize": [1, 2, 3]},
      "colorOverLifetime": {"enabled": true, "start": [1, 1, 1, 1], "end": [1, 0, 0, 0]},
      "sizeOverLifetime": {"enabled": true, "start": 1, "end": 0.2},
      "externalForces": {"enabled": true, "multiplier": 4}
    }]}
  })"));
  ASSERT_NE(prefab, nullptr);
  auto* copy = world_->Instantiate(*prefab->root())->GetComponent<ParticleSystem>();
  ASSERT_NE(copy, nullptr);

  EXPECT_EQ(copy->main.duration, 0.75f);
  EXPECT_TRUE(copy->main.loop);
  EXPECT_EQ(copy->main.stopAction, ParticleSystemStopAction::Destroy);
  EXPECT_EQ(copy->main.startDelay, 0.25f);
  EXPECT_EQ(copy->main.startLifetime, 2.5f);
  EXPECT_EQ(copy->main.startSpeed, 3.0f);
  EXPECT_EQ(copy->main.startSize, 0.4f);
  EXPECT_EQ(copy->main.startColor, (Color{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(copy->main.gravityModifier, 0.3f);
  EXPECT_EQ(copy->main.maxParticles, 40);
  EXPECT_EQ(copy->main.simulationSpace, ParticleSystemSimulationSpace::World);
  EXPECT_EQ(copy->emission.rateOverTime, 12.0f);
  ASSERT_EQ(copy->emission.bursts.size(), 2u);
  EXPECT_EQ(copy->emission.bursts[1].time, 0.5f);
  EXPECT_EQ(copy->emission.bursts[1].count, 9);
  EXPECT_EQ(copy->shape.shapeType, ParticleSystemShapeType::Box);
  EXPECT_EQ(copy->shape.boxSize, (Vector3{1, 2, 3}));
  EXPECT_EQ(copy->shape.angle, 10.0f);
  EXPECT_TRUE(copy->colorOverLifetime.enabled);
  EXPECT_EQ(copy->colorOverLifetime.end, (Color{1, 0, 0, 0}));
  EXPECT_EQ(copy->sizeOverLifetime.end, 0.2f);
  EXPECT_TRUE(copy->externalForces.enabled);
  EXPECT_EQ(copy->externalForces.multiplier, 4.0f);

  EXPECT_TRUE(copy->isPlaying()) << "woken and started by Instantiate";
  // The burst at 0.1 s has passed and the one at 0.5 s has not. The rate gives 12 * 0.15 = 1.8, of
  // which one particle is whole, and nothing has reached its 2.5 s lifetime.
  Step(4, DT);  // 0.4 s: 0.15 s past the delay
  EXPECT_EQ(copy->particleCount(), 6 + 1) << "the 0.1 s burst and 12/s over 0.15 s";
}

// Covers both kinds of omission: other keys left out of a section that is present, and sections
// left out altogether.
TEST_F(ParticleSystemTest, MinimalPrefabKeepsTheDefaults) {
  auto* prefab = static_cast<engine::Prefab*>(AddAsset("prefabs/puff.prefab.json", R"({
    "type": "Prefab",
    "root": {"name": "puff", "components": [{"type": "ParticleSystem", "main": {"duration": 0.6}}]}
  })"));
  ASSERT_NE(prefab, nullptr);
  auto* copy = world_->Instantiate(*prefab->root())->GetComponent<ParticleSystem>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->main.duration, 0.6f);
  EXPECT_EQ(copy->main.maxParticles, 100);
  EXPECT_EQ(copy->main.startSpeed, 5.0f);
  EXPECT_EQ(copy->emission.rateOverTime, 10.0f);
  EXPECT_TRUE(copy->shape.enabled);
  EXPECT_FALSE(copy->externalForces.enabled);
}

TEST_F(ParticleSystemTest, HugeCountsAndTimesInATemplateAreClampedWithTheFileAndField) {
  engine::AssetDatabase fixtures(PIANOPATH_TEST_FIXTURES "/assets");
  engine::LogCapture quiet;
  auto* prefab = fixtures.Load<engine::Prefab>("prefabs/fx_huge.prefab.json");
  ASSERT_NE(prefab, nullptr) << "clamped, the template is still usable";
  // Compares the problems as text, so each must name the file, the path to the field, the allowed
  // range, the value found and the value used. The matcher accepts any order but exactly these
  // eight entries, so an extra or missing report fails too.
  std::vector<std::string> problems;
  for (const engine::AssetError& e : fixtures.errors()) problems.push_back(e.ToString());
  const std::string at = "prefabs/fx_huge.prefab.json: /root/components/0/";
  EXPECT_THAT(problems, testing::UnorderedElementsAre(
      at + "main/duration: expected a value from 0 to 3600, got 1e+38; 3600 is used",
      at + "main/startLifetime: expected a value from 0 to 3600, got 1e+38; 3600 is used",
      at + "main/maxParticles: expected a value from 0 to 10000, got 2147483647; 10000 is used",
      at + "emission/rateOverTime: expected a value from 0 to 100000, got 1e+38; 100000 is used",
      at + "emission/bursts/0/count: expected a value from 0 to 10000, got 2147483647; 10000 is used",
      at + "emission/bursts/1/count: expected a value from 0 to 10000, got 2147483647; 10000 is used",
      at + "emission/bursts/2/time: expected a value from 0 to 3600, got -1e+38; 0 is used",
      at + "emission/bursts/2/count: expected a value from 0 to 10000, got -2147483648; 0 is used"));

  auto* fx = world_->Instantiate(*prefab->root())->GetComponent<ParticleSystem>();
  ASSERT_NE(fx, nullptr);
  // The clamped values must also be usable at run time: the first frame's demand already exceeds
  // the capacity, and the count settles on it.
  Step(3, DT);
  EXPECT_EQ(fx->particleCount(), ParticleSystem::MAX_PARTICLES);
}

TEST_F(ParticleSystemTest, CountsSetFromCodeStopAtTheCapacity) {
  // Bounds at load do not cover code; emitting still must not overflow on the way to an int.
  ParticleSystem* ps = Make([](ParticleSystem& p) {
    p.main.maxParticles = std::numeric_limits<int>::max();
    p.main.loop = true;
    p.emission.rateOverTime = std::numeric_limits<float>::max();
    p.emission.bursts = {{0.0f, std::numeric_limits<int>::max()}, {0.0f, std::numeric_limits<int>::max()}};
  });
  // Two bursts of the largest int overflow when added as ints, and the largest float times 0.1 s
  // is far beyond what an int can hold, so the demand has to be limited before it is converted.
  Step(1, DT);
  EXPECT_EQ(ps->particleCount(), ParticleSystem::MAX_PARTICLES);
  // The bursts at time 0 have already fired and the 5 s cycle is nowhere near its end, so only the
  // rate can refill the emptied system.
  ps->Clear();
  Step(1, DT);
  EXPECT_EQ(ps->particleCount(), ParticleSystem::MAX_PARTICLES) << "the rate alone fills it";
}

}  // namespace
