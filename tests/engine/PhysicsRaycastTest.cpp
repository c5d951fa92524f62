/*
 * Checks what a ray reports: which collider it meets first, at what distance and with what normal,
 * and which colliders a layer mask or trigger setting leaves out. Wall() builds the usual target
 * and Cast() wraps Physics::Raycast for the fixture's world. Many tests change the scene and cast
 * again without a step, because a query has to bring pending changes in by itself. The
 * parameterised suites take the kind of miss, near pass, blocker or change from a case and repeat
 * one sequence of setting up, changing and casting.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tweens.h"
#include "support/EngineFixture.h"
#include "support/MathAssertions.h"

using engine::BoxCollider;
using engine::GameObject;
using engine::LayerMask;
using engine::Physics;
using engine::QueryTriggerInteraction;
using engine::Ray;
using engine::RaycastHit;
using engine::Rigidbody;
using engine::SphereCollider;
using engine::Vector3;
using engine::World;
using testsupport::VecNear;

namespace {

// LayerMaskNamesAndNumbers checks this number against the layer's name, so a renumbering shows
// there first.
constexpr int IGNORE_RAYCAST = 2;  // a default layer name

// Holds the helpers that the plain tests and the parameterised suites below share.
class PhysicsRaycastTest : public testsupport::EngineFixture {
 protected:
  // The box is 4 wide, 4 high and 1 deep around the position, so its near face lies half a unit
  // closer. That is why a wall at z = 5 is hit 4.5 from the origin. Without a Rigidbody it is a
  // static collider on layer 0 unless told otherwise.
  GameObject* Wall(const std::string& name, Vector3 position, int layer = 0) {
    GameObject* wall = world_->CreateGameObject(name);
    wall->layer = layer;
    wall->transform().SetPosition(position);
    wall->AddComponent<BoxCollider>()->size = {4, 4, 1};
    return wall;
  }

  // The defaults let the ray see as much as it can: no limit on distance and a mask of -1, which
  // has each bit set and so lets in each layer. Whether triggers count is then left to
  // Physics::queriesHitTriggers.
  bool Cast(Vector3 origin, Vector3 direction, RaycastHit& hit,
            float maxDistance = engine::Mathf::Infinity, int mask = -1,
            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return Physics::Raycast(*world_, Ray{origin, direction}, hit, maxDistance, mask, triggers);
  }
};

// The far wall is made first and the one behind the origin last, so neither the order of creation
// nor the plain distance from the origin can yield the right answer by luck. The direction has
// length 2, yet the distance comes back as 4.5 in world units. A collider with no body above it
// gives a null rigidbody.
TEST_F(PhysicsRaycastTest, ReportsTheClosestHit) {
  Wall("far", {0, 0, 10});
  GameObject* near = Wall("near", {0, 0, 5});
  Wall("behind", {0, 0, -5});
  Step();
  RaycastHit hit;
  ASSERT_TRUE(Cast({0, 0, 0}, {0, 0, 2}, hit)) << "the direction need not be unit length";
  EXPECT_EQ(hit.collider, near->GetComponent<BoxCollider>());
  EXPECT_EQ(hit.transform(), &near->transform());
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3);
  EXPECT_PRED_FORMAT3(VecNear, hit.point, (Vector3{0, 0, 4.5f}), 1e-3f);
  EXPECT_PRED_FORMAT3(VecNear, hit.normal, (Vector3{0, 0, -1}), 1e-3f);
}

// Makes sure the box is tested in its turned state and not through an upright bounding box, which
// would give a nearer hit and a normal along the z axis.
TEST_F(PhysicsRaycastTest, TurnedBoxIsHitOnTheFaceTurnedToTheRay) {
  GameObject* wall = Wall("turned", {0, 0, 10});
  wall->transform().SetRotation(engine::Quaternion::Euler(0, 30, 0));
  Step();
  RaycastHit hit;
  ASSERT_TRUE(Cast({0, 0, 0}, {0, 0, 1}, hit));
  // The near face lies half the depth from the centre along its normal.
  float distance = 10 - 0.5f / std::cos(30 * engine::Mathf::Deg2Rad);
  // Along the ray the half depth is stretched by 1 / cos(30): 0.5 / 0.866 = 0.577, so the hit is
  // at about 9.423.
  EXPECT_NEAR(hit.distance, distance, 1e-3);
  Vector3 faceNormal = wall->transform().rotation() * Vector3{0, 0, -1};
  EXPECT_PRED_FORMAT3(VecNear, hit.normal, faceNormal, 1e-3f);
}

TEST_F(PhysicsRaycastTest, ARowPlacedAtOnceIsHitKeyByKeyAndFollowsItsChanges) {
  // As many as a level brings: placed together, all in one go.
  std::vector<GameObject*> keys;
  // A spacing of 5 with walls 4 wide leaves gaps of 1, so a ray through the middle of one key
  // cannot touch its neighbours.
  for (int i = 0; i < 40; ++i) {
    keys.push_back(Wall("key " + std::to_string(i), {5.0f * static_cast<float>(i), 0, 10}));
  }
  Step();
  RaycastHit hit;
  for (int i = 0; i < 40; ++i) {
    float x = 5.0f * static_cast<float>(i);
    ASSERT_TRUE(Cast({x, 0, 0}, {0, 0, 1}, hit)) << i;
    EXPECT_EQ(hit.collider, keys[i]->GetComponent<BoxCollider>()) << i;
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3) << i;
  }
  // Key 3 stood at x = 15. Its neighbours reach to 12 and from 18, so a ray there meets nothing
  // once it is gone. Key 7 stays at x = 35 and goes back to z = 20, which puts its face at 19.5.
  // Both changes must leave the rest of the row as it was.
  world_->Destroy(keys[3]);
  keys[7]->transform().SetPosition({35, 0, 20});
  Step();
  EXPECT_FALSE(Cast({15, 0, 0}, {0, 0, 1}, hit)) << "a destroyed key";
  ASSERT_TRUE(Cast({35, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 19.5f, 1e-3) << "a moved key";
}

// No collider is made and no step is run, so the query must cope with a world where physics has
// had nothing to set up.
TEST_F(PhysicsRaycastTest, WithoutAnyPhysicsNothingIsHit) {
  RaycastHit hit;
  EXPECT_FALSE(Cast({0, 0, 0}, {0, 0, 1}, hit));
}

// The nearer wall is on layer 2 and the far one on layer 0. A mask of Default has to look past the
// first, a mask without either layer finds nothing, and a mask of 1 << 2 finds the near one. No
// step runs, so the walls are also seen straight after being made.
TEST_F(PhysicsRaycastTest, LayerMaskExcludesOtherLayers) {
  Wall("near", {0, 0, 5}, IGNORE_RAYCAST);
  GameObject* far = Wall("far", {0, 0, 10});
  RaycastHit hit;
  ASSERT_TRUE(Cast({0, 0, 0}, {0, 0, 1}, hit, 100, LayerMask::GetMask({"Default"})));
  EXPECT_EQ(hit.transform(), &far->transform());
  EXPECT_FALSE(Cast({0, 0, 0}, {0, 0, 1}, hit, 100, LayerMask::GetMask({"Water", "UI"})));
  ASSERT_TRUE(Cast({0, 0, 0}, {0, 0, 1}, hit, 100, 1 << IGNORE_RAYCAST));
  EXPECT_EQ(hit.transform()->gameObject().name(), "near");
}

// Describes a ray that must hit nothing. The name becomes the test's suffix and is printed when
// the case fails.
struct MissCase {
  const char* name;
  Vector3 origin;
  Vector3 direction;
  float maxDistance;
  friend void PrintTo(const MissCase& c, std::ostream* os) { *os << c.name; }
};

class RaycastMissTest : public PhysicsRaycastTest, public testing::WithParamInterface<MissCase> {};

TEST_P(RaycastMissTest, MissesWhereThereIsNothing) {
  // Two walls with a gap between x = -1 and x = 1.
  Wall("left", {-3, 0, 5});
  Wall("right", {3, 0, 5});
  Step();
  RaycastHit hit;
  EXPECT_FALSE(Cast(GetParam().origin, GetParam().direction, hit, GetParam().maxDistance));
}

// The cases pass beside the walls at x = 0, over them at 2.5, and stop at 4.4 just before the face
// at 4.5. A direction of zero length and a distance of zero must be plain misses and not errors,
// even though a wall stands ahead.
INSTANTIATE_TEST_SUITE_P(
    Gaps, RaycastMissTest,
    testing::Values(MissCase{"ThroughTheGap", {0, 0, 0}, {0, 0, 1}, engine::Mathf::Infinity},
                    MissCase{"AboveTheWalls", {3, 2.5f, 0}, {0, 0, 1}, 100},
                    MissCase{"TooShort", {3, 0, 0}, {0, 0, 1}, 4.4f},
                    MissCase{"AwayFromThem", {3, 0, 0}, {0, 0, -1}, 100},
                    MissCase{"NoDirection", {3, 0, 0}, {0, 0, 0}, 100},
                    MissCase{"NoDistance", {3, 0, 0}, {0, 0, 1}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsRaycastTest, SeesCollidersAddedAndMovedEarlierInTheFrame) {
  // A step with an empty world comes first, so the wall is added to physics that is already
  // running.
  Step();
  GameObject* wall = Wall("wall", {0, 0, 5});
  RaycastHit hit;
  ASSERT_TRUE(Cast({0, 0, 0}, {0, 0, 1}, hit)) << "added this frame, before any step";
  EXPECT_EQ(hit.transform(), &wall->transform());

  // No step follows the move, so the query itself has to notice that the transform changed.
  wall->transform().SetPosition({0, 0, 8});
  ASSERT_TRUE(Cast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3);

  // Edited fields reach queries with the next step or an explicit sync.
  wall->GetComponent<BoxCollider>()->size = {4, 4, 3};
  // At z = 8 a depth of 3 puts the face at 8 - 1.5 = 6.5. The centre offset of -1 set next shifts
  // the whole box, so the face moves on to 5.5.
  engine::PhysicsSystem::Of(*world_).SyncTransforms();
  ASSERT_TRUE(Cast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 6.5f, 1e-3) << "a resized box";
  wall->GetComponent<BoxCollider>()->center = {0, 0, -1};
  Step();
  ASSERT_TRUE(Cast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 5.5f, 1e-3) << "a moved centre";

  wall->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_FALSE(Cast({0, 0, 0}, {0, 0, 1}, hit)) << "a disabled collider is not hit";
}

// Colliders that go leave their records and collision objects to the next ones: a new
// collider must be seen where it is and as what it is, with nothing kept from the one before.
TEST_F(PhysicsRaycastTest, CollidersMadeAfterOthersWentAreSeenAsThemselvesOnly) {
  // Both walls go in the same frame, and the step after it lets their removal finish before new
  // colliders are made.
  GameObject* first = Wall("first", {0, 0, 5});
  GameObject* second = Wall("second", {0, 0, 6});
  Step();
  world_->Destroy(first);
  world_->Destroy(second);
  Step();
  RaycastHit hit;
  EXPECT_FALSE(Cast({0, 0, 0}, {0, 0, 1}, hit)) << "both gone";

  // The new pair differs from the old one in place and, for one of them, in kind. With triggers
  // ignored the ray must pass z = 3 and meet the wall at 8.5. A leftover of the first two would
  // stop it at 4.5 or 5.5.
  GameObject* trigger = Wall("trigger", {0, 0, 3});
  trigger->GetComponent<BoxCollider>()->isTrigger = true;
  GameObject* wall = Wall("wall", {0, 0, 9});
  Step();
  ASSERT_TRUE(Cast({0, 0, 0}, {0, 0, 1}, hit, engine::Mathf::Infinity, -1,
                   QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.transform(), &wall->transform()) << "the trigger is no solid wall";
  EXPECT_NEAR(hit.distance, 8.5f, 1e-3) << "nothing left where the first two stood";
  ASSERT_TRUE(Cast({0, 0, 0}, {0, 0, 1}, hit, engine::Mathf::Infinity, -1,
                   QueryTriggerInteraction::Collide));
  EXPECT_EQ(hit.transform(), &trigger->transform());
  // Destroying the newer wall must take away that one alone. The ray still finds the trigger, so
  // the two are not confused with each other.
  world_->Destroy(wall);
  Step();
  ASSERT_TRUE(Cast({0, 0, 0}, {0, 0, 1}, hit, engine::Mathf::Infinity, -1,
                   QueryTriggerInteraction::Collide));
  EXPECT_EQ(hit.transform(), &trigger->transform()) << "the one left is still there";
}

TEST_F(PhysicsRaycastTest, SeesAChildColliderWhereItsMovedParentTookIt) {
  GameObject* rack = world_->CreateGameObject("rack");
  GameObject* key = world_->CreateGameObject("key", &rack->transform());
  key->transform().SetLocalPosition({0, 0, 5});
  key->AddComponent<BoxCollider>();
  Step();
  RaycastHit hit;
  ASSERT_TRUE(Cast({0, 0, 0}, {0, 0, 1}, hit));

  // The key's own local values do not change, only its parent's do. Its local z of 5 under a scale
  // of 2 lands at z = 10, and its depth of 1 becomes 2, so the face is at 9. The ray at x = 0 must
  // miss, which shows that the old place was given up too.
  rack->transform().SetPosition({10, 0, 0});
  rack->transform().SetLocalScale({1, 1, 2});
  EXPECT_FALSE(Cast({0, 0, 0}, {0, 0, 1}, hit)) << "gone from its old place";
  ASSERT_TRUE(Cast({10, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.transform(), &key->transform());
  EXPECT_NEAR(hit.distance, 9.0f, 1e-3) << "at z = 10 under the stretched parent, 2 deep";
}

// A body's collider takes a new scale that comes with a move, on the body's own object or on a
// child under it.
TEST_F(PhysicsRaycastTest, SeesABodysColliderAtTheScaleItsBodyWasMovedWith) {
  for (bool onChild : {false, true}) {
    SCOPED_TRACE(onChild ? "collider on a child" : "collider on the body's object");
    GameObject* cart = world_->CreateGameObject("cart");
    cart->AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* holder = onChild ? world_->CreateGameObject("box", &cart->transform()) : cart;
    holder->AddComponent<BoxCollider>();
    Step();
    // First a move without a scale, as a baseline: the box around z = 1 has its face at 0.5, which
    // is 5.5 from the ray's start at -5.
    cart->transform().SetPosition({0, 0, 1});
    Step();
    RaycastHit hit;
    ASSERT_TRUE(Cast({0, 0, -5}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3);

    // Position and scale change together with no step before the ray. A depth of 5 around z = 2
    // puts the face at -0.5, so the distance is 4.5. With the old scale it would be 6.5. The same
    // ray after the step must agree with the one before it.
    cart->transform().SetPosition({0, 0, 2});
    cart->transform().SetLocalScale({1, 1, 5});
    ASSERT_TRUE(Cast({0, 0, -5}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3) << "5 deep around z = 2, before the step";
    Step();
    ASSERT_TRUE(Cast({0, 0, -5}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3) << "and after it";
    // Takes this cart out, so the second pass does not find it in the ray's way.
    cart->SetActive(false);
  }
}

// One body holds two colliders on different layers. A hit names the collider that was struck and,
// through its parent, the body, while the layer is the one of the object that carries the collider
// and not the body's.
TEST_F(PhysicsRaycastTest, HitOnABodysChildColliderNamesTheColliderAndTheBody) {
  GameObject* cart = world_->CreateGameObject("cart");
  Rigidbody* body = cart->AddComponent<Rigidbody>();
  body->SetIsKinematic(true);
  cart->AddComponent<BoxCollider>();
  GameObject* flag = world_->CreateGameObject("flag", &cart->transform());
  flag->transform().SetLocalPosition({0, 3, 0});
  flag->layer = IGNORE_RAYCAST;
  auto* flagBall = flag->AddComponent<SphereCollider>();
  Step();
  RaycastHit hit;
  // At y = 3 the ray passes well over the cart's unit box and meets the ball of radius 0.5, 4.5
  // from its start.
  ASSERT_TRUE(Cast({0, 3, -5}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, flagBall);
  EXPECT_EQ(hit.rigidbody, body);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3);
  EXPECT_FALSE(Cast({0, 3, -5}, {0, 0, 1}, hit, 100, LayerMask::GetMask({"Default"})))
      << "the mask applies to each collider of a body";
  ASSERT_TRUE(Cast({0, 0, -5}, {0, 0, 1}, hit, 100, LayerMask::GetMask({"Default"})));
  EXPECT_EQ(hit.collider, cart->GetComponent<BoxCollider>());
}

TEST_F(PhysicsRaycastTest, MovesOneRayCannotSeeReachTheNextThatCan) {
  // A bone of the character (a kinematic body) and its trigger, on a layer the key ray leaves
  // out; the ray at the keys does not wait for them, a later ray that sees them finds them moved.
  constexpr int KEYS = 8;
  // The key stands behind the bone on the same line, and the zone is 5 to the side. With a half
  // width of 2 each, bone and zone do not overlap, so each ray has a clear owner.
  GameObject* key = Wall("key", {0, 0, 10}, KEYS);
  GameObject* bone = Wall("bone", {0, 0, 20});
  bone->AddComponent<Rigidbody>()->SetIsKinematic(true);
  GameObject* zone = Wall("zone", {5, 0, 20});
  zone->GetComponent<BoxCollider>()->isTrigger = true;
  Step();
  RaycastHit hit;
  for (int frame = 0; frame < 3; ++frame) {
    // Three objects move without a step. In the first frame z is 4, so the bone's face is at 3.5
    // and the key, 2 further back, has its face at 5.5.
    float z = 4.0f + static_cast<float>(frame);
    bone->transform().SetPosition({0, 0, z});
    zone->transform().SetPosition({5, 0, z});
    key->transform().SetPosition({0, 0, z + 2});
    // The bone is in front of the key, but the mask leaves its layer out, so the ray has to reach
    // the key behind it.
    ASSERT_TRUE(Cast({0, 0, 0}, {0, 0, 1}, hit, 100, 1 << KEYS));
    EXPECT_EQ(hit.transform(), &key->transform()) << "frame " << frame;
    EXPECT_NEAR(hit.distance, z + 1.5f, 1e-3) << "the key's own move is followed at once";
    EXPECT_FALSE(Cast({5, 0, 0}, {0, 0, 1}, hit, 100, -1, QueryTriggerInteraction::Ignore))
        << "nothing solid at the trigger, frame " << frame;
    // A ray with the full mask must now find the bone where it was put this frame, although the
    // earlier ray had no reason to look at it.
    ASSERT_TRUE(Cast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.transform(), &bone->transform()) << "frame " << frame;
    EXPECT_NEAR(hit.distance, z - 0.5f, 1e-3);
    ASSERT_TRUE(Cast({5, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.transform(), &zone->transform()) << "frame " << frame;
    EXPECT_NEAR(hit.distance, z - 0.5f, 1e-3);
    // The one step falls after the second frame. The second frame's moves thus follow queries
    // alone and the third frame's follow a step, so both ways of catching up are covered.
    if (frame == 1) Step();
  }
}

TEST_F(PhysicsRaycastTest, MovesNoRaySawReachTheStepAndItsTriggers) {
  // Counts entries, so a move that reached the step twice or not at all would show as a number
  // other than 1.
  struct Probe : engine::Behaviour {
    int entries = 0;
    void OnTriggerEnter(engine::Collider&) override { ++entries; }
  };
  GameObject* zone = Wall("zone", {0, 0, 10});
  zone->GetComponent<BoxCollider>()->isTrigger = true;
  auto* probe = zone->AddComponent<Probe>();
  GameObject* bone = world_->CreateGameObject("bone");
  bone->transform().SetPosition({0, 0, -10});
  bone->AddComponent<SphereCollider>()->radius = 0.2f;
  bone->AddComponent<Rigidbody>()->SetIsKinematic(true);
  Step();
  // The bone jumps into the zone, and the next thing to happen is a ray with a mask of 0, which
  // can see no layer. That query must not use up the pending move, or the step would have nothing
  // left to act on.
  bone->transform().SetPosition({0, 0, 10});
  RaycastHit hit;
  EXPECT_FALSE(Cast({0, 0, -20}, {0, 0, 1}, hit, 100, 0)) << "a ray that sees nothing";
  Step();
  EXPECT_EQ(probe->entries, 1) << "the bone's move still reached the step";
  // The zone's face is 29.5 from the ray's start, in front of the bone at 30 - 0.2 = 29.8, so
  // triggers are ignored here to reach the bone.
  ASSERT_TRUE(Cast({0, 0, -20}, {0, 0, 1}, hit, 100, -1, QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.transform(), &bone->transform());
  EXPECT_NEAR(hit.distance, 29.8f, 1e-3);
}

// Rays that pass a box or a ball closely, or cleanly, or go along a face: near misses are judged
// by the same rules as hits.
struct PassCase {
  // One ray against the two shapes. The distance is compared when a hit is expected and is 0 as a
  // filler otherwise.
  const char* name;
  Vector3 origin;
  Vector3 direction;
  bool hits;
  float distance;  // when it hits
  friend void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }
};

class RaycastPassTest : public PhysicsRaycastTest, public testing::WithParamInterface<PassCase> {};

TEST_P(RaycastPassTest, ClearOrCloseToTheShapes) {
  // The box spans -2 to 2 in x and y and 9.5 to 10.5 in z. The ball is 20 to the side, so a ray
  // meant for one shape has no chance of hitting the other.
  Wall("box", {0, 0, 10});  // 4 x 4 x 1
  GameObject* ball = world_->CreateGameObject("ball");
  ball->transform().SetPosition({20, 0, 10});
  ball->AddComponent<SphereCollider>()->radius = 1;
  Step();
  RaycastHit hit;
  const PassCase& c = GetParam();
  // The assertion ends the test when hit and miss are mixed up, so the distance is not read from a
  // hit that was never filled in.
  ASSERT_EQ(Cast(c.origin, c.direction, hit), c.hits);
  if (c.hits) {
    EXPECT_NEAR(hit.distance, c.distance, 1e-2);
  }
}

// The slanted ray reaches z = 9.5 at x = -0.5 after 9.5 * 1.4142 = 13.435. At 0.9 off the ball's
// middle the surface is sqrt(1 - 0.81) = 0.436 before the centre, which gives 9.564. The close
// misses pass just 0.02 outside the surface, so a shape made larger by a margin would turn them
// into hits.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RaycastPassTest,
    testing::Values(PassCase{"BoxMiddle", {0, 0, 0}, {0, 0, 1}, true, 9.5f},
                    PassCase{"BoxJustInside", {1.99f, 1.99f, 0}, {0, 0, 1}, true, 9.5f},
                    PassCase{"BoxJustOutside", {2.02f, 0, 0}, {0, 0, 1}, false, 0},
                    PassCase{"BoxClearOutside", {2.5f, 0, 0}, {0, 0, 1}, false, 0},
                    PassCase{"BoxSlanted", {-10, 0, 0}, {1, 0, 1}, true, 13.435f},
                    PassCase{"BoxFromBelow", {0, -20, 10}, {0, 1, 0}, true, 18},
                    PassCase{"BallMiddle", {20, 0, 0}, {0, 0, 1}, true, 9},
                    PassCase{"BallJustInside", {20.9f, 0, 0}, {0, 0, 1}, true, 9.564f},
                    PassCase{"BallJustOutside", {21.02f, 0, 0}, {0, 0, 1}, false, 0},
                    PassCase{"BallClearOutside", {22, 0, 0}, {0, 0, 1}, false, 0},
                    PassCase{"BallBehind", {20, 0, 12}, {0, 0, 1}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Combines the query's own setting with the global one and says which should win.
struct TriggerQueryCase {
  const char* name;
  QueryTriggerInteraction interaction;
  bool globalSetting;
  bool hitsTrigger;
  friend void PrintTo(const TriggerQueryCase& c, std::ostream* os) { *os << c.name; }
};

class RaycastTriggerTest : public PhysicsRaycastTest,
                           public testing::WithParamInterface<TriggerQueryCase> {
 protected:
  // The flag is static and outlives the test, so it is set back to true for the tests that rely on
  // UseGlobal. Doing this in the destructor covers a test that stops at a failed assertion.
  ~RaycastTriggerTest() override { Physics::queriesHitTriggers = true; }
};

// The trigger stands in front of the wall, so the name of what was hit tells whether triggers
// counted: the zone if they did, the wall if they were passed through.
TEST_P(RaycastTriggerTest, SeesTriggersAsAsked) {
  Wall("zone", {0, 0, 5})->GetComponent<BoxCollider>()->isTrigger = true;
  Wall("wall", {0, 0, 10});
  Physics::queriesHitTriggers = GetParam().globalSetting;
  RaycastHit hit;
  ASSERT_TRUE(Cast({0, 0, 0}, {0, 0, 1}, hit, 100, -1, GetParam().interaction));
  EXPECT_EQ(hit.transform()->gameObject().name(), GetParam().hitsTrigger ? "zone" : "wall");
}

// In the last two cases the global flag says the opposite of the query's own setting, so they pass
// only if the query's setting overrides it.
INSTANTIATE_TEST_SUITE_P(
    Settings, RaycastTriggerTest,
    testing::Values(TriggerQueryCase{"GlobalOn", QueryTriggerInteraction::UseGlobal, true, true},
                    TriggerQueryCase{"GlobalOff", QueryTriggerInteraction::UseGlobal, false, false},
                    TriggerQueryCase{"Ignore", QueryTriggerInteraction::Ignore, true, false},
                    TriggerQueryCase{"Collide", QueryTriggerInteraction::Collide, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The ball moves through the simulation and not by a call on its transform. After 30 steps it has
// dropped about 1.8 units. The ray comes from below and is compared with where the transform is
// now, so body, transform and query have to agree.
TEST_F(PhysicsRaycastTest, FollowsAFallingBody) {
  GameObject* ball = world_->CreateGameObject("ball");
  ball->transform().SetPosition({0, 10, 0});
  ball->AddComponent<SphereCollider>();
  ball->AddComponent<Rigidbody>();
  Step(30, 0.02f);
  RaycastHit hit;
  ASSERT_TRUE(Cast({0, -10, 0}, {0, 1, 0}, hit));
  EXPECT_NEAR(hit.point.y, ball->transform().position().y - 0.5f, 1e-3);
  EXPECT_PRED_FORMAT3(VecNear, hit.normal, (Vector3{0, -1, 0}), 1e-3f);
}

// The kinds of object that can stand between the ray and its target, each held in the simulation
// in a different way.
enum class Blocker { StaticCollider, KinematicBone, BodyOfTwoColliders, TriggerOnABody, Caster };

// Says what the ray should meet once the blocker's layer is allowed, as the result with the layer
// masked out is the same for each kind.
struct MaskCase {
  const char* name;
  Blocker blocker;
  // Where the ray stops when the blocker's layer is let in; below zero: still at the target, as
  // a ray never reports the collider it starts inside.
  float distanceOnceInTheMask;
  friend void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }
};

class RaycastMaskTest : public PhysicsRaycastTest, public testing::WithParamInterface<MaskCase> {
 protected:
  // Something on the Ignore Raycast layer between the ray's origin and z = 10.
  std::vector<GameObject*> MakeBlocker(Blocker kind) {
    // The returned list starts with the blocker itself and also holds a child if one is made,
    // because a layer belongs to a single object and has to be set on each part.
    GameObject* object = world_->CreateGameObject("blocker");
    std::vector<GameObject*> parts{object};
    // With a default box or ball, half a unit deep from its middle, the surface is at 4.5.
    object->transform().SetPosition({0, 0, 5});
    auto body = [&] { object->AddComponent<Rigidbody>()->SetIsKinematic(true); };
    switch (kind) {
      case Blocker::StaticCollider:
        object->AddComponent<BoxCollider>();
        break;
      case Blocker::KinematicBone:
        body();
        object->AddComponent<SphereCollider>();
        break;
      // The tip sits 1 closer to the origin, at z = 4, so its ball is met first, at 3.5.
      case Blocker::BodyOfTwoColliders: {
        body();
        object->AddComponent<BoxCollider>();
        GameObject* tip = world_->CreateGameObject("tip", &object->transform());
        tip->transform().SetLocalPosition({0, 0, -1});
        tip->AddComponent<SphereCollider>();
        parts.push_back(tip);
        break;
      }
      case Blocker::TriggerOnABody:
        body();
        object->AddComponent<SphereCollider>()->isTrigger = true;
        break;
      case Blocker::Caster:
        // The ray starts inside the caster's own bone, as the character's rays do.
        object->transform().SetPosition({0, 0, 0});
        body();
        object->AddComponent<SphereCollider>()->radius = 1;
        break;
    }
    // Done after the colliders were added, and without telling physics, since the ray reads the
    // layer when it is cast.
    for (GameObject* part : parts) part->layer = IGNORE_RAYCAST;
    return parts;
  }
};

// Runs the same ray with the blocker masked out, then with the target gone as well, and last with
// the blocker let in. The middle step matters: a masked object must not come up even when there is
// nothing else to report.
TEST_P(RaycastMaskTest, WhatIsOutsideTheMaskIsNeitherHitNorInTheWay) {
  GameObject* target = Wall("target", {0, 0, 10});
  std::vector<GameObject*> blocker = MakeBlocker(GetParam().blocker);
  Step();
  const int mask = LayerMask::GetMask({"Default"});
  // Asks for triggers to count, so in the trigger case it is the layer alone that keeps the
  // blocker out.
  auto cast = [&](RaycastHit& hit) {
    return Cast({0, 0, 0}, {0, 0, 1}, hit, 100, mask, QueryTriggerInteraction::Collide);
  };
  RaycastHit hit;
  ASSERT_TRUE(cast(hit));
  EXPECT_EQ(hit.collider, target->GetComponent<BoxCollider>());
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3);
  target->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_FALSE(cast(hit)) << "and without the target nothing is hit";

  // Layers are plain fields: the ray reads them when it is cast.
  target->GetComponent<BoxCollider>()->SetEnabled(true);
  // Layer 0 is Default, so the blocker now falls within the same mask. No step runs before the
  // next ray.
  for (GameObject* part : blocker) part->layer = 0;
  ASSERT_TRUE(cast(hit));
  // A negative distance marks the caster, which the ray starts inside and so passes by to reach
  // the target as before.
  if (GetParam().distanceOnceInTheMask < 0) {
    EXPECT_EQ(hit.collider, target->GetComponent<BoxCollider>());
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3);
    return;
  }
  // Compares roots because a blocker of two colliders is hit on its tip, a child, while the others
  // are hit on the object itself.
  EXPECT_EQ(&hit.transform()->root(), &blocker[0]->transform());
  EXPECT_NEAR(hit.distance, GetParam().distanceOnceInTheMask, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Blockers, RaycastMaskTest,
    testing::Values(MaskCase{"StaticCollider", Blocker::StaticCollider, 4.5f},
                    MaskCase{"KinematicBone", Blocker::KinematicBone, 4.5f},
                    MaskCase{"BodyOfTwoColliders", Blocker::BodyOfTwoColliders, 3.5f},
                    MaskCase{"TriggerOnABody", Blocker::TriggerOnABody, 4.5f},
                    MaskCase{"Caster", Blocker::Caster, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Changes made between two queries, each of which the next ray must see. The wall starts at
// z = 5 in front of the origin, everything has been stepped once, and the change moves it (or
// takes it away); the ray then goes along +z from `origin`.
struct ChangeCase {
  // The change is stored as a function, so a case can make further objects and even step the world
  // before the query is made.
  const char* name;
  std::function<void(World&, GameObject& wall)> change;
  int framesAfter;  // steps between the change and the query: 0 asks before any step
  Vector3 origin;
  float distance;  // below zero: nothing is hit
  friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }
};

class RaycastAfterChangeTest : public PhysicsRaycastTest,
                               public testing::WithParamInterface<ChangeCase> {
 protected:
  // Makes the case's change to the wall and casts the case's ray after its frames.
  void ExpectTheNextRaySeesTheChange(GameObject& wall) {
    // The order is the point of the test: the change, then the case's steps, if it has some, then
    // a single ray. With no steps the query alone has to take the change in.
    GetParam().change(*world_, wall);
    Step(GetParam().framesAfter);
    RaycastHit hit;
    const bool hitSomething = Cast(GetParam().origin, {0, 0, 1}, hit, 100);
    if (GetParam().distance < 0) {
      // The name is looked up only after a hit, as there is no transform to ask otherwise.
      EXPECT_FALSE(hitSomething) << "hit " << (hitSomething ? hit.transform()->name() : "");
      return;
    }
    ASSERT_TRUE(hitSomething);
    // The wall is the expected hit in each case, also where it hangs under a cart or a rack, since
    // those carry no collider.
    EXPECT_EQ(hit.transform(), &wall.transform());
    EXPECT_NEAR(hit.distance, GetParam().distance, 1e-3);
  }
};

// A body without a collider of its own, so whatever a ray finds at the cart is the wall parented
// to it.
GameObject& KinematicCart(World& world, Vector3 position) {
  GameObject* cart = world.CreateGameObject("cart");
  cart->transform().SetPosition(position);
  cart->AddComponent<Rigidbody>()->SetIsKinematic(true);
  return *cart;
}

// The ray before the change makes sure the wall is known to the query at its old place. The change
// then has to replace something already there and not just add it.
TEST_P(RaycastAfterChangeTest, TheNextRaySeesIt) {
  GameObject* wall = Wall("wall", {0, 0, 5});
  Step();
  RaycastHit hit;
  ASSERT_TRUE(Cast({0, 0, 0}, {0, 0, 1}, hit));
  ExpectTheNextRaySeesTheChange(*wall);
}

// The same changes to a wall that came in with a level's worth of others in one frame: still
// colliders placed together share one simulation object until something changes them.
TEST_P(RaycastAfterChangeTest, TheNextRaySeesItOnAWallPlacedWithManyOthers) {
  // The wall is made in the middle of 80 others, which stand at x = 40 and beyond on both sides.
  // The cases cast at x between -10 and 10, so none of the others can be hit by mistake.
  for (int i = 0; i < 40; ++i) Wall("other " + std::to_string(i), {-40.0f - 5.0f * i, 0, 5});
  GameObject* wall = Wall("wall", {0, 0, 5});
  for (int i = 0; i < 40; ++i) Wall("more " + std::to_string(i), {40.0f + 5.0f * i, 0, 5});
  Step();
  RaycastHit hit;
  ASSERT_TRUE(Cast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.transform(), &wall->transform());
  ExpectTheNextRaySeesTheChange(*wall);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RaycastAfterChangeTest,
    testing::Values(
        ChangeCase{"MovedByATween",
                   [](World&, GameObject& wall) {
                     // The tween lasts 0.05 s and is over well before the 10 frames are, so the
                     // wall stands at z = 7 with its face at 6.5.
                     engine::Tweens::Move(wall.transform(), {10, 0, 7}, 0.05f);
                   },
                   10, {10, 0, 0}, 6.5f},
        ChangeCase{"HalfWayThroughATween",
                   [](World&, GameObject& wall) {
                     // After 30 frames, half of the one second, the linear ease has covered half
                     // the way from 5 to 9, which is 7. Another ease could be elsewhere at that
                     // time.
                     engine::Tweens::Move(wall.transform(), {0, 0, 9}, 1.0f)
                         .SetEase(engine::Ease::Linear);
                   },
                   30, {0, 0, 0}, 6.5f},
        ChangeCase{"ReparentedUnderAMovedParent",
                   [](World& world, GameObject& wall) {
                     // Passing false keeps the local position, so the wall jumps to (10, 0, 5)
                     // with its new parent. The ray starts at z = -5, which makes the distance to
                     // the face 9.5.
                     GameObject* rack = world.CreateGameObject("rack");
                     rack->transform().SetPosition({10, 0, 0});
                     wall.transform().SetParent(&rack->transform(), false);
                   },
                   0, {10, 0, -5}, 9.5f},
        ChangeCase{"ParentMovedAfterTheReparent",
                   [](World& world, GameObject& wall) {
                     // Here the wall keeps its world place when it is reparented and moves only
                     // when the rack does, to (-10, 0, 7).
                     GameObject* rack = world.CreateGameObject("rack");
                     wall.transform().SetParent(&rack->transform());
                     rack->transform().SetPosition({-10, 0, 2});
                   },
                   0, {-10, 0, 0}, 6.5f},
        ChangeCase{"JoinedAKinematicBodyThatThenMoved",
                   [](World& world, GameObject& wall) {
                     // The wall turns from a static collider into part of a body, and the body
                     // moves before a step has seen the change.
                     GameObject& cart = KinematicCart(world, {0, 0, 0});
                     wall.transform().SetParent(&cart.transform());
                     cart.transform().SetPosition({0, 20, 0});
                   },
                   1, {0, 20, 0}, 4.5f},
        ChangeCase{"LeftABodyThatThenMoved",
                   [](World& world, GameObject& wall) {
                     // The wall is let go at y = 20 and has to stay there. If it still belonged to
                     // the cart's body, the later move to 40 would take it away from the ray.
                     GameObject& cart = KinematicCart(world, {0, 0, 0});
                     wall.transform().SetParent(&cart.transform());
                     cart.transform().SetPosition({0, 20, 0});
                     wall.transform().SetParent(nullptr);
                     cart.transform().SetPosition({0, 40, 0});
                   },
                   1, {0, 20, 0}, 4.5f},
        ChangeCase{"OnACartThatLostItsBodyThenMoved",
                   [](World& world, GameObject& wall) {
                     // The step before the removal builds the wall into the body, and the step
                     // after it lets it settle as a static collider. The wall then moves by
                     // itself, so an old tie to the body would show.
                     GameObject& cart = KinematicCart(world, {0, 0, 0});
                     wall.transform().SetParent(&cart.transform());
                     world.Step(1.0f / 60);
                     world.DestroyImmediate(cart.GetComponent<Rigidbody>());
                     world.Step(1.0f / 60);
                     wall.transform().SetPosition({0, 20, 8});
                   },
                   0, {0, 20, 0}, 7.5f},
        ChangeCase{"OnACartTurnedDynamicAndBackThenMoved",
                   [](World& world, GameObject& wall) {
                     // Gravity is off so the cart does not fall while it is dynamic. Each state
                     // gets a step of its own, and the last move comes right after the return to
                     // kinematic, with the query following at once.
                     GameObject& cart = KinematicCart(world, {0, 0, 0});
                     auto* body = cart.GetComponent<Rigidbody>();
                     body->useGravity = false;
                     wall.transform().SetParent(&cart.transform());
                     world.Step(1.0f / 60);
                     body->SetIsKinematic(false);
                     world.Step(1.0f / 60);
                     cart.transform().SetPosition({0, 20, 0});
                     world.Step(1.0f / 60);
                     body->SetIsKinematic(true);
                     world.Step(1.0f / 60);
                     cart.transform().SetPosition({0, 40, 0});
                   },
                   0, {0, 40, 0}, 4.5f},
        ChangeCase{"OnACartWhoseParentMovedTwiceBetweenSteps",
                   [](World& world, GameObject& wall) {
                     // The body's own object is not touched, only its parent is. Two moves without
                     // a step in between have to end at the second place, y = 40.
                     GameObject* rig = world.CreateGameObject("rig");
                     GameObject& cart = KinematicCart(world, {0, 0, 0});
                     cart.transform().SetParent(&rig->transform());
                     wall.transform().SetParent(&cart.transform());
                     world.Step(1.0f / 60);
                     rig->transform().SetPosition({0, 20, 0});
                     rig->transform().SetPosition({0, 40, 0});
                   },
                   0, {0, 40, 0}, 4.5f},
        ChangeCase{"ResizedWithNoStep",
                   [](World&, GameObject& wall) {
                     // A plain field is written with no call that announces it. The depth of 5
                     // around z = 5 brings the face to 2.5.
                     wall.GetComponent<BoxCollider>()->size = {4, 4, 5};
                   },
                   0, {0, 0, 0}, 2.5f},
        ChangeCase{"MovedThenDisabled",
                   [](World&, GameObject& wall) {
                     // The move is still waiting when the collider is switched off, and taking it
                     // in must not put the collider back into the scene.
                     wall.transform().SetPosition({0, 0, 8});
                     wall.GetComponent<BoxCollider>()->SetEnabled(false);
                   },
                   0, {0, 0, 0}, -1},
        ChangeCase{"MovedWhileDisabledThenEnabled",
                   [](World&, GameObject& wall) {
                     // Nothing follows the wall while it is off, so on being enabled it has to
                     // appear at its present place and not where it was last seen.
                     wall.GetComponent<BoxCollider>()->SetEnabled(false);
                     wall.transform().SetPosition({0, 0, 8});
                     wall.GetComponent<BoxCollider>()->SetEnabled(true);
                   },
                   0, {0, 0, 0}, 7.5f},
        ChangeCase{"MovedWhileInactiveThenActivated",
                   [](World&, GameObject& wall) {
                     // The same rule as for a disabled collider, but with the whole object
                     // switched off and on.
                     wall.SetActive(false);
                     wall.transform().SetPosition({0, 0, 8});
                     wall.SetActive(true);
                   },
                   0, {0, 0, 0}, 7.5f},
        ChangeCase{"MovedThenDestroyed",
                   [](World& world, GameObject& wall) {
                     // The collider goes with the frame that follows, and its pending move must go
                     // with it.
                     wall.transform().SetPosition({0, 0, 8});
                     world.Destroy(wall.GetComponent<BoxCollider>());
                   },
                   1, {0, 0, 0}, -1},
        ChangeCase{"ResizedThenDestroyedNow",
                   [](World& world, GameObject& wall) {
                     // The collider is gone at once and the query comes with no step, so the
                     // waiting change of size has to be dropped along with it.
                     wall.GetComponent<BoxCollider>()->size = {4, 4, 5};
                     world.DestroyImmediate(wall.GetComponent<BoxCollider>());
                   },
                   0, {0, 0, 0}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// An unknown name gives -1 as a layer but adds nothing to a mask, so a mask of unknown names alone
// is 0 and lets no layer in. Default and layer 2 together make 1 | 4 = 5.
TEST_F(PhysicsRaycastTest, LayerMaskNamesAndNumbers) {
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), IGNORE_RAYCAST);
  EXPECT_EQ(LayerMask::NameToLayer("no such layer"), -1);
  EXPECT_EQ(LayerMask::GetMask({"Default", "Ignore Raycast"}), 1 | (1 << IGNORE_RAYCAST));
  EXPECT_EQ(LayerMask::GetMask({"no such layer"}), 0);
}

}  // namespace
