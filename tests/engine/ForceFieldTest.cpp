/*
 * Steps particle systems beside force fields and compares the single particle's velocity and
 * position with values worked out by hand. MakeSystem and MakeField set the scene, Emit runs the
 * step in which the particle is born, and only later steps apply forces, so expected values count
 * steps from after Emit. In each of those steps the velocity changes before the position does. The
 * tests cover pull, falloff, drag, the kill radius, simulation space, layers, switching on and
 * off, and loading from data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "engine/assets/Prefab.h"
#include "engine/particles/ForceField.h"
#include "engine/particles/ParticleSystem.h"
#include "support/EngineFixture.h"
#include "support/MathAssertions.h"

using engine::ForceFalloff;
using engine::ForceField;
using engine::GameObject;
using engine::ParticleSystem;
using engine::ParticleSystemSimulationSpace;
using engine::Quaternion;
using engine::Vector3;
using testsupport::VecNear;

namespace {

// An eighth of a second is exact in binary, which keeps rounding out of the expected values, and
// eight steps make one second.
constexpr float DT = 0.125f;

class ForceFieldTest : public testsupport::EngineFixture {
 protected:
  // One still particle born at the system's origin on the first step, living long, with the
  // external-forces module on unless the test says otherwise.
  ParticleSystem* MakeSystem(const std::function<void(ParticleSystem&)>& configure = {},
                             Vector3 position = {}) {
    GameObject* object = world_->CreateGameObject("fx");
    object->transform().SetPosition(position);
    // The system is added while its object is inactive, so it does not start on default settings;
    // SetActive(true) below starts it once everything is in place.
    object->SetActive(false);
    auto* ps = object->AddComponent<ParticleSystem>();
    // The longest run here is about five seconds, so neither the end of the lifetime nor a second
    // round of the burst can change the particle count.
    ps->main.startLifetime = 100;
    ps->main.duration = 50;
    ps->main.startSpeed = 0;
    ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
    ps->emission.rateOverTime = 0;
    // With no steady rate, one burst of one at time zero gives exactly the single particle that
    // Only expects.
    ps->emission.bursts = {{0.0f, 1}};
    ps->shape.enabled = false;
    ps->externalForces.enabled = true;
    // Runs last, so a test can override any of the settings above.
    if (configure) configure(*ps);
    object->SetActive(true);
    return ps;
  }

  // Unlike in MakeSystem, configure is required: calling an empty std::function throws. The field
  // is already active when it runs.
  ForceField* MakeField(Vector3 position, const std::function<void(ForceField&)>& configure) {
    GameObject* object = world_->CreateGameObject("field");
    object->transform().SetPosition(position);
    auto* field = object->AddComponent<ForceField>();
    configure(*field);
    return field;
  }

  // The particle is born during the first step and feels the fields from the next one on.
  void Emit() { Step(1, DT); }

  // Callers read what they need at once and do not keep the reference across a step.
  static const engine::Particle& Only(const ParticleSystem& ps) {
    EXPECT_EQ(ps.particleCount(), 1);
    return ps.particles()[0];
  }
  // Positions are stored in the system's simulation space, so local ones go through the object's
  // transform before they can be compared with world ones.
  static Vector3 WorldPosition(const ParticleSystem& ps) {
    const Vector3 p = Only(ps).position;
    return ps.main.simulationSpace == ParticleSystemSimulationSpace::Local
               ? ps.transform().TransformPoint(p)
               : p;
  }
};

// Reward particles flying into the currency label.
TEST_F(ForceFieldTest, PullsParticlesInAndRemovesThemAtTheKillRadius) {
  MakeField({10, 0, 0}, [](ForceField& f) {
    f.strength = 20;
    f.killRadius = 0.5f;
  });
  ParticleSystem* pulled = MakeSystem();
  ParticleSystem* untouched =
      MakeSystem([](ParticleSystem& p) { p.externalForces.enabled = false; });
  Emit();
  Step(1, DT);
  // One step gives a velocity of 20 × 0.125 = 2.5 and a position of 2.5 × 0.125 = 0.3125. The
  // position already uses the new velocity; moving first would leave the particle at 0.
  EXPECT_PRED_FORMAT3(VecNear, Only(*pulled).velocity, (Vector3{20 * DT, 0, 0}), 1e-5f);
  EXPECT_PRED_FORMAT3(VecNear, Only(*pulled).position, (Vector3{20 * DT * DT, 0, 0}), 1e-5f);

  // Starts at 1 for the step already taken above. The limit of 40 ends the loop if the particle is
  // never removed.
  int steps = 1;
  while (pulled->particleCount() > 0 && steps < 40) {
    EXPECT_LT(Only(*pulled).position.x, 9.5f) << "alive only outside the kill radius";
    Step(1, DT);
    ++steps;
  }
  // The last step would run from 8.75 to 11.25, which is outside the radius of 0.5 again, so the
  // particle dies because its path crosses the sphere, not because of where it would end.
  EXPECT_EQ(pulled->particleCount(), 0) << "reached the centre and died";
  // After n steps x = 20 DT² n(n + 1) / 2: 8.75 after the 7th, past the centre in the 8th.
  EXPECT_EQ(steps, 8);
  ASSERT_EQ(untouched->particleCount(), 1);
  EXPECT_EQ(Only(*untouched).position, Vector3::zero()) << "the module is off";
}

struct PullCase {
  const char* name;
  ForceFalloff falloff;
  float strength;
  // 0 means no limit. A particle exactly at the range still feels the field.
  float range;
  float distance;
  float multiplier;
  float expectedAcceleration;  // toward the centre
};
void PrintTo(const PullCase& c, std::ostream* os) {
  *os << c.name;
}

class ForceFieldPullTest : public ForceFieldTest, public testing::WithParamInterface<PullCase> {};

TEST_P(ForceFieldPullTest, AccelerationFollowsStrengthRangeFalloffAndMultiplier) {
  const PullCase& c = GetParam();
  MakeField({0, c.distance, 0}, [&](ForceField& f) {
    f.strength = c.strength;
    f.range = c.range;
    f.falloff = c.falloff;
  });
  ParticleSystem* ps =
      MakeSystem([&](ParticleSystem& p) { p.externalForces.multiplier = c.multiplier; });
  Emit();
  Step(1, DT);
  // The pull is taken at the distance before the particle moves, so one step yields exactly the
  // acceleration times DT.
  EXPECT_PRED_FORMAT3(VecNear, Only(*ps).velocity, (Vector3{0, c.expectedAcceleration * DT, 0}),
                      1e-5f);
}

// Linear falloff gives strength × (1 - distance / range): 8 × (1 - 4/8) = 4 and 8 × (1 - 1/8) = 7,
// and without a range it leaves the strength whole. Inverse square divides by the squared
// distance, 8 / 16 = 0.5, but within one unit it stays at the full 8 instead of growing without
// bound.
INSTANTIATE_TEST_SUITE_P(
    Fields, ForceFieldPullTest,
    testing::Values(
        PullCase{"no falloff, unlimited", ForceFalloff::None, 8, 0, 4, 1, 8},
        PullCase{"no falloff, far away", ForceFalloff::None, 8, 0, 400, 1, 8},
        PullCase{"beyond the range", ForceFalloff::None, 8, 3, 4, 1, 0},
        PullCase{"at the edge of the range", ForceFalloff::None, 8, 4, 4, 1, 8},
        PullCase{"linear, halfway out", ForceFalloff::Linear, 8, 8, 4, 1, 4},
        PullCase{"linear, near the centre", ForceFalloff::Linear, 8, 8, 1, 1, 7},
        PullCase{"linear without a range", ForceFalloff::Linear, 8, 0, 4, 1, 8},
        PullCase{"inverse square", ForceFalloff::InverseSquare, 8, 0, 4, 1, 0.5f},
        PullCase{"inverse square within a unit", ForceFalloff::InverseSquare, 8, 0, 0.5f, 1, 8},
        PullCase{"inverse square beyond the range", ForceFalloff::InverseSquare, 8, 3, 4, 1, 0},
        PullCase{"multiplier", ForceFalloff::None, 8, 0, 4, 2.5f, 20},
        PullCase{"multiplier 0", ForceFalloff::None, 8, 0, 4, 0, 0},
        PullCase{"negative strength pushes", ForceFalloff::None, -8, 0, 4, 1, -8}),
    [](const testing::TestParamInfo<PullCase>& info) { return std::to_string(info.index); });

TEST_F(ForceFieldTest, SeveralFieldsAddUp) {
  MakeField({4, 0, 0}, [](ForceField& f) { f.strength = 3; });
  MakeField({0, -4, 0}, [](ForceField& f) { f.strength = 5; });
  ParticleSystem* ps = MakeSystem();
  Emit();
  Step(1, DT);
  // The fields lie on different axes, so each one's share can be read separately: 0.375 along x
  // and -0.625 along y.
  EXPECT_PRED_FORMAT3(VecNear, Only(*ps).velocity, (Vector3{3 * DT, -5 * DT, 0}), 1e-5f);
}

// Drag is the share of speed lost per second, with the multiplier in the exponent: speed = 4 × (1
// - drag)^(multiplier × seconds). A drag of 0.5 leaves 2 after one second, and doubled by the
// multiplier it leaves 4 × 0.25 = 1.
struct DragCase {
  const char* name;
  float drag;
  float range;
  float multiplier;
  float speedAfterOneSecond;
};
void PrintTo(const DragCase& c, std::ostream* os) {
  *os << c.name;
}

class ForceFieldDragTest : public ForceFieldTest, public testing::WithParamInterface<DragCase> {};

TEST_P(ForceFieldDragTest, DragSlowsParticlesInsideTheRange) {
  const DragCase& c = GetParam();
  // Sideways from the particle's path, so that it neither pulls along the path nor kills.
  MakeField({0, 10, 0}, [&](ForceField& f) {
    f.strength = 0;
    f.drag = c.drag;
    // The field is 10 units away at the closest, so a range of 5 never reaches the particle, while
    // 0 has no limit.
    f.range = c.range;
  });
  ParticleSystem* ps = MakeSystem([&](ParticleSystem& p) {
    p.main.startSpeed = 4;  // along +Z
    p.externalForces.multiplier = c.multiplier;
  });
  Emit();
  Step(8, DT);
  EXPECT_NEAR(Only(*ps).velocity.z, c.speedAfterOneSecond, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Fields, ForceFieldDragTest,
                         testing::Values(DragCase{"half per second", 0.5f, 0, 1, 2},
                                         DragCase{"stops at once", 1, 0, 1, 0},
                                         DragCase{"none", 0, 0, 1, 4},
                                         DragCase{"out of range", 0.5f, 5, 1, 4},
                                         DragCase{"doubled by the multiplier", 0.5f, 0, 2, 1}),
                         [](const testing::TestParamInfo<DragCase>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // index stands in for case names with spaces; PrintTo still shows the
                           // name on failure.
                           return std::to_string(info.index);
                         });

TEST_F(ForceFieldTest, AFastParticleCannotJumpOverTheKillRadius) {
  MakeField({0, 0, 5}, [](ForceField& f) {
    f.strength = 0;
    f.killRadius = 0.5f;
  });
  MakeField({3, 0, 5}, [](ForceField& f) {
    f.strength = 0;
    f.killRadius = 0.5f;  // one step's path passes 1.5 units from this one
  });
  ParticleSystem* throughTheCentre = MakeSystem([](ParticleSystem& p) { p.main.startSpeed = 100; });
  // Runs midway between the two fields, 1.5 from each centre, so a test of the path that is too
  // generous would remove it.
  ParticleSystem* passingBy =
      MakeSystem([](ParticleSystem& p) { p.main.startSpeed = 100; }, {1.5f, 0, 0});
  Emit();
  Step(1, DT);  // 12.5 units in one step: straight over the first centre
  EXPECT_EQ(throughTheCentre->particleCount(), 0);
  EXPECT_EQ(passingBy->particleCount(), 1);
}

// Local particles ride along with their object; the field acts where they are in the world.
TEST_F(ForceFieldTest, LocalParticlesFeelTheFieldWhereTheyAreInTheWorld) {
  MakeField({10, 0, 0}, [](ForceField& f) { f.strength = 8; });
  auto place = [](ParticleSystemSimulationSpace space) {
    // Captures the space by value, because the returned function is called after place has
    // returned.
    return [space](ParticleSystem& p) {
      p.main.simulationSpace = space;
      // Rotation and scale make the local axes differ from the world's, so a pull applied without
      // conversion would send the local particle the wrong way or at the wrong speed.
      p.transform().SetRotation(Quaternion::Euler(0, 90, 30));
      p.transform().SetLocalScale({2, 2, 2});
    };
  };
  ParticleSystem* local = MakeSystem(place(ParticleSystemSimulationSpace::Local), {20, 0, 0});
  ParticleSystem* world = MakeSystem(place(ParticleSystemSimulationSpace::World), {20, 0, 0});
  Emit();
  Step(4, DT);
  // After n steps x = 20 - 8 DT² n(n + 1) / 2, whichever space the particle is kept in.
  const Vector3 expected{18.75f, 0, 0};
  EXPECT_PRED_FORMAT3(VecNear, WorldPosition(*world), WorldPosition(*local), 1e-4f);
  EXPECT_LT(WorldPosition(*world).x, 20);
  // Four steps give 8 × DT² × 10 = 1.25, so the particle has come from 20 to 18.75.
  EXPECT_PRED_FORMAT3(VecNear, WorldPosition(*world), expected, 1e-4f);

  // Carried past the field, the local particle turns back toward it; the world one stays.
  local->transform().SetPosition({0, 0, 0});
  world->transform().SetPosition({0, 0, 0});
  const Vector3 before = WorldPosition(*local);
  // Moving the object by -20 carries the local particle from 18.75 to -1.25, across to the other
  // side of the field.
  ASSERT_LT(before.x, 10);
  const float worldSpeed = Only(*world).velocity.x;
  // Both start with a velocity of -4 and gain 1 per step. The local one turns round and reaches
  // +4, so fewer than five steps would not show it. The world one reaches -12 at x = 10.25, just
  // short of the centre, where the pull would reverse.
  Step(8, DT);
  // A local particle's velocity lies along the object's turned axes, so its x has no meaning in
  // the world until it is rotated back.
  const Vector3 localVelocity = local->transform().TransformDirection(Only(*local).velocity);
  EXPECT_GT(localVelocity.x, 0) << "pulled toward x = 10 from x = " << before.x;
  EXPECT_LT(Only(*world).velocity.x, worldSpeed) << "still pulled back toward x = 10";
}

// The finish screen's reward particles switch their forces on a moment after they start.
TEST_F(ForceFieldTest, EnablingTheModuleMidFlightTakesEffectOnTheNextStep) {
  MakeField({0, 0, 10}, [](ForceField& f) { f.strength = 16; });
  ParticleSystem* ps = MakeSystem([](ParticleSystem& p) { p.externalForces.enabled = false; });
  Emit();
  Step(3, DT);
  EXPECT_EQ(Only(*ps).velocity, Vector3::zero());
  ps->externalForces.enabled = true;
  Step(1, DT);
  EXPECT_PRED_FORMAT3(VecNear, Only(*ps).velocity, (Vector3{0, 0, 16 * DT}), 1e-5f);
  ps->externalForces.enabled = false;
  Step(2, DT);
  EXPECT_PRED_FORMAT3(VecNear, Only(*ps).velocity, (Vector3{0, 0, 16 * DT}), 1e-5f)
      << "off again: it coasts";
}

TEST_F(ForceFieldTest, OnlyEnabledFieldsOnTheInfluenceLayersAct) {
  // Far away, so that the pull keeps its direction while the particle drifts.
  ForceField* onFive = MakeField({400, 0, 0}, [](ForceField& f) { f.strength = 2; });
  onFive->gameObject().layer = 5;
  ForceField* onZero = MakeField({0, 400, 0}, [](ForceField& f) { f.strength = 3; });
  // The mask has one bit per layer, so 1 << 5 admits the field on layer 5 and shuts out the one on
  // layer 0. The default mask used by the next system admits both.
  ParticleSystem* fiveOnly =
      MakeSystem([](ParticleSystem& p) { p.externalForces.influenceLayerMask = 1 << 5; });
  ParticleSystem* all = MakeSystem();
  Emit();
  Step(1, DT);
  EXPECT_PRED_FORMAT3(VecNear, Only(*fiveOnly).velocity, (Vector3{2 * DT, 0, 0}), 1e-5f);
  EXPECT_PRED_FORMAT3(VecNear, Only(*all).velocity, (Vector3{2 * DT, 3 * DT, 0}), 1e-5f);

  // Covers both ways to silence a field: disabling the component and deactivating its object.
  onFive->SetEnabled(false);
  onZero->gameObject().SetActive(false);
  Vector3 before = Only(*all).velocity;
  Step(1, DT);
  EXPECT_EQ(Only(*all).velocity, before) << "disabled and inactive fields let go";

  onFive->SetEnabled(true);
  onZero->gameObject().SetActive(true);
  world_->Destroy(&onFive->gameObject());
  Step(1, DT);  // gone at the end of this frame
  // The baseline is taken only after the step in which the field is destroyed, since that step may
  // still include its pull.
  before = Only(*all).velocity;
  Step(1, DT);
  // The looser tolerance allows for the particle having drifted along x, which tilts the pull of
  // the remaining field slightly away from +Y.
  EXPECT_PRED_FORMAT3(VecNear, Only(*all).velocity, (before + Vector3{0, 3 * DT, 0}), 1e-3f)
      << "the destroyed field pulls no more, the reactivated one pulls again";
}

TEST_F(ForceFieldTest, FieldsAndTheModuleComeFromData) {
  auto* prefab = static_cast<engine::Prefab*>(AddAsset("prefabs/reward.prefab.json", R"({
    "type": "Prefab",
    "root": {"name": "Reward", "components": [
      {"type": "ParticleSystem",
       "main": {"startSpeed": 0, "startLifetime": 100, "simulationSpace": "World"},
       "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "count": 1}]},
       "shape": {"enabled": false},
       "externalForces": {"enabled": true, "multiplier": 2, "influenceLayerMask": 1}}
    ], "children": [
      {"name": "Label", "position": [0, 6, 0], "components": [
        {"type": "ForceField", "strength": 3, "range": 50, "falloff": "Linear", "drag": 0.25,
         "killRadius": 0.75}
      ]}
    ]}
  })"));
  ASSERT_NE(prefab, nullptr);
  EXPECT_TRUE(assets_.errors().empty());
  GameObject* copy = world_->Instantiate(*prefab->root());
  auto* field = copy->transform().Find("Label")->gameObject().GetComponent<ForceField>();
  auto* ps = copy->GetComponent<ParticleSystem>();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->falloff, ForceFalloff::Linear);
  EXPECT_EQ(field->range, 50);
  EXPECT_EQ(field->drag, 0.25f);
  EXPECT_EQ(field->killRadius, 0.75f);
  // Bit 0 stands for layer 0, where Label sits by default, so the mask lets this field through.
  EXPECT_EQ(ps->externalForces.influenceLayerMask, 1);
  Emit();
  Step(1, DT);
  // 3 × (1 - 6/50) × 2, braked by (1 - 0.25)^(2 × DT).
  const float expected = 3 * (1 - 6.0f / 50) * 2 * DT * std::pow(0.75f, 2 * DT);
  // The pull gives 3 × 0.88 × 2 × 0.125 = 0.66 and the drag then leaves about 0.93 of it, roughly
  // 0.614. Drag applied before the pull would find a still particle and leave 0.66. The multiplier
  // acts on both the pull and the drag's exponent.
  EXPECT_NEAR(Only(*ps).velocity.y, expected, 1e-5f);
}

}  // namespace
