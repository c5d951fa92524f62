/*
 * Takes physics components from prefab JSON to a template, on to simulated copies and back to
 * JSON. One puppet prefab feeds most of the tests, and a shared check of its fields runs on the
 * template as well as on instances, so reading and copying are held to the same values. Loading
 * alone must leave the world without a physics system; Instantiate is what brings bodies and
 * colliders in, and a step then forms the links. The last test feeds in bad values and looks at
 * the errors collected.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/assets/JsonWriting.h"
#include "engine/assets/Prefab.h"
#include "engine/core/FieldVisitor.h"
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
using engine::GameObject;
using engine::Json;
using engine::Prefab;
using engine::Rigidbody;
using engine::SphereCollider;
using engine::Vector3;
using testsupport::VecNear;

namespace {

// A game component with a layer mask field.
class Sensor : public engine::Behaviour {
 public:
  engine::LayerMask mask;
  // This one visit serves both directions: loading fills the mask through it, and WriteFields
  // reads the mask out under the same name.
  void VisitFields(engine::FieldVisitor& v) override { v.Field("mask", mask); }
};

// The two Sensors use the two accepted forms of a mask, layer names and a raw value. Arm's
// Rigidbody gives no fields, which leaves its defaults to be checked. Both joints are expected to
// connect to the root's Rigidbody.
constexpr const char* PUPPET = R"({
  "type": "Prefab",
  "root": {
    "name": "Puppet", "position": [0, 5, 0],
    "components": [
      {"type": "Rigidbody", "mass": 3, "useGravity": false, "isKinematic": true,
       "drag": 0.5, "angularDrag": 0.1},
      {"type": "BoxCollider", "size": [1, 2, 1], "center": [0, 0.5, 0]},
      {"type": "SphereCollider", "radius": 0.25, "isTrigger": true, "center": [0, 1.5, 0]},
      {"type": "Sensor", "mask": {"layers": ["Default", "Water"]}}
    ],
    "children": [
      {"name": "Arm", "position": [1, 0, 0],
       "components": [
         {"type": "Rigidbody"},
         {"type": "CapsuleCollider", "radius": 0.2, "height": 1, "direction": 0},
         {"type": "CharacterJoint", "connectedBody": {"ref": ""}, "anchor": [-0.5, 0, 0],
          "axis": [1, 0, 0], "swingAxis": [0, 0, 1], "lowTwistLimit": -10,
          "highTwistLimit": 30, "swing1Limit": 20, "swing2Limit": 25,
          "enableProjection": true}
       ]},
      {"name": "Leg", "position": [0, -1.5, 0],
       "components": [
         {"type": "Rigidbody", "mass": 2},
         {"type": "BoxCollider"},
         {"type": "Sensor", "mask": {"value": 6}},
         {"type": "ConfigurableJoint", "connectedBody": {"ref": ""}, "anchor": [0, 0.5, 0],
          "secondaryAxis": [0, 0, 1], "xMotion": "Locked", "yMotion": "Limited",
          "zMotion": "Free", "angularXMotion": "Limited", "angularYMotion": "Locked",
          "angularZMotion": "Free", "linearLimit": 0.1, "lowAngularXLimit": -30,
          "highAngularXLimit": 60, "angularYLimit": 10, "angularZLimit": 20}
       ]}
    ]
  }
})";

class PhysicsJsonTest : public testsupport::EngineFixture {
 protected:
  // The loader makes components from their "type" text, so Sensor has to be known before a prefab
  // is added. gtest builds a fixture for each test, so the global registry sees this call
  // repeatedly.
  PhysicsJsonTest() { engine::TypeRegistry::Global().Register<Sensor>("Sensor"); }

  Prefab* LoadPuppet() {
    auto* prefab = static_cast<Prefab*>(AddAsset("prefabs/puppet.prefab.json", PUPPET));
    EXPECT_NE(prefab, nullptr);
    // Each loading error becomes a failure of its own, with its text. ASSERT macros need a void
    // function, so this helper returns the pointer and its callers do the stopping check.
    for (const auto& error : assets_.errors()) ADD_FAILURE() << error.ToString();
    return prefab;
  }

  static GameObject& Child(GameObject* root, const char* name) {
    // The result of Find is used straight away, so the name has to be that of an existing child.
    return root->transform().Find(name)->gameObject();
  }
};

// The fields as read, on the template or on a copy.
void ExpectPuppetFields(GameObject* root) {
  auto* body = root->GetComponent<Rigidbody>();
  // A failed ASSERT leaves only this function; the calling test carries on.
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->mass, 3);
  EXPECT_FALSE(body->useGravity);
  EXPECT_TRUE(body->isKinematic());
  EXPECT_EQ(body->drag, 0.5f);
  EXPECT_EQ(body->angularDrag, 0.1f);
  auto* box = root->GetComponent<BoxCollider>();
  EXPECT_EQ(box->size, (Vector3{1, 2, 1}));
  EXPECT_EQ(box->center, (Vector3{0, 0.5f, 0}));
  EXPECT_FALSE(box->isTrigger);
  auto* ball = root->GetComponent<SphereCollider>();
  EXPECT_EQ(ball->radius, 0.25f);
  EXPECT_TRUE(ball->isTrigger);
  // Default is bit 0 and Water bit 4, so the two names give 1 + 16 = 17.
  EXPECT_EQ(root->GetComponent<Sensor>()->mask.value, 1 | (1 << 4)) << "Default and Water";

  GameObject& arm = root->transform().Find("Arm")->gameObject();
  auto* capsule = arm.GetComponent<CapsuleCollider>();
  EXPECT_EQ(capsule->radius, 0.2f);
  EXPECT_EQ(capsule->height, 1.0f);
  EXPECT_EQ(capsule->direction, 0);
  EXPECT_EQ(arm.GetComponent<Rigidbody>()->mass, 1.0f) << "defaults stay";
  auto* character = arm.GetComponent<CharacterJoint>();
  // The comparison is with the body under the root passed in. For a copy this shows that the joint
  // was pointed at the copy's own body and not left on the template's.
  EXPECT_EQ(character->connectedBody.get(), body);
  EXPECT_EQ(character->anchor, (Vector3{-0.5f, 0, 0}));
  EXPECT_EQ(character->swingAxis, (Vector3{0, 0, 1}));
  EXPECT_EQ(character->lowTwistLimit, -10);
  EXPECT_EQ(character->highTwistLimit, 30);
  EXPECT_EQ(character->swing1Limit, 20);
  EXPECT_EQ(character->swing2Limit, 25);
  EXPECT_TRUE(character->enableProjection);

  GameObject& leg = root->transform().Find("Leg")->gameObject();
  EXPECT_EQ(leg.GetComponent<Sensor>()->mask.value, 6);
  auto* configurable = leg.GetComponent<ConfigurableJoint>();
  EXPECT_EQ(configurable->connectedBody.get(), body);
  EXPECT_EQ(configurable->secondaryAxis, (Vector3{0, 0, 1}));
  EXPECT_EQ(configurable->xMotion, ConfigurableJointMotion::Locked);
  EXPECT_EQ(configurable->yMotion, ConfigurableJointMotion::Limited);
  EXPECT_EQ(configurable->zMotion, ConfigurableJointMotion::Free);
  EXPECT_EQ(configurable->angularXMotion, ConfigurableJointMotion::Limited);
  EXPECT_EQ(configurable->angularYMotion, ConfigurableJointMotion::Locked);
  EXPECT_EQ(configurable->angularZMotion, ConfigurableJointMotion::Free);
  EXPECT_EQ(configurable->linearLimit, 0.1f);
  EXPECT_EQ(configurable->lowAngularXLimit, -30);
  EXPECT_EQ(configurable->highAngularXLimit, 60);
  EXPECT_EQ(configurable->angularYLimit, 10);
  EXPECT_EQ(configurable->angularZLimit, 20);
}

TEST_F(PhysicsJsonTest, ReadsEveryFieldAndKeepsTheTemplateOutOfTheSimulation) {
  Prefab* puppet = LoadPuppet();
  ASSERT_NE(puppet, nullptr);
  ExpectPuppetFields(puppet->root());
  // A null here means that loading has not brought a physics system into the world.
  EXPECT_EQ(world_->GetSystem<engine::PhysicsSystem>(), nullptr) << "templates never register";
}

TEST_F(PhysicsJsonTest, InstancesAreCopiedAndSimulatedWithTheirOwnLinks) {
  Prefab* puppet = LoadPuppet();
  ASSERT_NE(puppet, nullptr);
  GameObject* first = world_->Instantiate(*puppet->root());
  GameObject* second =
      world_->Instantiate(*puppet->root(), Vector3{10, 5, 0}, engine::Quaternion::identity());
  ExpectPuppetFields(first);
  ExpectPuppetFields(second);

  auto& physics = engine::PhysicsSystem::Of(*world_);
  // Each puppet has three bodies (root, arm, leg) and four colliders (two on the root, one on each
  // limb), so two puppets make 6 and 8.
  EXPECT_EQ(physics.bodyCount(), 6u);
  EXPECT_EQ(physics.colliderCount(), 8u);
  Step(50, 0.02f);
  // Links are counted after stepping, unlike bodies and colliders, which are there straight after
  // Instantiate. Two joints in each of two puppets make 4.
  EXPECT_EQ(physics.linkCount(), 4u);
  for (GameObject* root : {first, second}) {
    EXPECT_TRUE(Child(root, "Arm").GetComponent<CharacterJoint>()->linked());
    EXPECT_TRUE(Child(root, "Leg").GetComponent<ConfigurableJoint>()->linked());
    // The kinematic root holds; the arm and the leg hang from it under gravity.
    Vector3 shoulder = root->transform().TransformPoint({0.5f, 0, 0});
    // The arm starts 1 to the side with its anchor at -0.5, so the joint is at 0.5 from the root.
    // The arm may swing, but this point has to stay on the root.
    Vector3 armEnd = Child(root, "Arm").transform().TransformPoint({-0.5f, 0, 0});
    EXPECT_PRED_FORMAT3(VecNear, armEnd, shoulder, 0.05f);
  }
  EXPECT_NEAR(first->transform().position().y, 5, 1e-5);
  // The second puppet stands at x = 10. A leg joined to the first puppet's root would be pulled
  // towards x = 0.
  EXPECT_NEAR(Child(second, "Leg").transform().position().x, 10, 0.05f)
      << "the leg's X is locked to its own root";
}

TEST_F(PhysicsJsonTest, WritesTheFieldsBack) {
  Prefab* puppet = LoadPuppet();
  ASSERT_NE(puppet, nullptr);
  Json body = engine::WriteFields(*puppet->root()->GetComponent<Rigidbody>(), assets_);
  EXPECT_EQ(body["type"], "Rigidbody");
  EXPECT_EQ(body["isKinematic"], true);
  EXPECT_EQ(body["mass"], 3);
  Json joint =
      engine::WriteFields(*Child(puppet->root(), "Leg").GetComponent<ConfigurableJoint>(), assets_);
  EXPECT_EQ(joint["yMotion"], "Limited");
  // Read back as a float, because 0.1f is not the same number as the double 0.1.
  EXPECT_EQ(joint["linearLimit"].get<float>(), 0.1f);

  auto* sensor = puppet->root()->GetComponent<Sensor>();
  // A mask is written in both forms, the value 17 and the names that make it up, although the
  // prefab gave names alone.
  EXPECT_EQ(engine::WriteFields(*sensor, assets_)["mask"],
            Json::parse(R"({"value": 17, "layers": ["Default", "Water"]})"));
  // The names read from the prefab still stand for 17, so after this change they no longer match
  // and the value alone has to be written.
  sensor->mask.value = 4;
  EXPECT_EQ(engine::WriteFields(*sensor, assets_)["mask"],
            Json::parse(R"({"value": 4, "layers": []})"))
      << "names that no longer spell the value are dropped";
}

TEST_F(PhysicsJsonTest, ReportsBadFields) {
  AddAsset("prefabs/bad.prefab.json", R"({"type": "Prefab", "root": {"components": [
    {"type": "ConfigurableJoint", "xMotion": "Wobbly"},
    {"type": "Rigidbody", "mass": "heavy"}
  ]}})");
  // Two errors mean that the bad joint did not keep the Rigidbody after it from being read. They
  // come in the order of the components, and the first lists the motion names that are accepted.
  ASSERT_EQ(assets_.errors().size(), 2u);
  EXPECT_THAT(assets_.errors()[0].ToString(), testing::HasSubstr("Locked, Limited, Free"));
  EXPECT_THAT(assets_.errors()[1].ToString(), testing::HasSubstr("mass"));
}

}  // namespace
