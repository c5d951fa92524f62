/*
 * Checks rigid bodies, colliders and joints by building small scenes, stepping them and comparing
 * the outcome with values worked out by hand. Floor() and BoxBody() put objects into the world
 * that EngineFixture supplies, and Frames() advances that world in steps of DT, so expected drops
 * and speeds follow from DT and G. Motion, contacts and joint links come about as steps run, so a
 * scene is set up first and stepped before its movement is judged. The parameterised suites derive
 * from the same fixture and run one test body once per case, with the expected result stored in
 * the case or computed from it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/math/Ray.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "support/EngineFixture.h"
#include "support/MathAssertions.h"

using engine::BoxCollider;
using engine::CapsuleCollider;
using engine::CharacterJoint;
using engine::ConfigurableJoint;
using engine::ConfigurableJointMotion;
using engine::ForceMode;
using engine::GameObject;
using engine::PhysicsSystem;
using engine::Quaternion;
using engine::Rigidbody;
using engine::SphereCollider;
using engine::Vector3;
using testsupport::VecNear;

namespace {

// Fifty steps make one second, so the frame counts below read as times: 25 is half a second and
// 200 is four. The velocity of a kinematic body is its move divided by this step, so a move of 1
// unit in one frame gives 1 / 0.02 = 50 units per second.
constexpr float DT = 0.02f;  // one frame is one fixed step
// Has to match the gravity the world applies, since expected drops and speeds are worked out from
// this constant and not read from the engine.
constexpr float G = 9.81f;

// Base of the plain tests here and of the parameterised suites further down, which add a case type
// through WithParamInterface and keep these helpers.
class PhysicsBodyTest : public testsupport::EngineFixture {
 protected:
  // A 10 x 1 x 10 static slab whose top is at y = 0.5.
  GameObject* Floor() {
    // Without a Rigidbody the slab stays put. A unit box at rest on it has its centre at 0.5 + 0.5
    // = 1.0 and a ball of radius r at 0.5 + r, which is where the resting heights in the tests
    // come from.
    GameObject* floor = world_->CreateGameObject("floor");
    floor->AddComponent<BoxCollider>()->size = {10, 1, 10};
    return floor;
  }

  // The collider keeps its default size, one unit a side, as the resting height of 1.0 on the
  // floor shows. The transform is placed before the Rigidbody is added, so the body starts out at
  // the given spot and has no earlier place to have moved from.
  GameObject* BoxBody(const std::string& name, Vector3 position, float mass = 1) {
    GameObject* object = world_->CreateGameObject(name);
    object->transform().SetPosition(position);
    object->AddComponent<BoxCollider>();
    object->AddComponent<Rigidbody>()->mass = mass;
    return object;
  }

  // Passes DT explicitly, because the expected values hold for that step length and not for the
  // one the fixture takes by default.
  void Frames(int count) { Step(count, DT); }

  PhysicsSystem& physics() { return PhysicsSystem::Of(*world_); }
};

TEST_F(PhysicsBodyTest, DroppedBoxFallsUnderGravityAndComesToRestOnTheFloor) {
  Floor();
  GameObject* box = BoxBody("box", {0, 5, 0});
  Rigidbody* body = box->GetComponent<Rigidbody>();

  // Half a second is short enough that the box is still in free fall: the drop is 9.81 * 0.0004 *
  // 325 = 1.275, which leaves it near y = 3.72, well above its resting height of 1.0. The speed by
  // then is 9.81 * 0.5 = 4.905 downwards.
  Frames(25);
  // Semi-implicit Euler: after n steps the drop is g dt^2 n (n + 1) / 2.
  float expectedDrop = G * DT * DT * 25 * 26 / 2;
  EXPECT_NEAR(box->transform().position().y, 5 - expectedDrop, 1e-3);
  EXPECT_NEAR(body->velocity().y, -G * DT * 25, 1e-3);
  EXPECT_PRED_FORMAT3(VecNear, box->transform().position(), body->position(), 1e-5f);

  // Falling the 4 units to the floor takes about 0.9 s, so these further 4 s leave time to settle
  // and to stay still long enough for the body to fall asleep.
  Frames(200);
  EXPECT_NEAR(box->transform().position().y, 1.0f, 0.02f) << "resting on the floor's top at 0.5";
  EXPECT_NEAR(box->transform().position().x, 0, 1e-3);
  EXPECT_LT(engine::Magnitude(body->velocity()), 0.05f);
  EXPECT_TRUE(body->IsSleeping()) << "a resting body falls asleep";
}

// A kinematic body is driven by its transform: the step picks up where the transform went and
// turns the distance covered into a velocity, which contacts can then use.
TEST_F(PhysicsBodyTest, KinematicBodyFollowsItsTransformAndCarriesItsVelocity) {
  GameObject* paddle = BoxBody("paddle", {0, 2, 0});
  Rigidbody* body = paddle->GetComponent<Rigidbody>();
  body->SetIsKinematic(true);

  Frames(10);
  EXPECT_PRED_FORMAT3(VecNear, paddle->transform().position(), (Vector3{0, 2, 0}), 1e-6f)
      << "gravity does not move a kinematic body";

  // One unit within one step of 0.02 s reads as 50 units per second. The next frame brings no
  // move, so the velocity must drop to zero and not linger from the step before.
  paddle->transform().SetPosition({1, 2, 0});
  Frames(1);
  EXPECT_PRED_FORMAT3(VecNear, body->position(), (Vector3{1, 2, 0}), 1e-5f);
  EXPECT_PRED_FORMAT3(VecNear, body->velocity(), (Vector3{1 / DT, 0, 0}), 1e-2f);
  Frames(1);
  EXPECT_PRED_FORMAT3(VecNear, body->velocity(), Vector3::zero(), 1e-4f) << "stopped moving";
}

// A kinematic body's velocity is that of its last step's move, whenever it is read: after steps
// nobody read, after its transform moved again since, and the same to the bit whether or not a
// dynamic body (which the solver needs it for during the step) is in the world.
TEST_F(PhysicsBodyTest, KinematicVelocityIsTheLastStepsMoveWheneverItIsRead) {
  // Holds both velocities by value, because the body they came from is switched off before they
  // are compared.
  struct Read {
    Vector3 velocity;
    Vector3 angularVelocity;
  };
  // Moves a fresh kinematic bone over three steps and reads its velocity late. The last step took
  // it from (0.5, 2, 0) to (0.5, 2.2, 0.1), which is (0, 10, 5) units per second. The jump to (4,
  // 4, 4) comes after that step, so it must not show in the result, even though the ray makes the
  // engine take the new placement in.
  auto moveAndRead = [this](const std::string& name) {
    GameObject* bone = BoxBody(name, {0, 2, 0});
    Rigidbody* body = bone->GetComponent<Rigidbody>();
    body->SetIsKinematic(true);
    Frames(1);
    bone->transform().SetPositionAndRotation({0.5f, 2, 0}, Quaternion::Euler(0, 30, 0));
    Frames(1);
    bone->transform().SetPositionAndRotation({0.5f, 2.2f, 0.1f}, Quaternion::Euler(10, 45, 0));
    Frames(1);
    bone->transform().SetPositionAndRotation({4, 4, 4}, Quaternion::Euler(0, 0, 90));
    engine::RaycastHit hit;  // a ray brings the body's placement up to date before the read
    EXPECT_TRUE(engine::Physics::Raycast(*world_, engine::Ray{{4, 10, 4}, {0, -1, 0}}, hit));
    Read read{body->velocity(), body->angularVelocity()};
    // Takes the bone out of the simulation, so the second call, which uses the same places, does
    // not run into the first one.
    bone->SetActive(false);
    return read;
  };

  // This run has to come before the ball exists, as it stands for the world with kinematic bodies
  // alone.
  Read alone = moveAndRead("alone");
  EXPECT_PRED_FORMAT3(VecNear, alone.velocity, (Vector3{0, 0.2f / DT, 0.1f / DT}), 1e-2f);
  EXPECT_GT(engine::Magnitude(alone.angularVelocity), 1.0f);

  // The ball only has to be present as a dynamic body. At 50 units away and without gravity it
  // stays clear of the bone and cannot change its path.
  GameObject* ball = world_->CreateGameObject("ball");
  ball->transform().SetPosition({50, 0, 0});
  ball->AddComponent<SphereCollider>();
  ball->AddComponent<Rigidbody>()->useGravity = false;
  Read withDynamic = moveAndRead("with a dynamic body");
  // Compares with EXPECT_EQ and no tolerance: the two runs have to agree exactly, so both must
  // arrive at the velocity by the same arithmetic.
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(alone.velocity[axis], withDynamic.velocity[axis]) << axis;
    EXPECT_EQ(alone.angularVelocity[axis], withDynamic.angularVelocity[axis]) << axis;
  }
}

// Steps with kinematic bodies alone leave the solver out; the first dynamic body brings it back.
TEST_F(PhysicsBodyTest, ABodyLetGoAfterStepsOfKinematicBodiesAloneLandsOnTheFloor) {
  // The crate hangs at y = 3 for 20 steps although nothing holds it, as it is kinematic. Once let
  // go it has 2 units to fall, about 0.64 s, and the 150 steps give it 3 s to land and settle. It
  // would drop through if the floor were missing from the solver when that starts up again.
  Floor();
  GameObject* crate = BoxBody("crate", {0, 3, 0});
  Rigidbody* body = crate->GetComponent<Rigidbody>();
  body->SetIsKinematic(true);
  Frames(20);
  body->SetIsKinematic(false);
  Frames(150);
  EXPECT_NEAR(crate->transform().position().y, 1.0f, 0.02f) << "resting on the floor's top at 0.5";
}

// The paddle covers 40 * 0.05 = 2 units, from x = -2 to 0. With half a unit of box and half a unit
// of ball between the centres, they touch once the paddle passes x = -1, half way through. The
// ball has no gravity and no floor, so whatever moves it sideways is the paddle.
TEST_F(PhysicsBodyTest, KinematicBodyPushesADynamicOneAside) {
  GameObject* paddle = BoxBody("paddle", {-2, 0, 0});
  paddle->GetComponent<Rigidbody>()->SetIsKinematic(true);
  GameObject* ball = world_->CreateGameObject("ball");
  ball->AddComponent<SphereCollider>();
  ball->AddComponent<Rigidbody>()->useGravity = false;
  for (int i = 0; i < 40; ++i) {
    // A small shift before each step, not one jump, gives the paddle a steady velocity of 0.05 /
    // 0.02 = 2.5 units per second to push with.
    paddle->transform().Translate({0.05f, 0, 0});
    Frames(1);
  }
  EXPECT_GT(ball->transform().position().x, 0.5f) << "the paddle ends at x = 0 and shoves the ball";
}

// GoogleTest finds PrintTo through the argument's type and uses it to show the case in messages,
// in place of a dump of its bytes.
struct ThrowCase {
  float mass;
  friend void PrintTo(const ThrowCase& c, std::ostream* os) { *os << "mass " << c.mass; }
};

class ThrowTest : public PhysicsBodyTest, public testing::WithParamInterface<ThrowCase> {};

// Covers the hand-over from kinematic to dynamic. The impulse must show in velocity() at once,
// before a step runs, as 5 / mass: 5 for mass 1, 2.5 for mass 2 and 10 for mass 0.5.
TEST_P(ThrowTest, TurningDynamicAndAnImpulseThrowsTheBodyUp) {
  GameObject* thing = BoxBody("thing", {0, 3, 0}, GetParam().mass);
  Rigidbody* body = thing->GetComponent<Rigidbody>();
  body->SetIsKinematic(true);
  Frames(3);
  thing->transform().SetPosition({0, 4, 0});  // carried by the game, as a pickup would be
  Frames(1);

  // The last step carried the body 1 unit up, which as a kinematic velocity is 50 units per
  // second. Turning dynamic has to drop that speed, or the check below would find it added to the
  // impulse.
  body->SetIsKinematic(false);
  body->AddForce({0, 5, 0}, ForceMode::Impulse);
  EXPECT_FALSE(body->isKinematic());
  EXPECT_PRED_FORMAT3(VecNear, body->velocity(), (Vector3{0, 5 / GetParam().mass, 0}), 1e-4f)
      << "starts at rest, then the impulse";
  // Read before the step so the rise can be measured against it. For mass 2 the speed after the
  // step is 2.5 - 9.81 * 0.02 = 2.3038, since gravity acts in that same step.
  float before = thing->transform().position().y;
  Frames(1);
  EXPECT_GT(thing->transform().position().y, before);
  EXPECT_NEAR(body->velocity().y, 5 / GetParam().mass - G * DT, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Masses, ThrowTest,
                         testing::Values(ThrowCase{1}, ThrowCase{2}, ThrowCase{0.5f}));

// Pairs a force mode with the velocity it must give. Force depends on both mass and step,
// Acceleration on the step alone, Impulse on mass alone and VelocityChange on neither.
struct ForceCase {
  const char* name;
  ForceMode mode;
  Vector3 velocityAfterOneStep;  // for (4, 0, 0) on a 2 kg body without gravity
  friend void PrintTo(const ForceCase& c, std::ostream* os) { *os << c.name; }
};

class ForceModeTest : public PhysicsBodyTest, public testing::WithParamInterface<ForceCase> {};

// With gravity off, the one AddForce call is the sole cause of motion. The second step adds no
// force, so an unchanged velocity shows both that the force was cleared after its step and that
// nothing slows the body down.
TEST_P(ForceModeTest, ChangesVelocityByTheModesRule) {
  GameObject* thing = BoxBody("thing", {0, 0, 0}, 2);
  Rigidbody* body = thing->GetComponent<Rigidbody>();
  body->useGravity = false;
  body->AddForce({4, 0, 0}, GetParam().mode);
  Frames(1);
  EXPECT_PRED_FORMAT3(VecNear, body->velocity(), GetParam().velocityAfterOneStep, 1e-4f);
  Frames(1);
  EXPECT_PRED_FORMAT3(VecNear, body->velocity(), GetParam().velocityAfterOneStep, 1e-4f)
      << "a force acts for one step only";
}

// With 4 along x, 2 kg and 0.02 s the four results are 0.04, 0.08, 2 and 4, so no two modes can be
// mixed up unnoticed. The lambda turns the case's name into the test's suffix, which GoogleTest
// requires to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModeTest,
    testing::Values(ForceCase{"Force", ForceMode::Force, {4 / 2.0f * DT, 0, 0}},
                    ForceCase{"Acceleration", ForceMode::Acceleration, {4 * DT, 0, 0}},
                    ForceCase{"Impulse", ForceMode::Impulse, {4 / 2.0f, 0, 0}},
                    ForceCase{"VelocityChange", ForceMode::VelocityChange, {4, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Angular drag is set to zero because it would eat into the spin during the step and miss the
// expected 1 radian per second. VelocityChange leaves the box's inertia out of the sum. After one
// step the turn is 0.02 radians, so forward has gained about 0.02 along x.
TEST_F(PhysicsBodyTest, TorqueImpulseSpinsTheBody) {
  GameObject* thing = BoxBody("thing", {0, 0, 0});
  Rigidbody* body = thing->GetComponent<Rigidbody>();
  body->useGravity = false;
  body->angularDrag = 0;
  body->AddTorque({0, 1, 0}, ForceMode::VelocityChange);
  Frames(1);
  EXPECT_PRED_FORMAT3(VecNear, body->angularVelocity(), (Vector3{0, 1, 0}), 1e-4f);
  // About +Y, a positive turn takes forward towards right.
  EXPECT_GT(thing->transform().forward().x, 0);
}

// MovePosition and MoveRotation only record a target, which the next step carries out as a move.
// That is why the transform still reads zero before the step and why the velocity afterwards is
// 0.5 / 0.02 = 25, the same as for a move made through the transform.
TEST_F(PhysicsBodyTest, MovePositionTakesAKinematicBodyThereDuringTheNextStep) {
  GameObject* lift = BoxBody("lift", {0, 0, 0});
  Rigidbody* body = lift->GetComponent<Rigidbody>();
  body->SetIsKinematic(true);
  body->MovePosition({0, 0.5f, 0});
  body->MoveRotation(Quaternion::Euler(0, 90, 0));
  EXPECT_PRED_FORMAT3(VecNear, lift->transform().position(), Vector3::zero(), 1e-6f)
      << "nothing moves before the step";
  Frames(1);
  EXPECT_PRED_FORMAT3(VecNear, lift->transform().position(), (Vector3{0, 0.5f, 0}), 1e-5f);
  EXPECT_PRED_FORMAT3(testsupport::SameRotation, lift->transform().rotation(),
                      Quaternion::Euler(0, 90, 0), 0.01f);
  EXPECT_NEAR(body->velocity().y, 0.5f / DT, 1e-2);
}

// For a dynamic body a changed transform is a jump and not a motion. Five steps give a speed of
// -0.981, and the step after the jump makes it -1.1772, so y ends at 20 - 0.0235. Had the jump
// been counted as movement, the body would have shot off sideways.
TEST_F(PhysicsBodyTest, TeleportingADynamicBodyMovesItAndKeepsItsVelocity) {
  GameObject* thing = BoxBody("thing", {0, 10, 0});
  Rigidbody* body = thing->GetComponent<Rigidbody>();
  Frames(5);
  float speed = body->velocity().y;
  thing->transform().SetPosition({3, 20, 0});
  Frames(1);
  EXPECT_NEAR(thing->transform().position().x, 3, 1e-4);
  EXPECT_NEAR(thing->transform().position().y, 20 + (speed - G * DT) * DT, 1e-3);
}

// The cart has no collider of its own. The wheel's box sits 1 below it, and the grandchild's box,
// through its centre offset of 3, sits 2 above it, so the shapes are not centred on the cart's
// origin. Ownership is looked up through two levels of parents and is right before a step has run.
TEST_F(PhysicsBodyTest, ChildCollidersWithoutTheirOwnBodyBelongToTheAncestorsBody) {
  Floor();
  GameObject* cart = world_->CreateGameObject("cart");
  cart->transform().SetPosition({0, 5, 0});
  Rigidbody* body = cart->AddComponent<Rigidbody>();
  GameObject* wheel = world_->CreateGameObject("wheel", &cart->transform());
  wheel->transform().SetLocalPosition({0, -1, 0});
  auto* wheelBox = wheel->AddComponent<BoxCollider>();
  GameObject* deeper = world_->CreateGameObject("deeper", &wheel->transform());
  auto* deeperBox = deeper->AddComponent<BoxCollider>();
  deeperBox->center = {0, 3, 0};
  EXPECT_EQ(wheelBox->attachedRigidbody(), body);
  EXPECT_EQ(deeperBox->attachedRigidbody(), body);

  Frames(200);
  // The wheel (1 below the cart) rests on the floor top at 0.5.
  EXPECT_NEAR(wheel->transform().position().y, 1.0f, 0.03f);
  // The cart keeps its offset of 1 above the wheel, so with the wheel resting at 1.0 it stands at
  // 2.0.
  EXPECT_NEAR(cart->transform().position().y, 2.0f, 0.03f);
  EXPECT_NEAR(wheel->transform().position().x, 0.0f, 0.01f) << "the compound does not tip over";
  EXPECT_PRED_FORMAT3(VecNear, cart->transform().position(), body->position(), 1e-4f)
      << "the body's origin is the object's, whatever the centre of mass";
}

// The crate has no collider, only its child does. A collider that began as static must join the
// body when one is added to its parent, and must turn static again when that body is destroyed.
TEST_F(PhysicsBodyTest, AddingABodyAboveStaticCollidersTakesThemIn) {
  Floor();
  GameObject* crate = world_->CreateGameObject("crate");
  crate->transform().SetPosition({0, 3, 0});
  GameObject* part = world_->CreateGameObject("part", &crate->transform());
  part->AddComponent<BoxCollider>();
  Frames(5);
  EXPECT_NEAR(crate->transform().position().y, 3, 1e-6) << "static so far";

  Rigidbody* body = crate->AddComponent<Rigidbody>();
  Frames(150);
  EXPECT_NEAR(crate->transform().position().y, 1.0f, 0.02f);

  // The frame in between lets the body leave the simulation before the crate is lifted. If it were
  // still there, the crate would fall during the 20 frames that follow.
  world_->Destroy(body);
  Frames(1);
  crate->transform().SetPosition({0, 5, 0});
  Frames(20);
  EXPECT_NEAR(crate->transform().position().y, 5, 1e-6) << "static again once the body is gone";
}

// Reparenting alone, without touching the components, must change which body a collider belongs
// to. The lid is first static in mid-air, then a part of the crate, then static again as a plate
// lying on the floor.
TEST_F(PhysicsBodyTest, ReparentingAColliderMovesItInAndOutOfABody) {
  Floor();
  GameObject* crate = BoxBody("crate", {0, 1, 0});
  GameObject* lid = world_->CreateGameObject("lid");
  lid->transform().SetPosition({0, 6, 0});
  auto* lidBox = lid->AddComponent<BoxCollider>();
  lidBox->size = {1, 0.2f, 1};
  Frames(50);
  ASSERT_NEAR(lid->transform().position().y, 6, 1e-6);

  // The lid keeps its world place, so it becomes fixed 5 units above the crate, which rests at 1.
  // Moving the crate to 4 takes the lid to 9, and after the fall they are back at 1 and 6.
  lid->transform().SetParent(&crate->transform());  // picked up by the crate
  EXPECT_EQ(lidBox->attachedRigidbody(), crate->GetComponent<Rigidbody>());
  crate->transform().SetPosition({0, 4, 0});
  Frames(150);
  EXPECT_NEAR(crate->transform().position().y, 1.0f, 0.03f)
      << "the crate still rests on its own box, the lid rides along above";
  EXPECT_NEAR(lid->transform().position().y, 6, 0.03f);

  // The lid has to be detached before the crate is moved, or it would be carried along. At y = 0.6
  // and 0.2 thick it fills the space from 0.5 to 0.7, so a box landing on it rests at 0.7 + 0.5 =
  // 1.2.
  lid->transform().SetParent(nullptr);  // dropped, and static again
  lid->transform().SetPosition({5, 0.6f, 0});
  crate->transform().SetPosition({5, 3, 0});
  Frames(150);
  EXPECT_NEAR(crate->transform().position().y, 0.7f + 0.5f, 0.03f) << "lands on the lid";
  EXPECT_NEAR(lid->transform().position().y, 0.6f, 1e-6);
}

// A sphere takes the largest of the three scale factors. A capsule's radius takes the larger one
// across its axis and its height the one along it. Here the height of 1 is less than the diameter
// of 2, so the straight part vanishes and a ball is left, whose rolling the angular drag damps.
TEST_F(PhysicsBodyTest, ScaledObjectsScaleTheirShapes) {
  Floor();
  GameObject* ball = world_->CreateGameObject("ball");
  ball->transform().SetPosition({0, 4, 0});
  ball->transform().SetLocalScale({1, 3, 2});
  ball->AddComponent<SphereCollider>();  // radius 0.5 * 3
  ball->AddComponent<Rigidbody>();
  GameObject* pill = world_->CreateGameObject("pill");
  pill->transform().SetPosition({3, 4, 0});
  pill->transform().SetLocalScale({2, 0.5f, 1});
  auto* capsule = pill->AddComponent<CapsuleCollider>();  // radius 0.5 * 2, height 2 * 0.5
  pill->AddComponent<Rigidbody>()->angularDrag = 5;
  Frames(200);
  EXPECT_NEAR(ball->transform().position().y, 0.5f + 1.5f, 0.03f);
  EXPECT_NEAR(pill->transform().position().y, 0.5f + 1.0f, 0.03f) << "a sphere of radius 1";
  EXPECT_NEAR(capsule->bounds().extents.y, 1.0f, 0.03f);
}

// The rotation is in Euler degrees, and the extents are half sizes along the world axes.
struct BoundsCase {
  const char* name;
  Vector3 rotation;
  Vector3 scale;
  Vector3 expectedExtents;
  friend void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }
};

class ColliderBoundsTest : public PhysicsBodyTest,
                           public testing::WithParamInterface<BoundsCase> {};

// No step runs before bounds() is read, so it has to work from the transform and the fields as
// they were just set. The box's centre offset goes through the transform too: in the plain case it
// gives (1, 2 + 1, 3).
TEST_P(ColliderBoundsTest, BoxBoundsCoverTheTurnedAndScaledBox) {
  GameObject* object = world_->CreateGameObject("o");
  object->transform().SetPosition({1, 2, 3});
  object->transform().SetLocalEulerAngles(GetParam().rotation);
  object->transform().SetLocalScale(GetParam().scale);
  auto* box = object->AddComponent<BoxCollider>();
  box->size = {2, 4, 6};
  box->center = {0, 1, 0};
  engine::Bounds bounds = box->bounds();
  EXPECT_PRED_FORMAT3(VecNear, bounds.extents, GetParam().expectedExtents, 1e-4f);
  Vector3 expectedCenter = object->transform().TransformPoint({0, 1, 0});
  EXPECT_PRED_FORMAT3(VecNear, bounds.center, expectedCenter, 1e-4f);
}

// The half sizes are 1, 2 and 3. A negative scale counts by its magnitude, so 2 * -1 still gives
// 2. The quarter turn about Y swaps x and z. At 45 degrees about Z, x and y each become (1 + 2) *
// 0.7071 = 2.1213.
INSTANTIATE_TEST_SUITE_P(
    Boxes, ColliderBoundsTest,
    testing::Values(BoundsCase{"Plain", {0, 0, 0}, {1, 1, 1}, {1, 2, 3}},
                    BoundsCase{"Scaled", {0, 0, 0}, {2, -1, 0.5f}, {2, 2, 1.5f}},
                    BoundsCase{"QuarterTurnAboutY", {0, 90, 0}, {1, 1, 1}, {3, 2, 1}},
                    BoundsCase{
                        "EighthTurnAboutZ", {0, 0, 45}, {1, 1, 1}, {2.1213203f, 2.1213203f, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// A sleeping body is not moved by the solver, so the box would hang in the air unless losing its
// support wakes it. The sleep is asserted first, as the test shows nothing without it. Half a
// second of falling takes the box about 1.2 down from 1.0, below zero.
TEST_F(PhysicsBodyTest, RemovingTheFloorWakesTheBoxRestingOnIt) {
  GameObject* floor = Floor();
  GameObject* box = BoxBody("box", {0, 1.2f, 0});
  Frames(250);
  ASSERT_TRUE(box->GetComponent<Rigidbody>()->IsSleeping());
  world_->Destroy(floor);
  Frames(25);
  EXPECT_LT(box->transform().position().y, 0.0f);
}

// While the floor's collider is off, 60 steps let the box drop about 7 units from y = 3. The floor
// object itself stays, and only its component is switched.
TEST_F(PhysicsBodyTest, DisabledColliderLeavesTheSimulationAndComesBack) {
  GameObject* floor = Floor();
  auto* floorBox = floor->GetComponent<BoxCollider>();
  GameObject* box = BoxBody("box", {0, 3, 0});
  floorBox->SetEnabled(false);
  EXPECT_FALSE(floorBox->enabled());
  Frames(60);
  EXPECT_LT(box->transform().position().y, 0.0f) << "fell through";

  box->transform().SetPosition({0, 3, 0});
  // Moving a dynamic body keeps its velocity, which has reached nearly 12 units per second by now,
  // so it is cleared to make this a fresh drop.
  box->GetComponent<Rigidbody>()->SetVelocity(Vector3::zero());
  floorBox->SetEnabled(true);
  Frames(150);
  EXPECT_NEAR(box->transform().position().y, 1.0f, 0.02f);
}

TEST_F(PhysicsBodyTest, DestroyingBodiesAndCollidersMidSimulationLeavesNothingBehind) {
  // Behaviours that take physics apart from inside the fixed step.
  struct Wrecker : engine::Behaviour {
    // The third fixed step brings this to zero and triggers the destruction. Later steps go below
    // zero and return early, so it happens once.
    int countdown = 3;
    void FixedUpdate() override {
      if (--countdown != 0) return;
      world().Destroy(GetComponent<BoxCollider>());
      world().Destroy(GetComponent<Rigidbody>());
    }
  };
  Floor();
  // Only a carries the Wrecker. It stands under b, and c is tied to b by a joint, so taking away
  // first a's parts and then b exercises contacts and links in turn.
  GameObject* a = BoxBody("a", {0, 2, 0});
  a->AddComponent<Wrecker>();
  GameObject* b = BoxBody("b", {0, 4, 0});
  GameObject* c = BoxBody("c", {2, 4, 0});
  auto* joint = c->AddComponent<CharacterJoint>();
  joint->connectedBody = b->GetComponent<Rigidbody>();
  // The joint's link is made by a step, so linked() is asked after some have run. The four
  // colliders are the floor, a, b and c, as the Wrecker has not fired yet.
  Frames(2);
  EXPECT_TRUE(joint->linked());
  EXPECT_EQ(physics().colliderCount(), 4u);

  // The Wrecker's third step falls within these frames. What remains is the bodies of b and c, and
  // the colliders of the floor, b and c.
  Frames(3);
  EXPECT_EQ(physics().bodyCount(), 2u);
  EXPECT_EQ(physics().colliderCount(), 3u);
  world_->Destroy(b);
  Frames(1);
  EXPECT_FALSE(joint->linked()) << "the link goes with either body";
  EXPECT_EQ(physics().linkCount(), 0u);
  Frames(30);
  EXPECT_EQ(physics().bodyCount(), 1u);
  // The world is torn down with c, its joint and the floor still in the simulation.
}

// The counts are read with no step in between, so switching the parent has to take the child's
// body and collider out, and put them back, right away.
TEST_F(PhysicsBodyTest, InactiveObjectsAndTemplatesStayOutOfTheSimulation) {
  GameObject* parent = world_->CreateGameObject("parent");
  GameObject* box = BoxBody("box", {0, 0, 0});
  box->transform().SetParent(&parent->transform());
  EXPECT_EQ(physics().bodyCount(), 1u);
  parent->SetActive(false);
  EXPECT_EQ(physics().bodyCount(), 0u);
  EXPECT_EQ(physics().colliderCount(), 0u);
  parent->SetActive(true);
  EXPECT_EQ(physics().colliderCount(), 1u);
  EXPECT_EQ(physics().bodyCount(), 1u);

  // Constructed directly and not through the world, so its components must not register with the
  // world's physics: the collider count stays at 1.
  engine::GameObject asset("asset", nullptr);
  asset.AddComponent<BoxCollider>();
  asset.AddComponent<Rigidbody>();
  EXPECT_EQ(physics().colliderCount(), 1u);
}

// Selects which joint type JointTest builds, so that both are held to the same expectations.
enum class JointKind { Character, Configurable };

class JointTest : public PhysicsBodyTest, public testing::WithParamInterface<JointKind> {
 protected:
  // Adds the joint of the current kind to object and fills in its ends. The fields are set after
  // the component is added, so the link is formed in the next step, and tests run a frame before
  // they ask for linked(). The anchor is in object's own space, and a null connected body ties
  // object to the world.
  engine::Joint* Join(GameObject* object, Rigidbody* connected, Vector3 anchor) {
    engine::Joint* joint = nullptr;
    if (GetParam() == JointKind::Character) {
      joint = object->AddComponent<CharacterJoint>();
    } else {
      auto* configurable = object->AddComponent<ConfigurableJoint>();
      configurable->angularXMotion = ConfigurableJointMotion::Limited;
      joint = configurable;
    }
    joint->connectedBody = connected;
    joint->anchor = anchor;
    return joint;
  }
};

// The anchor 0.75 to the left of right and the point 0.75 to the right of left are the same spot,
// x = 0.75, at the start. They may drift apart by less than 0.05 in each of the steps checked.
// With equal masses the sideways speed of 4 is shared, about 2 each, hence the check that left is
// pulled along.
TEST_P(JointTest, KeepsTwoFallingBodiesTogether) {
  GameObject* left = BoxBody("left", {0, 10, 0});
  GameObject* right = BoxBody("right", {1.5f, 10, 0});
  right->GetComponent<Rigidbody>()->SetVelocity({4, 0, 2});  // tries to fly off sideways
  engine::Joint* joint = Join(right, left->GetComponent<Rigidbody>(), {-0.75f, 0, 0});
  Frames(1);
  ASSERT_TRUE(joint->linked());
  for (int i = 0; i < 50; ++i) {
    Frames(1);
    Vector3 anchorOnRight = right->transform().TransformPoint({-0.75f, 0, 0});
    Vector3 anchorOnLeft = left->transform().TransformPoint({0.75f, 0, 0});
    ASSERT_LT(engine::Distance(anchorOnRight, anchorOnLeft), 0.05f) << "step " << i;
  }
  EXPECT_LT(left->transform().position().y, 7.0f) << "they fell";
  EXPECT_GT(left->GetComponent<Rigidbody>()->velocity().x, 0.5f) << "right pulled left along";
}

// The anchor lies 1 above the lamp's centre at 5, so it is pinned at y = 6. A free body would have
// dropped nearly 20 units in these 100 steps.
TEST_P(JointTest, WithoutAConnectedBodyHoldsTheBodyToItsPlaceInTheWorld) {
  GameObject* lamp = BoxBody("lamp", {0, 5, 0});
  engine::Joint* joint = Join(lamp, nullptr, {0, 1, 0});  // hangs from its top
  Frames(100);
  EXPECT_TRUE(joint->linked());
  Vector3 top = lamp->transform().TransformPoint({0, 1, 0});
  EXPECT_PRED_FORMAT3(VecNear, top, (Vector3{0, 6, 0}), 0.02f);
}

TEST_P(JointTest, LinkedBodiesDoNotCollideWithEachOther) {
  // Overlapping boxes would push apart if they could collide.
  GameObject* a = BoxBody("a", {0, 0, 0});
  // Boxes one unit wide with centres 0.5 apart overlap by half. The anchor at -0.25 on b is the
  // midpoint between the two, so the joint is content with the starting distance and a change
  // could only come from a collision.
  GameObject* b = BoxBody("b", {0.5f, 0, 0});
  for (GameObject* o : {a, b}) o->GetComponent<Rigidbody>()->useGravity = false;
  Join(b, a->GetComponent<Rigidbody>(), {-0.25f, 0, 0});
  Frames(30);
  EXPECT_NEAR(Distance(a->transform().position(), b->transform().position()), 0.5f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, JointTest,
                         testing::Values(JointKind::Character, JointKind::Configurable),
                         [](const auto& info) {
                           return info.param == JointKind::Character ? "Character" : "Configurable";
                         });

TEST_F(PhysicsBodyTest, NestedRagdollBonesLandInTheirWorldPlaces) {
  // Each bone a child of the previous one with its own body, as in the character's ragdoll.
  Floor();
  // The bones stand 0.6 apart, the length of one capsule, so neighbours meet end to end. The
  // anchor 0.3 back along x is the point where a bone meets its parent. The first bone has no
  // parent and so gets no joint.
  std::vector<GameObject*> bones;
  engine::Transform* parent = nullptr;
  for (int i = 0; i < 4; ++i) {
    GameObject* bone = world_->CreateGameObject("bone" + std::to_string(i), parent);
    bone->transform().SetPosition({0.6f * static_cast<float>(i), 3, 0});
    auto* capsule = bone->AddComponent<CapsuleCollider>();
    capsule->radius = 0.2f;
    capsule->height = 0.6f;
    capsule->direction = 0;
    bone->AddComponent<Rigidbody>();
    if (parent) {
      auto* joint = bone->AddComponent<CharacterJoint>();
      joint->connectedBody = parent->gameObject().GetComponent<Rigidbody>();
      joint->anchor = {-0.3f, 0, 0};
    }
    bones.push_back(bone);
    parent = &bone->transform();
  }
  // Spinning the last bone makes the chain bend and twist as it falls, so parents and children
  // turn by different amounts.
  bones[3]->GetComponent<Rigidbody>()->SetAngularVelocity({0, 0, 5});
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    // Moving a parent's transform drags its children with it, yet each child has a body with a
    // place of its own. Transform and body agree here only if the drag from the parents is made
    // good within the same step. At rest the capsules lie at 0.5 + 0.2 = 0.7.
    for (GameObject* bone : bones) {
      auto* body = bone->GetComponent<Rigidbody>();
      ASSERT_PRED_FORMAT3(VecNear, bone->transform().position(), body->position(), 1e-4f)
          << bone->name() << " at step " << i;
      ASSERT_PRED_FORMAT3(testsupport::SameRotation, bone->transform().rotation(), body->rotation(),
                          0.01f);
    }
  }
  for (GameObject* bone : bones) {
    EXPECT_NEAR(bone->transform().position().y, 0.7f, 0.1f) << bone->name() << " lies on the floor";
  }
}

TEST_F(PhysicsBodyTest, AnimatedKinematicRigGoesLimpAsARagdoll) {
  // The character: kinematic bones, each a child of the previous, linked by joints and moved by
  // the game, until it dies and every bone turns dynamic.
  Floor();
  // The hand has no body. It is moved through its transform alone, and the bones follow as its
  // descendants.
  GameObject* root = world_->CreateGameObject("hand");
  root->transform().SetPosition({-3, 2, 0});
  std::vector<GameObject*> bones;
  engine::Transform* parent = &root->transform();
  for (int i = 0; i < 4; ++i) {
    GameObject* bone = world_->CreateGameObject("bone" + std::to_string(i), parent);
    bone->transform().SetLocalPosition({i == 0 ? 0.0f : 0.5f, 0, 0});
    bone->AddComponent<SphereCollider>()->radius = 0.2f;
    bone->AddComponent<Rigidbody>()->SetIsKinematic(true);
    if (i > 0) {
      // Each bone turns about its own origin, where its joint sits.
      bone->AddComponent<CharacterJoint>()->connectedBody =
          parent->gameObject().GetComponent<Rigidbody>();
    }
    bones.push_back(bone);
    parent = &bone->transform();
  }
  for (int i = 0; i < 50; ++i) {
    // Carries the hand 50 * 0.05 = 2.5 units along x, from -3 to -0.5. The same bend is given to
    // each bone and adds up down the chain, so at the full 25 degrees the fourth bone is turned by
    // 100 in the world.
    root->transform().Translate({0.05f, 0, 0});
    // A wave along the finger, within the joints' swing limits.
    float bend = 25 * std::sin(0.2f * static_cast<float>(i));
    for (GameObject* bone : bones) bone->transform().SetLocalEulerAngles({0, 0, bend});
    Frames(1);
  }
  // Four bones make three joints, as the first one hangs on nothing. The links exist while the
  // bones are kinematic, but must not pull them off the animated pose.
  EXPECT_EQ(physics().linkCount(), 3u);
  for (GameObject* bone : bones) {
    EXPECT_PRED_FORMAT3(VecNear, bone->transform().position(),
                        bone->GetComponent<Rigidbody>()->position(), 1e-4f)
        << "driven by the animation, untouched by the joints";
  }

  // The whole chain turns dynamic with no step in between, so no step sees a mix of limp and
  // driven bones.
  for (GameObject* bone : bones) bone->GetComponent<Rigidbody>()->SetIsKinematic(false);
  for (int i = 0; i < 150; ++i) {
    Frames(1);
    for (std::size_t b = 1; b < bones.size(); ++b) {
      // Each joint sits at its bone's own origin, which was placed 0.5 along x from the parent.
      // The gap between that point on the parent and the bone's position is how far the joint has
      // been pulled open.
      Vector3 joint = bones[b - 1]->transform().TransformPoint({0.5f, 0, 0});
      ASSERT_LT(Distance(bones[b]->transform().position(), joint), 0.06f)
          << "bone " << b << " at step " << i;
      ASSERT_PRED_FORMAT3(VecNear, bones[b]->transform().position(),
                          bones[b]->GetComponent<Rigidbody>()->position(), 1e-4f);
    }
  }
  for (GameObject* bone : bones) {
    EXPECT_NEAR(bone->transform().position().y, 0.7f, 0.05f) << bone->name() << " on the floor";
  }
}

TEST_F(PhysicsBodyTest, CharacterJointStopsTheTwistAtItsUnevenLimits) {
  // A bar held by the world, spun about its twist axis one way, then the other.
  for (float spin : {3.0f, -3.0f}) {
    // The joint has no connected body, so its limits are measured against the bar's starting pose
    // in the world. At 3 radians per second the bar would turn past 200 degrees in 60 steps, far
    // beyond either limit.
    GameObject* bar = BoxBody("bar", {0, 0, 0});
    auto* body = bar->GetComponent<Rigidbody>();
    body->useGravity = false;
    auto* joint = bar->AddComponent<CharacterJoint>();
    joint->axis = {0, 1, 0};
    joint->swingAxis = {1, 0, 0};
    joint->lowTwistLimit = -20;
    joint->highTwistLimit = 70;
    body->SetAngularVelocity({0, spin, 0});
    float furthest = 0;
    for (int i = 0; i < 60; ++i) {
      Frames(1);
      float degrees = 0;
      Vector3 axis;
      bar->transform().rotation().ToAngleAxis(degrees, axis);
      // The angle comes with an axis that can point up or down, so the sign is taken from the
      // axis: 20 degrees about -Y counts as -20. The turn of greatest size is kept with its sign,
      // which also shows that the bar went the right way.
      float twist = axis.y >= 0 ? degrees : -degrees;
      if (std::fabs(twist) > std::fabs(furthest)) furthest = twist;
    }
    EXPECT_NEAR(furthest, spin > 0 ? 70 : -20, 3) << "spin " << spin;
    // Removed at once, so the next bar, made in the same place, does not overlap this one.
    world_->DestroyImmediate(bar);
  }
}

// The slider is tied to the world and pushed along three axes that obey different rules. In one
// second it covers 1 * 1 = 1 unit along x, stops at the limit of 0.5 along y where it would have
// gone 3, and stays at 0 along z, whose motion is left at its default.
TEST_F(PhysicsBodyTest, ConfigurableJointLimitsAndFreesEachAxisAsTold) {
  GameObject* slider = BoxBody("slider", {0, 0, 0});
  auto* body = slider->GetComponent<Rigidbody>();
  body->useGravity = false;
  auto* joint = slider->AddComponent<ConfigurableJoint>();
  joint->xMotion = ConfigurableJointMotion::Free;
  joint->yMotion = ConfigurableJointMotion::Limited;
  joint->linearLimit = 0.5f;
  // Turning is locked on three axes, so hitting the limit cannot set the box spinning and blur the
  // linear results.
  joint->angularXMotion = ConfigurableJointMotion::Locked;
  joint->angularYMotion = ConfigurableJointMotion::Locked;
  joint->angularZMotion = ConfigurableJointMotion::Locked;
  body->SetVelocity({1, 3, 3});
  Frames(50);
  Vector3 at = slider->transform().position();
  EXPECT_NEAR(at.x, 1.0f, 0.05f) << "free along X";
  EXPECT_NEAR(at.y, 0.5f, 0.05f) << "limited along Y";
  EXPECT_NEAR(at.z, 0.0f, 0.02f) << "locked along Z";
  EXPECT_PRED_FORMAT3(testsupport::SameRotation, slider->transform().rotation(),
                      Quaternion::identity(), 1.0f);
}

}  // namespace
