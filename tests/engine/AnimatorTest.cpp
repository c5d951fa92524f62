/*
 * Drives an Animator through a state machine loaded from JSON and checks which state it is in, how
 * far that state has run, and what its clips do to the object. The fixture adds the clips, a
 * controller that uses them and a prefab that uses the controller, then instantiates the prefab.
 * Tests set parameters or call Play, advance time with Step, and read the state back. In a step,
 * transitions are tested first and the resulting state then advances, so a state entered in a step
 * has already run for that step when the test looks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/assets/Prefab.h"
#include "support/EngineFixture.h"
#include "support/EventListener.h"
#include "support/MathAssertions.h"

using engine::Animator;
using engine::AnimatorController;
using engine::GameObject;
using engine::Vector3;
using testing::ElementsAre;
using testsupport::VecNear;

namespace {

// Exact in binary, so sums of steps meet clip ends and event times precisely.
constexpr float STEP = 0.125f;

using StateListener = testsupport::EventListener;

// Moves Body along y while WALK moves it along x, so the position shows which state is posing it.
constexpr const char* IDLE = R"({"type": "AnimationClip", "length": 1, "wrapMode": "Loop",
  "tracks": [{"path": "Body", "property": "LocalPosition",
              "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 1, 0]}]}]})";
constexpr const char* WALK = R"({"type": "AnimationClip", "length": 1,
  "tracks": [{"path": "Body", "property": "LocalPosition",
              "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [2, 0, 0]}]}]})";
// The event sits exactly at the clip's end, where the exit transition to Idle also becomes due.
constexpr const char* WRONG = R"({"type": "AnimationClip", "length": 0.5,
  "events": [{"time": 0.5, "function": "WrongDone"}]})";
constexpr const char* DANCE = R"({"type": "AnimationClip", "length": 2,
  "events": [{"time": 1, "function": "Clap"}]})";
constexpr const char* STAR_DESTROY = R"({"type": "AnimationClip", "length": 0.5,
  "tracks": [{"path": "", "property": "LocalScale",
              "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 0.5, "value": [0, 0, 0]}]}],
  "events": [{"time": 0.5, "function": "DestroyEvent"}]})";

// Idle <-> Walk on the Walk bool; Walk -> Run when Speed > 2 and back below it; any state ->
// Wrong on the Wrong trigger, back to Idle when its clip ends; Idle -> Happy when Mood is 3.
constexpr const char* CONTROLLER = R"({
  "type": "AnimatorController",
  "parameters": [
    {"name": "Walk", "type": "Bool"},
    {"name": "Speed", "type": "Float", "default": 1},
    {"name": "Wrong", "type": "Trigger"},
    {"name": "Mood", "type": "Int", "default": 1}],
  "states": [
    {"name": "Dance", "clip": "anim/dance.clip.json", "loop": true},
    {"name": "Idle", "clip": "anim/idle.clip.json", "loop": true},
    {"name": "Walk", "clip": "anim/walk.clip.json", "loop": true, "speedParameter": "Speed"},
    {"name": "Run"},
    {"name": "Wrong", "clip": "anim/wrong.clip.json"},
    {"name": "Happy", "speed": 2},
    {"name": "StarDestroy", "clip": "anim/star_destroy.clip.json"}],
  "defaultState": "Idle",
  "transitions": [
    {"from": "Any", "to": "Wrong", "conditions": [{"parameter": "Wrong", "mode": "If"}]},
    {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Walk", "mode": "If"}]},
    {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "Walk", "mode": "IfNot"}]},
    {"from": "Walk", "to": "Run",
     "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 2}]},
    {"from": "Run", "to": "Walk",
     "conditions": [{"parameter": "Speed", "mode": "Less", "threshold": 2}]},
    {"from": "Wrong", "to": "Idle", "exitTime": 1},
    {"from": "Idle", "to": "Happy",
     "conditions": [{"parameter": "Mood", "mode": "Equals", "threshold": 3}]}]})";

class AnimatorTest : public testsupport::EngineFixture {
 protected:
  AnimatorTest() {
    // Registered first, because the prefab below names the type for both of its listeners.
    engine::TypeRegistry::Global().Register<StateListener>("EventListener");
    // Assets are added from the bottom up: the clips, the controller that names them, then the
    // prefab that names the controller.
    AddAsset("anim/idle.clip.json", IDLE);
    AddAsset("anim/walk.clip.json", WALK);
    AddAsset("anim/wrong.clip.json", WRONG);
    AddAsset("anim/dance.clip.json", DANCE);
    AddAsset("anim/star_destroy.clip.json", STAR_DESTROY);
    AddAsset("anim/character.controller.json", CONTROLLER);
    AddAsset("prefabs/character.prefab.json", R"({"type": "Prefab", "root": {
      "name": "Character", "components": [
        {"type": "Animator", "controller": "anim/character.controller.json"},
        {"type": "EventListener", "label": "root"}],
      "children": [{"name": "Body", "components": [{"type": "EventListener", "label": "body"}]}]
    }})");
    EXPECT_TRUE(assets_.errors().empty()) << assets_.errors().front().ToString();
    auto* prefab = assets_.Load<engine::Prefab>("prefabs/character.prefab.json");
    character = world_->Instantiate(*prefab->root());
    animator = character->GetComponent<Animator>();
    // Kept so tests can read the pose that the clips' "Body" path writes to. The child also has
    // its own listener, which shows that events do not reach it.
    body = &character->transform().Find("Body")->gameObject();
  }

  GameObject* character = nullptr;
  GameObject* body = nullptr;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, StartsInTheDefaultStateWithTheDeclaredDefaults) {
  ASSERT_NE(animator, nullptr);
  ASSERT_NE(animator->controller.get(), nullptr);
  EXPECT_TRUE(animator->IsInState("Idle"));
  EXPECT_EQ(animator->currentStateName(), "Idle");
  // Speed and Mood declare a default of 1. Walk declares none and starts as false.
  EXPECT_EQ(animator->GetFloat("Speed"), 1);
  EXPECT_EQ(animator->GetInteger("Mood"), 1);
  EXPECT_FALSE(animator->GetBool("Walk"));

  Step(4, STEP);
  // Normalized time is measured in clip lengths: four steps make 0.5 s of a 1 s clip.
  EXPECT_NEAR(animator->currentNormalizedTime(), 0.5f, 1e-5f);
  EXPECT_PRED_FORMAT3(VecNear, body->transform().localPosition(), (Vector3{0, 0.5f, 0}), 1e-5f)
      << "the state's clip poses the hierarchy";
}

TEST_F(AnimatorTest, ParametersByNameAndByIdAreTheSameAndNeedNoDeclaration) {
  animator->SetBool("Walk", true);
  // The value is written by name and read by hash, then the other way round, so both overloads
  // have to reach the same storage.
  EXPECT_TRUE(animator->GetBool(Animator::StringToHash("Walk")));
  animator->SetInteger(Animator::StringToHash("Mood"), -7);
  EXPECT_EQ(animator->GetInteger("Mood"), -7);
  // The controller declares no such name; the value is stored all the same.
  animator->SetFloat("NotDeclared", 2.5f);
  EXPECT_EQ(animator->GetFloat("NotDeclared"), 2.5f);
  animator->SetTrigger("AlsoNotDeclared");
  EXPECT_TRUE(animator->IsTriggerSet("AlsoNotDeclared"));
  animator->ResetTrigger("AlsoNotDeclared");
  EXPECT_FALSE(animator->IsTriggerSet("AlsoNotDeclared"));
}

TEST_F(AnimatorTest, BoolAndFloatConditionsMoveBetweenStates) {
  Step(1, STEP);
  animator->SetBool("Walk", true);
  Step(1, STEP);
  EXPECT_TRUE(animator->IsInState("Walk"));
  // The transition is taken and the new state advanced in the same step. Idle had already run for
  // one step, so carrying its time over would give 0.25.
  EXPECT_NEAR(animator->currentNormalizedTime(), 0.125f, 1e-5f) << "entered from its start";

  // Above the threshold of 2, so Walk gives way to Run; setting it back to 1 meets the Less
  // condition for the return.
  animator->SetFloat("Speed", 3);
  Step(1, STEP);
  EXPECT_TRUE(animator->IsInState("Run"));
  animator->SetFloat("Speed", 1);
  Step(1, STEP);
  EXPECT_TRUE(animator->IsInState("Walk"));
  animator->SetBool("Walk", false);
  Step(1, STEP);
  EXPECT_TRUE(animator->IsInState("Idle"));
}

TEST_F(AnimatorTest, IntConditionComparesWithTheThreshold) {
  // One below the threshold, to show that Equals does not fire for a value that is merely close.
  animator->SetInteger("Mood", 2);
  Step(1, STEP);
  EXPECT_TRUE(animator->IsInState("Idle"));
  animator->SetInteger("Mood", 3);
  Step(1, STEP);
  EXPECT_TRUE(animator->IsInState("Happy"));
}

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionItFires) {
  animator->SetTrigger("Wrong");
  EXPECT_TRUE(animator->IsTriggerSet("Wrong"));
  Step(1, STEP);
  EXPECT_TRUE(animator->IsInState("Wrong"));
  EXPECT_FALSE(animator->IsTriggerSet("Wrong"));

  // Set again while already in the target state. Two steps make 0.25 s of a 0.5 s clip, so the
  // time is 0.5; re-entering would have reset it and given 0.25.
  animator->SetTrigger("Wrong");
  Step(1, STEP);
  EXPECT_TRUE(animator->IsInState("Wrong"));
  EXPECT_NEAR(animator->currentNormalizedTime(), 0.5f, 1e-5f)
      << "an Any transition does not re-enter its own state";
  EXPECT_TRUE(animator->IsTriggerSet("Wrong")) << "and so leaves the trigger set";
}

TEST_F(AnimatorTest, ExitTimeTransitionWaitsForTheClipToEnd) {
  animator->SetTrigger("Wrong");
  // The first of these steps enters Wrong and advances it, so the fourth reaches 0.5 s. Conditions
  // are tested before time advances, so an exit time of 1 is seen as met on the following step.
  Step(4, STEP);  // half a second: the clip has just ended
  EXPECT_TRUE(animator->IsInState("Wrong"));
  EXPECT_THAT(journal(), ElementsAre("root:WrongDone")) << "the animator's object only";
  Step(1, STEP);
  EXPECT_TRUE(animator->IsInState("Idle"));
}

TEST_F(AnimatorTest, PlayingTheCurrentStateKeepsItRunning) {
  ASSERT_TRUE(animator->Play("Dance"));
  float last = -1;
  for (int frame = 0; frame < 12; ++frame) {
    // Asked for in every frame. If Play restarted the current state, the time would stay at 0.125
    // / 2 = 0.0625 and the check below would fail on the second pass.
    animator->Play("Dance");
    Step(1, STEP);
    ASSERT_GT(animator->currentNormalizedTime(), last) << "frame " << frame;
    last = animator->currentNormalizedTime();
  }
  // Twelve steps make 1.5 s of a 2 s clip. Clap, at 1 s, has been passed once.
  EXPECT_NEAR(last, 0.75f, 1e-5f);
  EXPECT_THAT(journal(), ElementsAre("root:Clap"));

  // An unknown name returns false and leaves the current state alone.
  EXPECT_FALSE(animator->Play("NoSuchState"));
  EXPECT_TRUE(animator->IsInState("Dance"));
  animator->Play(Animator::StringToHash("Idle"));
  EXPECT_TRUE(animator->IsInState("Idle"));
  EXPECT_EQ(animator->currentNormalizedTime(), 0) << "another state starts from its start";
}

TEST_F(AnimatorTest, DisabledAnimatorStandsStillButTakesParameters) {
  animator->Play("Dance");
  Step(2, STEP);
  animator->SetEnabled(false);
  animator->SetTrigger("Wrong");
  // If time still ran, this further second would take the state from 0.25 s to 1.25 s and fire
  // Clap at 1 s. The empty journal and the unchanged 0.25 / 2 = 0.125 show that it stood still.
  Step(8, STEP);
  EXPECT_TRUE(animator->IsInState("Dance"));
  EXPECT_NEAR(animator->currentNormalizedTime(), 0.125f, 1e-5f);
  EXPECT_TRUE(animator->IsTriggerSet("Wrong"));
  EXPECT_TRUE(journal().empty());

  animator->SetEnabled(true);
  // The trigger set while disabled was kept and fires on the first step after enabling.
  Step(1, STEP);
  EXPECT_TRUE(animator->IsInState("Wrong")) << "carries on with the parameters it was given";
}

TEST_F(AnimatorTest, SpeedAndSpeedParameterScaleTheStatesTime) {
  // Keeps the Walk to Idle transition, which fires when this is false, from leaving the state
  // under test. The Speed values stay below 2 for a similar reason, so Run is not entered.
  animator->SetBool("Walk", true);
  animator->SetFloat("Speed", 0.5f);
  animator->Play("Walk");
  Step(8, STEP);
  // One second at speed 0.5 covers half of the clip, so x is 2 * 0.5 = 1.
  EXPECT_NEAR(animator->currentNormalizedTime(), 0.5f, 1e-5f);
  EXPECT_PRED_FORMAT3(VecNear, body->transform().localPosition(), (Vector3{1, 0, 0}), 1e-5f);
  animator->SetFloat("Speed", 1.5f);
  Step(8, STEP);
  // Adds 1 s * 1.5 to the earlier 0.5. The normalized time of a looping state goes on counting
  // past 1 and does not wrap.
  EXPECT_NEAR(animator->currentNormalizedTime(), 2, 1e-5f);

  animator->Play("Happy");
  Step(4, STEP);
  // 0.5 s at speed 2 gives 1, so a state without a clip is timed as if it were one second long.
  EXPECT_NEAR(animator->currentNormalizedTime(), 1, 1e-5f) << "speed 2 on an empty state";
}

TEST_F(AnimatorTest, StateClipEventCanDestroyTheAnimatedObject) {
  auto* listener = character->GetComponent<StateListener>();
  // Turns false once the object is destroyed, so the test can ask about it without touching it.
  engine::Ref<GameObject> alive = character;
  listener->react = [&](std::string_view function) {
    // Called from within the animator's own update, which therefore has to survive losing its
    // object part way through.
    if (function == "DestroyEvent") world_->Destroy(&listener->gameObject());
  };
  animator->Play("StarDestroy");
  // Half way through the clip, where the scale has gone from 1 to 0.5. The next two steps reach
  // the event at the end.
  Step(2, STEP);
  EXPECT_PRED_FORMAT3(VecNear, character->transform().localScale(), (Vector3{0.5f, 0.5f, 0.5f}),
                      1e-5f);
  Step(2, STEP);
  EXPECT_THAT(journal(), ElementsAre("root:DestroyEvent"));
  EXPECT_FALSE(alive);
  // Further updates must run normally with the animator gone.
  Step(2, STEP);
}

TEST_F(AnimatorTest, ControllerGivenInCodeStartsAtItsDefaultStateKeepingValuesSetBefore) {
  GameObject* other = world_->CreateGameObject("other");
  // Gives the controller's clips the "Body" child their tracks refer to.
  world_->CreateGameObject("Body", &other->transform());
  auto* late = other->AddComponent<Animator>();
  // Set while there is no controller and so no state. When the controller starts on the next step,
  // its default of 1 for Speed must not overwrite this 4, while the untouched Mood does take its
  // default.
  late->SetFloat("Speed", 4);
  EXPECT_EQ(late->currentStateName(), "");
  late->controller = assets_.Load<AnimatorController>("anim/character.controller.json");
  Step(1, STEP);
  EXPECT_TRUE(late->IsInState("Idle"));
  EXPECT_EQ(late->GetFloat("Speed"), 4) << "a value set earlier wins over the default";
  EXPECT_EQ(late->GetInteger("Mood"), 1);
}

TEST_F(AnimatorTest, ControllerWithABadStateNameLoadsAndIgnoresTheTransition) {
  // Created before the asset is added, so that messages logged during loading are captured.
  engine::LogCapture capture;
  auto* controller = dynamic_cast<AnimatorController*>(
      AddAsset("anim/bad.controller.json", R"({"type": "AnimatorController",
        "states": [{"name": "A"}, {"name": "B"}],
        "transitions": [{"from": "Nowhere", "to": "B"}, {"from": "A", "to": "Missing"}]})"));
  ASSERT_NE(controller, nullptr);
  EXPECT_TRUE(capture.Contains("Nowhere"));
  EXPECT_TRUE(capture.Contains("Missing"));
  GameObject* object = world_->CreateGameObject("o");
  auto* bad = object->AddComponent<Animator>();
  bad->controller = controller;
  // The transition from A has no conditions, so it would be free to fire if its target existed.
  // Remaining in A shows that it was dropped.
  Step(2, STEP);
  EXPECT_TRUE(bad->IsInState("A")) << "the first state when no default is named";
}

}  // namespace
