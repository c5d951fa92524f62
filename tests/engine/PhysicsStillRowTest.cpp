#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "support/EngineFixture.h"

// A level's keys come in all at once, and those still colliders then share one simulation object
// (engine/physics/internal/StillGroup.h). Whatever they share, they must answer rays, meet bodies
// and report trigger entries exactly as the same keys placed one at a time, each an object of its
// own, and follow every change made to one of them.

using engine::BoxCollider;
using engine::CapsuleCollider;
using engine::Collider;
using engine::GameObject;
using engine::Physics;
using engine::PhysicsSystem;
using engine::Quaternion;
using engine::Ray;
using engine::RaycastHit;
using engine::Rigidbody;
using engine::SphereCollider;
using engine::Vector3;
using engine::World;

namespace {

constexpr float DT = 0.02f;
constexpr int KEYS = 48;  // well past the batch a level's load makes
constexpr int IGNORE_RAYCAST = 2;

class TriggerLog final : public engine::Behaviour {
 public:
  std::vector<std::string>* log = nullptr;
  void OnTriggerEnter(Collider& other) override {
    if (log) log->push_back(gameObject().name() + "<-" + other.gameObject().name());
  }
};

// Keys along a gentle curve, black ones raised between the white ones, as a level lays them out.
struct Level {
  World& world;
  std::vector<GameObject*> keys;
  std::vector<std::string> entries;

  static Vector3 KeyPosition(int i) {
    const float z = 1.0f * static_cast<float>(i);
    return {0.02f * z * z * 0.1f, i % 3 == 2 ? 0.12f : 0.0f, z};
  }

  // All keys in one frame, or one key a frame (each then an object of its own).
  Level(World& w, bool atOnce) : world(w) {
    for (int i = 0; i < KEYS; ++i) {
      GameObject* key = world.CreateGameObject("key " + std::to_string(i));
      key->transform().SetPosition(KeyPosition(i));
      // Turned a little more each, never so far that neighbours overlap: two keys' tops at one
      // height would tie for a ray through both, and a tie goes to whichever the walk meets first.
      key->transform().SetRotation(Quaternion::Euler(0, 0.3f * static_cast<float>(i), 0));
      auto* box = key->AddComponent<BoxCollider>();
      box->size = {2.9f, 0.3f, 0.92f};
      box->center = {0, -0.15f, 0};
      key->AddComponent<TriggerLog>()->log = &entries;
      keys.push_back(key);
      if (!atOnce) world.Step(DT);
    }
    world.Step(DT);
  }

  GameObject* Body(const std::string& name, Vector3 position, Collider::ShapeType shape,
                   bool kinematic) {
    GameObject* object = world.CreateGameObject(name);
    object->transform().SetPosition(position);
    switch (shape) {
      case Collider::ShapeType::Box:
        object->AddComponent<BoxCollider>()->size = {0.4f, 0.2f, 0.4f};
        break;
      case Collider::ShapeType::Sphere:
        object->AddComponent<SphereCollider>()->radius = 0.15f;
        break;
      case Collider::ShapeType::Capsule:
        object->AddComponent<CapsuleCollider>()->height = 0.3f;
        object->GetComponent<CapsuleCollider>()->radius = 0.06f;
        break;
    }
    object->AddComponent<Rigidbody>()->SetIsKinematic(kinematic);
    return object;
  }

  int KeyIndex(const Collider* collider) const {
    for (int i = 0; i < KEYS; ++i) {
      if (keys[i] && keys[i]->GetComponent<BoxCollider>() == collider) return i;
    }
    return -1;
  }
};

struct Answer {
  bool hit = false;
  int key = -1;
  Vector3 point, normal;
  float distance = 0;
};

Answer Cast(const World& world, const Level& level, Vector3 origin, Vector3 direction,
            float maxDistance = engine::Mathf::Infinity, int mask = -1) {
  RaycastHit hit;
  Answer answer;
  answer.hit = Physics::Raycast(world, Ray{origin, direction}, hit, maxDistance, mask);
  if (!answer.hit) return answer;
  answer.key = level.KeyIndex(hit.collider);
  answer.point = hit.point;
  answer.normal = hit.normal;
  answer.distance = hit.distance;
  return answer;
}

// Rays down onto the keys, along the row, grazing edges, from far away and short ones, each
// compared bit for bit between the two levels.
void ExpectSameAnswers(const World& a, const Level& la, const World& b, const Level& lb,
                       const std::string& when) {
  int hits = 0;
  auto compare = [&](Vector3 origin, Vector3 direction, float maxDistance, int mask) {
    Answer x = Cast(a, la, origin, direction, maxDistance, mask);
    Answer y = Cast(b, lb, origin, direction, maxDistance, mask);
    SCOPED_TRACE(when + ": ray from (" + std::to_string(origin.x) + ", " +
                 std::to_string(origin.y) + ", " + std::to_string(origin.z) + ")");
    ASSERT_EQ(x.hit, y.hit);
    if (!x.hit) return;
    ++hits;
    EXPECT_EQ(x.key, y.key);
    EXPECT_EQ(x.distance, y.distance);
    EXPECT_EQ(x.point.x, y.point.x);
    EXPECT_EQ(x.point.y, y.point.y);
    EXPECT_EQ(x.point.z, y.point.z);
    EXPECT_EQ(x.normal.x, y.normal.x);
    EXPECT_EQ(x.normal.y, y.normal.y);
    EXPECT_EQ(x.normal.z, y.normal.z);
  };
  for (float z = -1.3f; z < KEYS + 1.0f; z += 0.37f) {
    for (float x = -1.9f; x < 2.4f; x += 0.53f) {
      compare({x, 3, z}, {0, -1, 0}, engine::Mathf::Infinity, -1);
      compare({x, 3, z}, {0.1f, -1, 0.3f}, 5, -1);
      compare({x, 0.5f, z}, {0, -1, 0}, 0.4f, -1);
      compare({x, 3, z}, {0, -1, 0}, engine::Mathf::Infinity, 1 << IGNORE_RAYCAST);
    }
  }
  compare({0, -0.1f, -20}, {0, 0, 1}, engine::Mathf::Infinity, -1);
  compare({0, 0.05f, KEYS + 20.0f}, {0.01f, 0, -1}, engine::Mathf::Infinity, -1);
  compare({30, 2, 10}, {-1, -0.08f, 0.2f}, engine::Mathf::Infinity, -1);
  EXPECT_GT(hits, 100) << when;
}

class PhysicsStillRowTest : public testsupport::EngineFixture {
 protected:
  PhysicsStillRowTest() : other_(std::make_unique<World>(assets_)) {}
  std::unique_ptr<World> other_;
};

TEST_F(PhysicsStillRowTest, KeysPlacedAtOnceAnswerRaysAsKeysOfTheirOwn) {
  Level together(*world_, true);
  Level apart(*other_, false);
  ExpectSameAnswers(*world_, together, *other_, apart, "as placed");

  // A key's layer is read when the ray is cast.
  for (Level* level : {&together, &apart}) level->keys[7]->layer = IGNORE_RAYCAST;
  ExpectSameAnswers(*world_, together, *other_, apart, "a layer changed");
  Answer onlyIgnored = Cast(*world_, together, Level::KeyPosition(7) + Vector3{0, 3, 0}, {0, -1, 0},
                            engine::Mathf::Infinity, 1 << IGNORE_RAYCAST);
  EXPECT_EQ(onlyIgnored.key, 7);
  Answer notIgnored = Cast(*world_, together, Level::KeyPosition(7) + Vector3{0, 3, 0}, {0, -1, 0},
                           engine::Mathf::Infinity, ~(1 << IGNORE_RAYCAST));
  EXPECT_NE(notIgnored.key, 7);

  // Taken away at both ends (the scene's bounds shrink), in the middle, moved, resized, turned.
  for (Level* level : {&together, &apart}) {
    World& world = level->world;
    world.Destroy(level->keys[0]);
    world.Destroy(level->keys[KEYS - 1]);
    level->keys[0] = level->keys[KEYS - 1] = nullptr;
    level->keys[20]->GetComponent<BoxCollider>()->SetEnabled(false);
    level->keys[21]->transform().SetPosition({0, 1, 21});
    level->keys[22]->GetComponent<BoxCollider>()->size = {2, 0.5f, 0.5f};
    level->keys[23]->transform().SetRotation(Quaternion::Euler(0, 40, 0));
    level->keys[24]->SetActive(false);
    level->keys[24]->SetActive(true);
    world.Step(DT);
  }
  ExpectSameAnswers(*world_, together, *other_, apart, "after changes");
}

struct LandingCase {
  const char* name;
  Collider::ShapeType shape;
  friend void PrintTo(const LandingCase& c, std::ostream* os) { *os << c.name; }
};

class StillRowLandingTest : public PhysicsStillRowTest,
                            public testing::WithParamInterface<LandingCase> {};

TEST_P(StillRowLandingTest, BodiesLandOnKeysPlacedAtOnceAsOnKeysOfTheirOwn) {
  Level together(*world_, true);
  Level apart(*other_, false);
  std::vector<GameObject*> dropped;
  for (Level* level : {&together, &apart}) {
    // Onto a white key, onto the edge between two, and across a raised black one.
    dropped.push_back(level->Body("a", {0.3f, 1, 4}, GetParam().shape, false));
    dropped.push_back(level->Body("b", {1.3f, 1.2f, 9.5f}, GetParam().shape, false));
    dropped.push_back(level->Body("c", {-0.8f, 0.8f, 14}, GetParam().shape, false));
  }
  for (int frame = 0; frame < 90; ++frame) {
    world_->Step(DT);
    other_->Step(DT);
  }
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Contacts are solved in another order, so a body that rolls or topples may come to rest a
    // little way off; it rests at the same height.
    Vector3 a = dropped[i]->transform().position();
    Vector3 b = dropped[i + 3]->transform().position();
    const float across = GetParam().shape == Collider::ShapeType::Box ? 2e-3f : 0.3f;
    EXPECT_NEAR(a.x, b.x, across);
    EXPECT_NEAR(a.y, b.y, 2e-3f);
    EXPECT_NEAR(a.z, b.z, across);
    EXPECT_GT(a.y, -0.05f) << "resting on the keys, not through them";
    EXPECT_LT(a.y, 0.6f);
  }
}

TEST_F(PhysicsStillRowTest, ABodyRestingOnAKeyWakesWhenTheKeyGoesOrMoves) {
  Level level(*world_, true);
  GameObject* onGone = level.Body("a", {0.3f, 1, 4}, Collider::ShapeType::Box, false);
  GameObject* onMoved = level.Body("b", {-0.8f, 0.8f, 14}, Collider::ShapeType::Box, false);
  GameObject* stays = level.Body("c", {0.2f, 0.8f, 25}, Collider::ShapeType::Box, false);
  Step(250, DT);
  for (GameObject* body : {onGone, onMoved, stays}) {
    ASSERT_TRUE(body->GetComponent<Rigidbody>()->IsSleeping()) << body->name();
  }
  world_->Destroy(level.keys[4]);
  level.keys[4] = nullptr;
  level.keys[14]->transform().SetPosition({5, 0, 30});
  Step(40, DT);
  EXPECT_LT(onGone->transform().position().y, -1.0f) << "woken when its key went";
  EXPECT_LT(onMoved->transform().position().y, -1.0f) << "woken when its key moved away";
  EXPECT_GT(stays->transform().position().y, -0.05f) << "still on its key";
  EXPECT_TRUE(stays->GetComponent<Rigidbody>()->IsSleeping()) << "nothing touched it";
}

INSTANTIATE_TEST_SUITE_P(Shapes, StillRowLandingTest,
                         testing::Values(LandingCase{"Box", Collider::ShapeType::Box},
                                         LandingCase{"Sphere", Collider::ShapeType::Sphere},
                                         LandingCase{"Capsule", Collider::ShapeType::Capsule}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsStillRowTest, ATriggerOnABodyMeetsKeysPlacedAtOnceAsKeysOfTheirOwn) {
  Level together(*world_, true);
  Level apart(*other_, false);
  std::vector<GameObject*> sweepers;
  for (Level* level : {&together, &apart}) {
    GameObject* sweeper =
        level->Body("sweeper", {0.5f, 0.1f, -2}, Collider::ShapeType::Sphere, true);
    sweeper->GetComponent<SphereCollider>()->isTrigger = true;
    sweeper->GetComponent<SphereCollider>()->radius = 0.6f;
    sweeper->AddComponent<TriggerLog>()->log = &level->entries;
    sweepers.push_back(sweeper);
  }
  for (int frame = 0; frame < 120; ++frame) {
    for (int side = 0; side < 2; ++side) {
      // Along the row and back over the keys it passed, dipping in and out of the black ones.
      const float t = static_cast<float>(frame);
      sweepers[side]->transform().SetPosition(
          {0.5f, 0.1f + 0.2f * std::sin(t * 0.3f), -2 + 0.5f * t - (frame > 80 ? t - 80 : 0)});
    }
    world_->Step(DT);
    other_->Step(DT);
    ASSERT_EQ(together.entries, apart.entries) << "frame " << frame;
  }
  EXPECT_THAT(together.entries, testing::Contains("key 10<-sweeper"));
  EXPECT_THAT(together.entries, testing::Contains("sweeper<-key 10"));
  EXPECT_GT(together.entries.size(), 2u * 30);
}

TEST_F(PhysicsStillRowTest, AllKeysGoneAndALevelAgainLeavesNothingBehind) {
  {
    Level first(*world_, true);
    first.Body("ball", {0, 1, 3}, Collider::ShapeType::Sphere, false);
    Step(30, DT);
    for (GameObject* key : first.keys) world_->Destroy(key);
    Step(1, DT);
    EXPECT_EQ(PhysicsSystem::Of(*world_).colliderCount(), 1u);
  }
  Level second(*world_, true);
  Step(30, DT);
  Answer answer = Cast(*world_, second, Level::KeyPosition(5) + Vector3{0, 3, 0}, {0, -1, 0});
  EXPECT_EQ(answer.key, 5);
  EXPECT_EQ(PhysicsSystem::Of(*world_).colliderCount(), KEYS + 1u);
}

}  // namespace
