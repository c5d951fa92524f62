/*
 * Plays animation clips through the engine's update and checks the poses and events that come out.
 * The fixture loads clips from JSON and builds a Key object with a child Mesh and an Animation; a
 * typical test picks a clip, calls Play, and then advances time with Step. Results are read from
 * two places: the transforms, and a journal to which listeners add one "label:function" entry per
 * event. Later tests look inside the animation system, at its pool of clip states and at which
 * animations it ticks. Expected positions mostly build on the Mesh's rest position of (1, 2, 3),
 * because tracks offset from the rest pose unless told otherwise.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/assets/Prefab.h"
#include "support/EngineFixture.h"
#include "support/EventListener.h"
#include "support/MathAssertions.h"

using engine::Animation;
using engine::AnimationClip;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using testing::ElementsAre;
using testsupport::SameRotation;
using testsupport::VecNear;

namespace {

// An eighth of a second is exact in binary, so steps add up without rounding: four of them reach
// the 0.5 length of the main clips exactly. A step such as 0.1 could leave a clip just short of
// its end.
constexpr float STEP = 0.125f;

using ClipListener = testsupport::EventListener;

// A key press: the mesh dips by 1 and comes half way back. Events are listed out of order on
// purpose; they fire by time.
constexpr const char* PRESS = R"({
  "type": "AnimationClip", "length": 0.5, "wrapMode": "Once",
  "tracks": [{"path": "Mesh", "property": "LocalPosition",
              "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.25, "value": [0, -1, 0]},
                       {"time": 0.5, "value": [0, -0.5, 0]}]}],
  "events": [{"time": 0.5, "function": "Released"}, {"time": 0.125, "function": "Pressed"},
             {"time": 0.25, "function": "Bottom"}]})";

// Rises by 1 over half a second, then wraps.
constexpr const char* BOB = R"({
  "type": "AnimationClip", "name": "Bob", "length": 0.5, "wrapMode": "Loop",
  "tracks": [{"path": "", "property": "LocalPosition",
              "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 1, 0]}]}],
  "events": [{"time": 0, "function": "Start"}, {"time": 0.25, "function": "Middle"}]})";

// A tap: the mesh dips by 1 and comes all the way back to where it rested.
constexpr const char* TAP = R"({
  "type": "AnimationClip", "length": 0.5, "wrapMode": "Once",
  "tracks": [{"path": "Mesh", "property": "LocalPosition",
              "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.25, "value": [0, -1, 0]},
                       {"time": 0.5, "value": [0, 0, 0]}]}]})";

// Gives each test a fresh world with both clips loaded and one player ready but idle. The clips
// are loaded anew for each test, so a test may change one in place, as the ping-pong test does
// with its wrap mode.
class AnimationClipTest : public testsupport::EngineFixture {
 protected:
  AnimationClipTest() {
    // Registered by name so that prefab JSON can list an "EventListener" component as well.
    engine::TypeRegistry::Global().Register<ClipListener>("EventListener");
    press = Clip("anim/key_press.clip.json", PRESS);
    bob = Clip("anim/bob.clip.json", BOB);
    key = world_->CreateGameObject("Key");
    // The child's name has to match the "Mesh" path in the clip tracks, which is looked up from
    // the object that holds the Animation.
    mesh = world_->CreateGameObject("Mesh", &key->transform());
    // Three different nonzero values, so an offset that is lost or put on the wrong axis shows up.
    mesh->transform().SetLocalPosition({1, 2, 3});
    animation = key->AddComponent<Animation>();
  }

  AnimationClip* Clip(const std::string& path, const char* json) {
    auto* clip = dynamic_cast<AnimationClip*>(AddAsset(path, json));
    EXPECT_NE(clip, nullptr);
    // The message calls front() on the error list, which is fine because gtest evaluates the
    // streamed part only when the check fails, and then the list is not empty.
    EXPECT_TRUE(assets_.errors().empty()) << assets_.errors().front().ToString();
    return clip;
  }
  // Adds a listener whose label starts its journal entries, so one journal shows both which
  // component heard an event and in what order.
  ClipListener* Listen(GameObject* object, const std::string& label) {
    auto* listener = object->AddComponent<ClipListener>();
    listener->label = label;
    return listener;
  }
  Vector3 MeshAt() const { return mesh->transform().localPosition(); }

  // Plain pointers, set once in the constructor; the fixture's world and assets create the objects
  // behind them. After a test destroys key or mesh, the matching pointer must not be used again.
  AnimationClip* press = nullptr;
  AnimationClip* bob = nullptr;
  GameObject* key = nullptr;
  GameObject* mesh = nullptr;
  Animation* animation = nullptr;
};

TEST_F(AnimationClipTest, LoadsWithNameLengthAndSortedEvents) {
  EXPECT_EQ(press->name(), "key_press") << "named by the file stem";
  EXPECT_EQ(bob->name(), "Bob") << "or by its own name";
  EXPECT_EQ(press->wrapMode, engine::WrapMode::Once);
  ASSERT_EQ(press->events.size(), 3u);
  // The JSON lists Released first, so finding Pressed at the front proves that events are sorted
  // by time on load.
  EXPECT_EQ(press->events[0].function, "Pressed");
  EXPECT_EQ(press->events[2].function, "Released");

  auto* derived = Clip("anim/short.clip.json", R"({"type": "AnimationClip", "tracks": [
      {"path": "", "property": "LocalScale", "keys": [{"time": 0.75, "value": [1, 1, 1]}]}]})");
  EXPECT_EQ(derived->length, 0.75f) << "without a length, the last key's time";
}

TEST_F(AnimationClipTest, MovesAChildFromItsRestPoseAndEndsAtTheLastKey) {
  animation->clip = press;
  EXPECT_TRUE(animation->Play());
  EXPECT_TRUE(animation->IsPlaying());
  Step(1, STEP);
  // Half way to the key at 0.25 the offset is -0.5, so y is 2 - 0.5 = 1.5.
  EXPECT_PRED_FORMAT3(VecNear, MeshAt(), (Vector3{1, 1.5f, 3}), 1e-5f);
  Step(1, STEP);
  EXPECT_PRED_FORMAT3(VecNear, MeshAt(), (Vector3{1, 1, 3}), 1e-5f);
  Step(2, STEP);
  // The last key's offset is -0.5, so the mesh ends at 1.5 and does not return to its rest height
  // of 2.
  EXPECT_PRED_FORMAT3(VecNear, MeshAt(), (Vector3{1, 1.5f, 3}), 1e-5f) << "the last key";
  EXPECT_FALSE(animation->IsPlaying());
  EXPECT_FALSE(animation->isPlaying());
  Step(4, STEP);
  EXPECT_PRED_FORMAT3(VecNear, MeshAt(), (Vector3{1, 1.5f, 3}), 1e-5f) << "and stays there";
  EXPECT_EQ(key->transform().localPosition(), Vector3::zero()) << "only the track's target moves";
}

TEST_F(AnimationClipTest, EventsFireOnceInOrderOnTheAnimatedObjectsComponents) {
  Listen(key, "a");
  Listen(key, "b");
  // The mesh is what moves, but events go to the object holding the Animation, so this listener
  // must stay silent.
  Listen(mesh, "child");
  animation->clip = press;
  animation->Play();
  // One frame from 0 to 0.3 crosses the events at 0.125 and 0.25. Each event reaches both
  // listeners before the next one fires, hence a, b, a, b in the journal.
  Step(1, 0.3f);  // passes two events in one frame
  // Time would reach 0.6, past the end at 0.5. The event placed exactly at the end must still
  // fire, and only once.
  Step(1, 0.3f);  // runs past the end
  Step(5, STEP);
  EXPECT_THAT(journal(), ElementsAre("a:Pressed", "b:Pressed", "a:Bottom", "b:Bottom", "a:Released",
                                     "b:Released"));
}

TEST_F(AnimationClipTest, LoopWrapsAndFiresItsEventsEveryLoop) {
  Listen(key, "key");
  animation->clip = bob;
  animation->Play();
  Step(5, STEP);  // 0.625 s: 0.125 into the second loop
  // 0.125 into a 0.5 loop is a quarter of the rise, so y is 0.25.
  EXPECT_PRED_FORMAT3(VecNear, key->transform().localPosition(), (Vector3{0, 0.25f, 0}), 1e-5f);
  // Two full loops end at 1.0 s, and the third has just reached its Middle event at 0.25, which
  // makes three pairs in the journal.
  Step(5, STEP);  // 1.25 s
  EXPECT_TRUE(animation->IsPlaying());
  EXPECT_THAT(journal(), ElementsAre("key:Start", "key:Middle", "key:Start", "key:Middle",
                                     "key:Start", "key:Middle"));
}

TEST_F(AnimationClipTest, PingPongPlaysBackOnTheWayBack) {
  bob->wrapMode = engine::WrapMode::PingPong;
  Listen(key, "key");
  animation->clip = bob;
  animation->Play();
  Step(5, STEP);  // 0.625 s: on the way back, at 0.375
  // Coming back from the end at 0.5, 0.625 s mirrors to 1.0 - 0.625 = 0.375, which is three
  // quarters of the rise.
  EXPECT_PRED_FORMAT3(VecNear, key->transform().localPosition(), (Vector3{0, 0.75f, 0}), 1e-5f);
  Step(3, STEP);  // 1 s: back at the start
  // Middle fires once in each direction, at 0.25 s and again at 0.75 s. Start fires when playback
  // leaves time 0 and again when it returns there, not twice at the turn.
  EXPECT_THAT(journal(), ElementsAre("key:Start", "key:Middle", "key:Middle", "key:Start"));
}

TEST_F(AnimationClipTest, PlayRestartsAndStopKeepsThePose) {
  Listen(key, "key");
  animation->clip = press;
  animation->Play();
  Step(2, STEP);
  // Play on a clip that is already running starts it over: time goes back to 0, and Pressed fires
  // a second time on the next step.
  animation->Play();
  EXPECT_EQ(animation->time(), 0);
  Step(1, STEP);
  EXPECT_PRED_FORMAT3(VecNear, MeshAt(), (Vector3{1, 1.5f, 3}), 1e-5f) << "from the start again";
  EXPECT_THAT(journal(), ElementsAre("key:Pressed", "key:Bottom", "key:Pressed"));

  animation->Stop();
  EXPECT_FALSE(animation->IsPlaying());
  // Four more steps would have finished the clip, so an unchanged pose and journal show that Stop
  // really ended it.
  Step(4, STEP);
  EXPECT_PRED_FORMAT3(VecNear, MeshAt(), (Vector3{1, 1.5f, 3}), 1e-5f);
  EXPECT_EQ(journal().size(), 3u);
}

TEST_F(AnimationClipTest, ReplayKeepsTheRestPoseUnlessTheGameMovedTheTarget) {
  animation->clip = press;
  animation->Play();
  Step(4, STEP);
  // The mesh now stands at y 1.5. If this replay took that as its rest it would end at 1.0;
  // offsetting from the first rest of 2 ends at 1.5 again.
  animation->Play();
  Step(4, STEP);
  EXPECT_PRED_FORMAT3(VecNear, MeshAt(), (Vector3{1, 1.5f, 3}), 1e-5f)
      << "offsets apply to the first rest pose, not to where the last play ended";

  // Moving the target between plays replaces the remembered rest, so the next run ends at 5 - 0.5
  // = 4.5.
  mesh->transform().SetLocalPosition({5, 5, 5});
  animation->Play();
  Step(4, STEP);
  EXPECT_PRED_FORMAT3(VecNear, MeshAt(), (Vector3{5, 4.5f, 5}), 1e-5f)
      << "a target the game moved rests where the game put it";
}

// The players' states come from a pool: one is held while a clip plays, and after it while a
// target is off its rest pose, so that a replay still offsets from that rest.
TEST_F(AnimationClipTest, PlayersHoldAPooledStateOnlyWhileAwayFromTheirRest) {
  AnimationClip* tap = Clip("anim/tap.clip.json", TAP);
  // stateCount is how many states exist and freeCount how many of them are not held by a player.
  // The checks below compare the two, so they do not depend on how many were made ahead.
  const auto& pool = engine::AnimationSystem::Of(*world_).clipStates();
  const std::size_t made = pool.stateCount();
  EXPECT_GE(made, 1u) << "made ahead as animations are enabled";
  EXPECT_EQ(pool.freeCount(), made);

  animation->clip = tap;
  animation->Play();
  EXPECT_EQ(pool.freeCount(), made - 1);
  // The tap clip ends on a zero offset, so the mesh is back at its rest and there is nothing left
  // to remember for a replay.
  Step(4, STEP);
  EXPECT_FALSE(animation->IsPlaying());
  EXPECT_EQ(MeshAt(), (Vector3{1, 2, 3}));
  EXPECT_EQ(pool.freeCount(), made) << "back on its rest pose: given back";

  mesh->transform().SetLocalPosition({5, 5, 5});
  animation->Play();
  Step(2, STEP);
  EXPECT_PRED_FORMAT3(VecNear, MeshAt(), (Vector3{5, 4, 5}), 1e-5f) << "rests where the game put it";
  Step(2, STEP);
  EXPECT_EQ(pool.freeCount(), made);

  animation->clip = press;
  animation->Play();
  // This clip ends 0.5 below the rest, so the player has to keep its state. Without it, the replay
  // below would take 4.5 as its rest and end at 4.
  Step(4, STEP);
  EXPECT_PRED_FORMAT3(VecNear, MeshAt(), (Vector3{5, 4.5f, 5}), 1e-5f);
  EXPECT_EQ(pool.freeCount(), made - 1) << "ended off its rest pose: kept";
  animation->Play();
  Step(4, STEP);
  EXPECT_PRED_FORMAT3(VecNear, MeshAt(), (Vector3{5, 4.5f, 5}), 1e-5f)
      << "the replay offsets from the first rest pose";
  animation->Play();
  // One step leaves the mesh half a unit below its rest, which is why stopping here still holds
  // the state.
  Step(1, STEP);
  animation->Stop();
  EXPECT_EQ(pool.freeCount(), made - 1) << "stopped off its rest pose: kept";

  world_->Destroy(key);
  // The pool is checked after a step has followed the destroy.
  Step(1, STEP);
  EXPECT_EQ(pool.freeCount(), pool.stateCount()) << "a destroyed player gives its state back";
}

TEST_F(AnimationClipTest, MorePlayersAtOnceThanStatesMadeAheadAllPlay) {
  AnimationClip* tap = Clip("anim/tap.clip.json", TAP);
  // Six more than the pool makes ahead, so playing them all at once forces it to grow.
  const std::size_t players = engine::ClipStatePool::ROOM + 6;
  std::vector<GameObject*> meshes;
  std::vector<Animation*> animations;
  for (std::size_t i = 0; i < players; ++i) {
    GameObject* root = world_->CreateGameObject("Key");
    meshes.push_back(world_->CreateGameObject("Mesh", &root->transform()));
    // Each mesh rests at its own x, so a state shared by two players would put one of them in the
    // wrong place.
    meshes.back()->transform().SetLocalPosition({static_cast<float>(i), 0, 0});
    animations.push_back(root->AddComponent<Animation>());
    animations.back()->clip = tap;
  }
  const auto& pool = engine::AnimationSystem::Of(*world_).clipStates();
  // Adding more animations than the pool has room for does not enlarge it; only playing them does.
  EXPECT_EQ(pool.stateCount(), engine::ClipStatePool::ROOM);
  for (Animation* each : animations) each->Play();
  Step(2, STEP);
  for (std::size_t i = 0; i < players; ++i) {
    EXPECT_PRED_FORMAT3(VecNear, meshes[i]->transform().localPosition(),
                        (Vector3{static_cast<float>(i), -1, 0}), 1e-5f)
        << "player " << i;
  }
  Step(2, STEP);
  for (std::size_t i = 0; i < players; ++i) {
    EXPECT_EQ(meshes[i]->transform().localPosition(), (Vector3{static_cast<float>(i), 0, 0}));
  }
  // The pool grew to exactly one state per playing clip. The fixture's own animation never plays
  // here and so takes none. The extra states stay in the pool, free for later use.
  EXPECT_EQ(pool.stateCount(), players);
  EXPECT_EQ(pool.freeCount(), players);
}

TEST_F(AnimationClipTest, NamedClipsPlayByAssetName) {
  // Both ways of naming are covered: "Bob" comes from the JSON, and "key_press" from the file
  // name.
  animation->clips = {press, bob};
  EXPECT_TRUE(animation->Play("Bob"));
  EXPECT_TRUE(animation->IsPlaying("Bob"));
  EXPECT_FALSE(animation->IsPlaying("key_press"));
  EXPECT_TRUE(animation->Play("key_press"));
  EXPECT_TRUE(animation->IsPlaying("key_press"));
  EXPECT_FALSE(animation->Play("missing"));
  EXPECT_TRUE(animation->IsPlaying("key_press")) << "an unknown name changes nothing";
  // Play without a name uses the clip field, which is unset here, and does not fall back to the
  // clips list.
  EXPECT_FALSE(animation->Play()) << "no default clip";
}

TEST_F(AnimationClipTest, HandlerThatStopsTheClipDropsTheRestOfTheFrame) {
  ClipListener* listener = Listen(key, "key");
  listener->react = [&](std::string_view function) {
    // The 0.3 s frame would go on to pass Bottom at 0.25 as well. Stopping from the Pressed
    // handler has to drop that event, although it was due in the same frame.
    if (function == "Pressed") animation->Stop();
  };
  animation->clip = press;
  animation->Play();
  Step(1, 0.3f);
  Step(4, STEP);
  EXPECT_THAT(journal(), ElementsAre("key:Pressed"));
}

TEST_F(AnimationClipTest, HandlerMayReplayTheClipFromItsLastEvent) {
  int plays = 1;
  ClipListener* listener = Listen(key, "key");
  listener->react = [&](std::string_view function) {
    // The counter limits this to one replay. Without it every ending would start the clip again
    // and the final IsPlaying check would fail.
    if (function == "Released" && plays < 2) {
      ++plays;
      animation->Play();
    }
  };
  animation->clip = press;
  animation->Play();
  // The fourth step lands on 0.5 and fires Released. The handler's Play must survive the
  // end-of-clip handling in that same update.
  Step(4, STEP);
  EXPECT_TRUE(animation->IsPlaying()) << "replayed from inside its own end event";
  Step(4, STEP);
  EXPECT_FALSE(animation->IsPlaying());
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "key:Released"), 2);
}

TEST_F(AnimationClipTest, RelativeRotationAndScaleStartFromTheRest) {
  auto* clip = Clip("anim/turn.clip.json", R"({"type": "AnimationClip", "length": 1, "tracks": [
      {"path": "", "property": "LocalEulerAngles",
       "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 90, 0]}]},
      {"path": "", "property": "LocalScale",
       "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 1, "value": [2, 2, 2]}]},
      {"path": "Mesh", "property": "LocalPosition", "relative": false, "smooth": true,
       "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 4, 0]}]}]})");
  // The rest turns about z while the keys turn about y, so the result also depends on the order of
  // multiplication: the keyed rotation comes after the rest, in its local space.
  const Quaternion rest = Quaternion::Euler(0, 0, 90);
  key->transform().SetLocalRotation(rest);
  key->transform().SetLocalScale({1, 2, 3});
  animation->clip = clip;
  animation->Play();
  // At 0.5 s, half way, the turn is 45 degrees and the scale factor 1.5, which multiplies the rest
  // scale (1, 2, 3) into (1.5, 3, 4.5).
  Step(2, 0.25f);
  EXPECT_PRED_FORMAT3(SameRotation, key->transform().localRotation(),
                      rest * Quaternion::Euler(0, 45, 0), 0.01f);
  EXPECT_PRED_FORMAT3(VecNear, key->transform().localScale(), (Vector3{1.5f, 3, 4.5f}), 1e-5f);
  // With relative off, the rest of (1, 2, 3) is ignored. Smoothing does not show yet, because its
  // curve passes through one half at half time.
  EXPECT_PRED_FORMAT3(VecNear, MeshAt(), (Vector3{0, 2, 0}), 1e-5f) << "absolute keys";
  Step(1, 0.25f);
  // At 0.75 the smooth curve 3t² - 2t³ gives 1.6875 - 0.84375 = 0.84375, so y is 3.375 where
  // straight interpolation would give 3.
  EXPECT_NEAR(MeshAt().y, 4 * 0.84375f, 1e-4f) << "smooth keys ease in and out";
}

TEST_F(AnimationClipTest, SamplePosesTheRawKeyValues) {
  // Sample writes the key values as they are: y becomes -1, not 2 - 1 = 1 as it would when played
  // from the rest pose.
  press->Sample(*key, 0.25f);
  EXPECT_PRED_FORMAT3(VecNear, MeshAt(), (Vector3{0, -1, 0}), 1e-5f);
  // A time past the length is wrapped first: 0.625 becomes 0.125 in a 0.5 loop, a quarter of the
  // rise.
  bob->Sample(*key, 0.625f);
  EXPECT_PRED_FORMAT3(VecNear, key->transform().localPosition(), (Vector3{0, 0.25f, 0}), 1e-5f)
      << "wrapped by the clip's mode";
}

TEST_F(AnimationClipTest, DestroyedTargetIsSkipped) {
  animation->clip = press;
  animation->Play();
  Step(1, STEP);
  // The target vanishes in the middle of the clip. The clip must still run to its end and stop,
  // rather than fail on the missing object or play forever.
  world_->Destroy(mesh);
  Step(4, STEP);
  EXPECT_FALSE(animation->IsPlaying());
}

TEST_F(AnimationClipTest, TemplateClipsPlayOnItsInstancesAutomaticallyOrNot) {
  AddAsset("prefabs/key.prefab.json", R"({"type": "Prefab", "root": {
    "name": "Key", "components": [
      {"type": "Animation", "clip": "anim/key_press.clip.json",
       "clips": ["anim/bob.clip.json"]},
      {"type": "EventListener", "label": "key"}],
    "children": [{"name": "Mesh", "position": [0, 1, 0]}]}})");
  AddAsset("prefabs/quiet.prefab.json", R"({"type": "Prefab", "root": {
    "name": "Quiet", "components": [
      {"type": "Animation", "clip": "anim/key_press.clip.json", "playAutomatically": false}],
    "children": [{"name": "Mesh"}]}})");
  ASSERT_TRUE(assets_.errors().empty()) << assets_.errors().front().ToString();
  auto* prefab = assets_.Load<engine::Prefab>("prefabs/key.prefab.json");
  auto* quiet = assets_.Load<engine::Prefab>("prefabs/quiet.prefab.json");

  // The root is placed at x = 10, so the later checks can tell the child's local position from its
  // world position.
  GameObject* copy = world_->Instantiate(*prefab->root(), Vector3{10, 0, 0}, Quaternion{});
  GameObject* still = world_->Instantiate(*quiet->root());
  auto* playing = copy->GetComponent<Animation>();
  EXPECT_TRUE(playing->IsPlaying("key_press")) << "plays on becoming active";
  EXPECT_FALSE(still->GetComponent<Animation>()->IsPlaying());
  // Clips are looked up by asset name, so it is "Bob" and not the file stem "bob".
  EXPECT_NE(playing->GetClip("Bob"), nullptr);

  Step(4, STEP);
  engine::Transform* copyMesh = copy->transform().Find("Mesh");
  // The template's Mesh rests at y 1, and the last key takes off 0.5.
  EXPECT_PRED_FORMAT3(VecNear, copyMesh->localPosition(), (Vector3{0, 0.5f, 0}), 1e-5f);
  EXPECT_PRED_FORMAT3(VecNear, copyMesh->position(), (Vector3{10, 0.5f, 0}), 1e-5f);
  EXPECT_THAT(journal(), ElementsAre("key:Pressed", "key:Bottom", "key:Released"));
  EXPECT_EQ(prefab->root()->transform().Find("Mesh")->localPosition(), (Vector3{0, 1, 0}))
      << "the template is untouched";
}

TEST_F(AnimationClipTest, DisabledOrDestroyedAnimationsLeaveTheSystem) {
  auto& system = engine::AnimationSystem::Of(*world_);
  GameObject* other = world_->CreateGameObject("other");
  other->AddComponent<Animation>();
  // The fixture's own animation and this new one; being enabled is enough to count, without
  // playing.
  EXPECT_EQ(system.animationCount(), 2u);
  animation->clip = press;
  animation->Play();
  // Disabling takes the animation out at once, while the destroyed one below is counted after a
  // step.
  animation->SetEnabled(false);
  EXPECT_EQ(system.animationCount(), 1u);
  Step(4, STEP);
  EXPECT_PRED_FORMAT3(VecNear, MeshAt(), (Vector3{1, 2, 3}), 1e-5f) << "a disabled one stands";
  world_->Destroy(other);
  Step(1, STEP);
  EXPECT_EQ(system.animationCount(), 0u);
}

}  // namespace

namespace {

// Idle keys must cost nothing: only a playing clip is visited by the system.
TEST_F(AnimationClipTest, OnlyPlayingAnimationsAreTicked) {
  auto& system = engine::AnimationSystem::Of(*world_);
  for (int i = 0; i < 3; ++i) {
    // The clip is assigned after the component was added, and assigning it does not start it.
    world_->CreateGameObject("idle key")->AddComponent<Animation>()->clip = press;
  }
  animation->clip = press;
  EXPECT_EQ(system.animationCount(), 4u);
  EXPECT_EQ(system.tickingAnimationCount(), 0u);

  animation->Play();
  EXPECT_EQ(system.tickingAnimationCount(), 1u);
  Step(4, STEP);
  EXPECT_FALSE(animation->IsPlaying());
  EXPECT_EQ(system.tickingAnimationCount(), 0u) << "a finished clip leaves";

  mesh->transform().SetLocalPosition({1, 2, 3});
  animation->Play();
  EXPECT_EQ(system.tickingAnimationCount(), 1u) << "and one played again rejoins";
  Step(1, STEP);
  EXPECT_PRED_FORMAT3(VecNear, MeshAt(), (Vector3{1, 1.5f, 3}), 1e-5f) << "and moves again";

  animation->Stop();
  EXPECT_EQ(system.tickingAnimationCount(), 0u);
  animation->Play();
  // Disabling halts ticking but remembers that the clip was playing, so enabling again resumes it
  // without another call to Play.
  animation->SetEnabled(false);
  EXPECT_EQ(system.tickingAnimationCount(), 0u);
  animation->SetEnabled(true);
  EXPECT_EQ(system.tickingAnimationCount(), 1u) << "a clip interrupted by disabling goes on";
  world_->Destroy(key);
  Step(1, STEP);
  EXPECT_EQ(system.tickingAnimationCount(), 0u);
  // Only the three idle animations remain; destroying the key removed the fourth from both counts.
  EXPECT_EQ(system.animationCount(), 3u);
}

// Clips tick in the order their animations were enabled, not the order they were played, and
// one played during the update by an earlier one's event still ticks in it.
TEST_F(AnimationClipTest, PlayingClipsTickInEnableOrder) {
  GameObject* second = world_->CreateGameObject("second");
  auto* later = second->AddComponent<Animation>();
  later->clip = bob;
  animation->clip = bob;
  Listen(key, "first");
  Listen(second, "second");
  // Played in the reverse of the order they were enabled, so the journal shows which order counts.
  // It also shows that an event at time 0 fires on the first step, not inside Play.
  later->Play();
  animation->Play();
  Step(1, STEP);
  EXPECT_THAT(journal(), ElementsAre("first:Start", "second:Start"));

  // Cleared so that the last check sees only the entries of the next step.
  journal().clear();
  later->Stop();
  key->GetComponent<ClipListener>()->react = [&](std::string_view function) {
    // The first clip reaches Middle at 0.25 in this step and starts the second, which comes later
    // in the order and is still ticked in the same update, firing its Start.
    if (function == "Middle") later->Play();
  };
  Step(1, STEP);
  EXPECT_THAT(journal(), ElementsAre("first:Middle", "second:Start"));
}

}  // namespace
