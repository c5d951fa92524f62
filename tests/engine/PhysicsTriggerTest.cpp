/*
 * Checks when trigger entries are reported, to whom and in what order, by letting probes write
 * each entry into a shared list. Make() or the tests themselves place the objects, Listen()
 * attaches a probe that writes to `calls`, and Frames() runs the steps in which overlaps are found
 * and the callbacks delivered. The tests then compare the whole list, so a missing, repeated or
 * reordered entry fails. As `calls` keeps growing, tests that look at several phases clear it in
 * between.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "support/EngineFixture.h"

using engine::BoxCollider;
using engine::CapsuleCollider;
using engine::Collider;
using engine::GameObject;
using engine::Rigidbody;
using engine::SphereCollider;
using engine::Vector3;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// One frame of this length is enough for a physics step to run, so a move followed by Frames(1) is
// seen by the simulation.
constexpr float DT = 0.02f;

// Records "receiver<-other" for every trigger entry its object receives, then runs `then`.
class TriggerProbe : public engine::Behaviour {
 public:
  // Not owned; null means that nothing is recorded. Several probes may share one list, which is
  // what makes the order between objects visible.
  std::vector<std::string>* log = nullptr;
  std::function<void(TriggerProbe&, Collider&)> then;

  void OnTriggerEnter(Collider& other) override {
    // The entry is written before `then` runs, because `then` may destroy either object and both
    // names are needed here.
    if (log) log->push_back(gameObject().name() + "<-" + other.gameObject().name());
    if (then) then(*this, other);
  }
};

enum class Body { None, Kinematic, Dynamic };

// Keeps the list of calls next to the world, so entries from all probes of a test land in one
// sequence.
class PhysicsTriggerTest : public testsupport::EngineFixture {
 protected:
  // The box keeps its default size of one unit, so two of these along an axis overlap once their
  // centres are less than 1 apart.
  GameObject* Make(const std::string& name, Vector3 position, Body body, bool trigger) {
    GameObject* object = world_->CreateGameObject(name);
    object->transform().SetPosition(position);
    object->AddComponent<BoxCollider>()->isTrigger = trigger;
    if (body != Body::None) {
      auto* rigidbody = object->AddComponent<Rigidbody>();
      // Without gravity a dynamic body stays where the test put it; a test that needs a fall turns
      // it back on.
      rigidbody->useGravity = false;
      rigidbody->SetIsKinematic(body == Body::Kinematic);
    }
    return object;
  }

  // Returns the probe so that a test can set `then`. Each call adds another probe, so listening
  // twice to an object records its entries twice.
  TriggerProbe* Listen(GameObject* object) {
    auto* probe = object->AddComponent<TriggerProbe>();
    probe->log = &calls;
    return probe;
  }

  void Frames(int count) { Step(count, DT); }

  std::vector<std::string> calls;
};

// Follows one pair through entering, staying, leaving and entering again. The star has two probes
// and stands first in the expected order: both of its calls come before the bone's.
TEST_F(PhysicsTriggerTest, EntryReachesBothSidesOnceAndAgainAfterLeaving) {
  GameObject* star = Make("star", {0, 0, 0}, Body::None, true);
  Listen(star);
  Listen(star);  // every component of the object hears it
  GameObject* bone = Make("bone", {-5, 0, 0}, Body::Kinematic, false);
  Listen(bone);
  Frames(2);
  EXPECT_THAT(calls, IsEmpty());

  bone->transform().SetPosition({0.5f, 0, 0});
  Frames(1);
  EXPECT_THAT(calls, ElementsAre("star<-bone", "star<-bone", "bone<-star"));
  calls.clear();
  for (int i = 0; i < 10; ++i) {
    // Ten moves of 0.01 shift the bone by 0.1 in all, so the boxes overlap throughout and the pair
    // must not be reported anew.
    bone->transform().Translate({0, 0.01f, 0});  // still inside
    Frames(1);
  }
  EXPECT_THAT(calls, IsEmpty()) << "no repeat while they overlap";

  bone->transform().SetPosition({5, 0, 0});
  Frames(1);
  EXPECT_THAT(calls, IsEmpty()) << "leaving is not reported";
  bone->transform().SetPosition({0, 0.5f, 0});
  Frames(1);
  EXPECT_THAT(calls, ElementsAre("star<-bone", "star<-bone", "bone<-star"));
}

// The objects overlap from the start, so time is the one thing missing. A frame of 0.01 runs no
// physics step; the second one completes the fixed step and the entry arrives.
TEST_F(PhysicsTriggerTest, EntriesAreDeliveredAfterTheStepNotDuringTheFrame) {
  GameObject* star = Make("star", {0, 0, 0}, Body::None, true);
  Listen(star);
  Make("bone", {0, 0, 0}, Body::Kinematic, false);
  Step(1, 0.01f);  // less than a fixed step: no step, no entry
  EXPECT_THAT(calls, IsEmpty());
  Step(1, 0.01f);
  EXPECT_THAT(calls, ElementsAre("star<-bone"));
}

struct PairCase {
  const char* name;
  Body moverBody;
  bool moverTrigger;
  Body stillBody;
  bool stillTrigger;
  // True when at least one side is a trigger and at least one side has a body; the table below
  // goes through both conditions.
  bool entry;
  friend void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }
};

class TriggerPairTest : public PhysicsTriggerTest, public testing::WithParamInterface<PairCase> {};

TEST_P(TriggerPairTest, EntryOnlyWhenATriggerMeetsSomethingWithABody) {
  const PairCase& c = GetParam();
  Listen(Make("still", {0, 0, 0}, c.stillBody, c.stillTrigger));
  GameObject* mover = Make("mover", {-5, 0, 0}, c.moverBody, c.moverTrigger);
  Listen(mover);
  // The mover is stepped once at its starting place, clear of the other box, before it begins to
  // approach.
  Frames(1);
  // Ten moves of 0.5 take the mover from x = -5 to 0, right onto the still object. The overlap
  // lasts for several frames, so the exact match below also rules out repeats.
  for (int i = 0; i < 10; ++i) {
    mover->transform().Translate({0.5f, 0, 0});
    Frames(1);
  }
  // The trigger's side is told first. When both are triggers, the still one comes first.
  if (c.entry) {
    EXPECT_THAT(calls, ElementsAre(c.stillTrigger ? "still<-mover" : "mover<-still",
                                   c.stillTrigger ? "mover<-still" : "still<-mover"));
  } else {
    EXPECT_THAT(calls, IsEmpty());
  }
}

// The rows without an entry each lack one condition: two static objects have no body between them,
// whatever their triggers, and two solid boxes have no trigger.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TriggerPairTest,
    testing::Values(
        PairCase{"KinematicBodyThroughStaticTrigger", Body::Kinematic, false, Body::None, true,
                 true},
        PairCase{"KinematicTriggerOverStaticSolid", Body::Kinematic, true, Body::None, false, true},
        PairCase{"KinematicBodyThroughKinematicTrigger", Body::Kinematic, false, Body::Kinematic,
                 true, true},
        PairCase{"DynamicBodyThroughStaticTrigger", Body::Dynamic, false, Body::None, true, true},
        PairCase{"DynamicTriggerOverStaticSolid", Body::Dynamic, true, Body::None, false, true},
        PairCase{"KinematicTriggerThroughStaticTrigger", Body::Kinematic, true, Body::None, true,
                 true},
        PairCase{"StaticColliderThroughStaticTrigger", Body::None, false, Body::None, true, false},
        PairCase{"StaticTriggerThroughStaticTrigger", Body::None, true, Body::None, true, false},
        PairCase{"KinematicBodyThroughStaticSolid", Body::Kinematic, false, Body::None, false,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// A bone deep inside a trigger, the centre of one inside the other (as a character's own trigger
// around its palm), then out of it and back, in one jump and in small steps through the edge.
enum class Shape { Box, Ball, Capsule };

struct DeepCase {
  const char* name;
  Shape trigger;
  Shape bone;
  friend void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }
};

class TriggerDeepTest : public PhysicsTriggerTest, public testing::WithParamInterface<DeepCase> {
 protected:
  // Takes the shape as a value so that any pairing can be built, and sets the trigger flag through
  // the common base once the collider exists.
  static void Give(GameObject* object, Shape shape, bool trigger) {
    Collider* collider = nullptr;
    switch (shape) {
      case Shape::Box:
        collider = object->AddComponent<BoxCollider>();
        break;
      case Shape::Ball:
        collider = object->AddComponent<SphereCollider>();
        break;
      case Shape::Capsule: {
        auto* capsule = object->AddComponent<CapsuleCollider>();
        capsule->radius = 0.25f;
        capsule->height = 1.2f;
        collider = capsule;
        break;
      }
    }
    collider->isTrigger = trigger;
  }
};

// With one centre inside the other, there is no clear surface contact to go by, yet the overlap
// must still count as one continuous stay.
TEST_P(TriggerDeepTest, DeepOverlapEntersOnceAndAgainAfterLeaving) {
  GameObject* zone = world_->CreateGameObject("zone");
  Give(zone, GetParam().trigger, true);
  Listen(zone);
  GameObject* bone = world_->CreateGameObject("bone");
  bone->transform().SetPosition({0.05f, 0.02f, 0});
  Give(bone, GetParam().bone, false);
  bone->AddComponent<Rigidbody>()->SetIsKinematic(true);
  Frames(1);
  EXPECT_THAT(calls, ElementsAre("zone<-bone"));
  // The centres stay within 0.1 of each other while the bone turns up to 81 degrees, so the
  // overlap is never broken and the list must keep its single entry.
  for (int i = 0; i < 10; ++i) {
    bone->transform().SetPosition({0.01f * static_cast<float>(i), 0, 0.02f});
    bone->transform().SetEulerAngles({0, 0, 9.0f * static_cast<float>(i)});
    Frames(1);
  }
  EXPECT_THAT(calls, ElementsAre("zone<-bone")) << "still inside, turning";

  calls.clear();
  bone->transform().SetPosition({5, 0, 0});
  Frames(2);
  bone->transform().SetPosition({0, 0, 0});
  Frames(1);
  EXPECT_THAT(calls, ElementsAre("zone<-bone")) << "out in one jump and back";

  calls.clear();
  // Small steps take the bone from the centre to x = 3, clear of each pairing. It starts inside,
  // so the way out must add nothing, not even while the shapes just touch at the edge.
  for (int i = 0; i <= 30; ++i) {
    bone->transform().SetPosition({0.1f * static_cast<float>(i), 0, 0});
    Frames(1);
  }
  EXPECT_THAT(calls, IsEmpty()) << "out through the edge";
  for (int i = 30; i >= 0; --i) {
    bone->transform().SetPosition({0.1f * static_cast<float>(i), 0, 0});
    Frames(1);
  }
  EXPECT_THAT(calls, ElementsAre("zone<-bone")) << "and back in";
}

// Reuses the shape set-up under a separate suite, so that it can run with box and ball pairings
// alone, for which the meeting distance is known.
class TriggerMeetTest : public TriggerDeepTest {};

TEST_P(TriggerMeetTest, EntersOnTheStepTheShapesFirstMeet) {
  // A unit box and a ball of radius 0.25 meet once their centres are less than 0.75 apart along
  // x. The bone steps 0.02 at a time (well within the bounds' slack, so the pair stays in the
  // narrow phase while the shapes are apart), in and out and in again, never within 0.01 of
  // touching: in at 0.74, out at 0.76.
  const DeepCase& c = GetParam();
  GameObject* zone = world_->CreateGameObject("zone");
  Give(zone, c.trigger, true);
  // Each pairing has one ball, on either the zone or the bone; this line and its twin below shrink
  // whichever it is to 0.25.
  if (auto* ball = zone->GetComponent<SphereCollider>()) ball->radius = 0.25f;
  Listen(zone);
  GameObject* bone = world_->CreateGameObject("bone");
  Give(bone, c.bone, false);
  if (auto* ball = bone->GetComponent<SphereCollider>()) ball->radius = 0.25f;
  bone->AddComponent<Rigidbody>()->SetIsKinematic(true);
  std::vector<int> entries;
  // Positions are whole hundredths, so the recorded places can be compared exactly. The list is
  // cleared before each step, which ties an entry to the position that caused it. The offset of
  // 0.02 in y stays within the flat side of the box and does not change the meeting distance.
  auto at = [&](int hundredths) {
    bone->transform().SetPosition({0.01f * static_cast<float>(hundredths), 0.02f, 0});
    calls.clear();
    Frames(1);
    if (!calls.empty()) entries.push_back(hundredths);
  };
  // At 76 the shapes are still 0.01 apart, at 74 they overlap by 0.01. The way back out passes 76
  // and ends the contact, so the third pass must enter at 74 once more, giving two entries.
  for (int x = 100; x >= 70; x -= 2) at(x);
  for (int x = 72; x <= 84; x += 2) at(x);
  for (int x = 82; x >= 70; x -= 2) at(x);
  EXPECT_THAT(entries, ElementsAre(74, 74));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TriggerDeepTest,
    testing::Values(DeepCase{"BallAroundBox", Shape::Ball, Shape::Box},
                    DeepCase{"BoxAroundBall", Shape::Box, Shape::Ball},
                    DeepCase{"BallAroundCapsule", Shape::Ball, Shape::Capsule},
                    DeepCase{"CapsuleAroundBox", Shape::Capsule, Shape::Box},
                    DeepCase{"BoxAroundCapsule", Shape::Box, Shape::Capsule},
                    DeepCase{"BallAroundBall", Shape::Ball, Shape::Ball}),
    [](const auto& info) { return std::string(info.param.name); });

// The hand owns the body, but each entry names the collider that touched. The hand listens too,
// and must hear nothing about its finger.
TEST_F(PhysicsTriggerTest, ChildColliderOfABodyIsTheOneReported) {
  Listen(Make("button", {0, 0, 0}, Body::None, true));
  GameObject* hand = Make("hand", {-10, 0, 0}, Body::Kinematic, false);
  Listen(hand);
  GameObject* thumb = world_->CreateGameObject("thumb", &hand->transform());
  thumb->transform().SetLocalPosition({0, 3, 0});
  thumb->AddComponent<SphereCollider>();
  Listen(thumb);
  GameObject* finger = world_->CreateGameObject("finger", &hand->transform());
  finger->transform().SetLocalPosition({3, 0, 0});
  finger->AddComponent<SphereCollider>();
  Listen(finger);
  Frames(1);
  // The finger lands on the button at x = 0, while the hand's box ends at x = -2.5 and the thumb
  // is 3 units up.
  hand->transform().SetPosition({-3, 0, 0});  // only the finger reaches the button
  Frames(1);
  EXPECT_THAT(calls, ElementsAre("button<-finger", "finger<-button"));
  EXPECT_EQ(finger->GetComponent<SphereCollider>()->attachedRigidbody(),
            hand->GetComponent<Rigidbody>());
}

TEST_F(PhysicsTriggerTest, TurningTheTriggerSolidInsideTheCallbackIsSafe) {
  // The rotating obstacle: on its first touch it turns solid.
  GameObject* obstacle = Make("obstacle", {0, 0, 0}, Body::None, true);
  // The trigger is changed in the middle of delivery. The bone's own entry, which comes after this
  // callback, is still expected.
  Listen(obstacle)->then = [](TriggerProbe& self, Collider&) {
    self.GetComponent<BoxCollider>()->isTrigger = false;
  };
  GameObject* bone = Make("bone", {0, 0.5f, 0}, Body::Kinematic, false);
  Listen(bone);
  Frames(1);
  EXPECT_THAT(calls, ElementsAre("obstacle<-bone", "bone<-obstacle"));
  calls.clear();
  bone->transform().SetPosition({5, 0, 0});
  Frames(2);
  bone->transform().SetPosition({0, 0, 0});
  Frames(2);
  EXPECT_THAT(calls, IsEmpty()) << "solid now";

  GameObject* crate = Make("crate", {0, 3, 0}, Body::Dynamic, false);
  crate->GetComponent<Rigidbody>()->useGravity = true;
  // The bone is moved aside so that the obstacle alone can hold the crate. Its top is at 0.5 and
  // the crate's half height is 0.5, so the crate comes to rest at y = 1.
  bone->transform().SetPosition({5, 0, 0});
  Frames(150);
  EXPECT_NEAR(crate->transform().position().y, 1.0f, 0.03f) << "lands on the obstacle";
}

struct DestroyCase {
  const char* name;
  bool immediate;
  bool destroyTrigger;  // else the other object
  // The entries in order of delivery; whatever should have been dropped because an object was gone
  // is simply absent.
  std::vector<std::string> expected;
  friend void PrintTo(const DestroyCase& c, std::ostream* os) { *os << c.name; }
};

class TriggerDestroyTest : public PhysicsTriggerTest,
                           public testing::WithParamInterface<DestroyCase> {};

TEST_P(TriggerDestroyTest, DestroyingInsideTheCallbackIsSafe) {
  const DestroyCase& c = GetParam();
  GameObject* hazard = Make("hazard", {0, 0, 0}, Body::None, true);
  // Runs within the hazard's own callback, while later entries of the same step are still to be
  // delivered.
  Listen(hazard)->then = [&c](TriggerProbe& self, Collider& other) {
    engine::Object* doomed =
        c.destroyTrigger ? static_cast<engine::Object*>(&self.gameObject()) : &other.gameObject();
    if (c.immediate) {
      self.world().DestroyImmediate(doomed);
    } else {
      self.world().Destroy(doomed);
    }
  };
  // Two victims enter in the same step; with immediate destruction the first callback may
  // take away an object of a later entry, or the hazard itself.
  Listen(Make("victim1", {0, 0.2f, 0}, Body::Kinematic, false));
  Listen(Make("victim2", {0, -0.2f, 0}, Body::Kinematic, false));
  Frames(1);
  EXPECT_THAT(calls, testing::ElementsAreArray(c.expected));
  // More frames follow so that a leftover reference to a destroyed object would have a chance to
  // show, and the counts are taken afterwards: two victims remain if the hazard went, or the
  // hazard alone if they did.
  Frames(5);
  auto& physics = engine::PhysicsSystem::Of(*world_);
  EXPECT_EQ(physics.colliderCount(), c.destroyTrigger ? 2u : 1u);
  EXPECT_EQ(world_->objectCount(), c.destroyTrigger ? 2u : 1u);
}

// Destruction at the end of the frame leaves all four entries to be delivered. Destroying the
// victim at once drops its own call, but the hazard still hears the second victim. Destroying the
// hazard at once ends everything after its first call.
INSTANTIATE_TEST_SUITE_P(
    Ways, TriggerDestroyTest,
    testing::Values(
        DestroyCase{"OtherAtTheEndOfTheFrame",
                    false,
                    false,
                    {"hazard<-victim1", "victim1<-hazard", "hazard<-victim2", "victim2<-hazard"}},
        DestroyCase{"OtherAtOnce", true, false, {"hazard<-victim1", "hazard<-victim2"}},
        DestroyCase{"ItselfAtTheEndOfTheFrame",
                    false,
                    true,
                    {"hazard<-victim1", "victim1<-hazard", "hazard<-victim2", "victim2<-hazard"}},
        DestroyCase{"ItselfAtOnce", true, true, {"hazard<-victim1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTriggerTest, DisabledTriggerIsSilentAndReportsAnOverlapWhenEnabledAgain) {
  GameObject* zone = Make("zone", {0, 0, 0}, Body::None, true);
  Listen(zone);
  auto* box = zone->GetComponent<BoxCollider>();
  // Disabled before the first frame, so the overlap exists for three frames without ever being
  // reported; enabling it must then report it although nothing moves.
  box->SetEnabled(false);
  Make("bone", {0, 0, 0}, Body::Kinematic, false);
  Frames(3);
  EXPECT_THAT(calls, IsEmpty());
  box->SetEnabled(true);
  Frames(1);
  EXPECT_THAT(calls, ElementsAre("zone<-bone"));
  calls.clear();
  // A frame spent inactive ends the overlap, so coming back at the same place counts as a fresh
  // entry.
  zone->SetActive(false);
  Frames(1);
  zone->SetActive(true);
  Frames(1);
  EXPECT_THAT(calls, ElementsAre("zone<-bone")) << "back in the simulation means a new entry";
}

TEST_F(PhysicsTriggerTest, MovingTheTriggerOntoABodyCounts) {
  GameObject* zone = Make("zone", {-5, 0, 0}, Body::None, true);
  Listen(zone);
  Make("crate", {0, 0, 0}, Body::Dynamic, false);
  Frames(120);  // the crate falls asleep
  // The zone has no body and the crate is at rest, so neither is being simulated as a moving body;
  // the zone's changed transform alone must bring the pair together.
  zone->transform().SetPosition({0, 0, 0});
  Frames(1);
  EXPECT_THAT(calls, ElementsAre("zone<-crate"));
}

TEST_F(PhysicsTriggerTest, ARowOfTriggersArrivingAtOnceMeetsABodyAsleep) {
  Make("crate", {30, 0, 0}, Body::Dynamic, false);
  Frames(120);  // the crate falls asleep
  // As many as a level brings: placed together, all in one go.
  for (int i = 0; i < 40; ++i) {
    Listen(Make("key " + std::to_string(i), {2.0f * static_cast<float>(i), 0, 0}, Body::None,
                true));
  }
  Frames(1);
  // Keys stand 2 apart and number 15 is at x = 30. Its neighbours at 28 and 32 leave a gap of one
  // unit to the crate, so exactly one entry is due.
  EXPECT_THAT(calls, ElementsAre("key 15<-crate"));
}

// Runs both ways round, since either the trigger or the moving bone may be the ball.
INSTANTIATE_TEST_SUITE_P(Shapes, TriggerMeetTest,
                         testing::Values(DeepCase{"BallAndBox", Shape::Ball, Shape::Box},
                                         DeepCase{"BoxAndBall", Shape::Box, Shape::Ball}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
