/*
 * Plays short levels frame by frame and checks how the walk, the hand, the keys, the extras and
 * the level's end act on each other. Each test describes its level as a string whose character
 * positions are the key slots, has Start build it and calls Play to begin the walk. Extras are
 * placed with Put before the Start that is to include them. From there Frames and WalkTo move the
 * game on while finger_ is held, lifted or dragged. The checks read the live player, level and
 * manager, so they depend on how many frames have run, sixty of them making one second.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/math/Format.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/level/Key.h"
#include "game/level/NoteMove.h"
#include "game/level/ParticlesPoolSystem.h"
#include "game/level/Star.h"
#include "game/ui/UIManager.h"
#include "game/ui/UI_GameplayScreen.h"
#include "support/PlayFixture.h"

using game::Key;
using game::KeyType;

namespace {

class LevelPlayTest : public testsupport::PlayFixture {
 protected:
  // Frames until the key at `slot` has been pressed (or a limit).
  void WalkUntilPressed(int slot, int limit = 600) {
    // The press is tested before each frame, so a key already pressed costs no frames. Running out
    // the limit is not reported, which is why callers assert preess afterwards. The slot must hold
    // a key, because KeyAt returns null where there is none.
    for (int i = 0; i < limit && !KeyAt(slot)->preess; ++i) Frames(1);
  }
  Key* KeyAt(int slot) {
    engine::GameObject* object = Find("Keys/Key " + std::to_string(slot));
    return object ? object->GetComponent<Key>() : nullptr;
  }
  // Reads the colour from the key's renderer, and a key far from the camera may have none, so ask
  // only about keys near the player.
  engine::Color KeyColour(int slot) { return KeyAt(slot)->r->color(); }
};

TEST_F(LevelPlayTest, TapsCountOnlyOncePlayHasBegun) {
  Start(std::string(40, 'W'));
  // The launch screen's stand-in would start play on the first tap; here play starts later.
  world().Find("[ Tap To Start ]")->SetActive(false);
  engine::Vector3 camera = engine::Camera::main(world())->transform().position();
  EXPECT_NEAR(camera.y, settings_->cameraOffset.y, 1e-3) << "the camera stands behind the character";
  EXPECT_NEAR(camera.z, settings_->cameraOffset.z, 1e-3);
  finger_->Hold();
  Frames(10);
  EXPECT_FALSE(player()->tapIsDown) << "before the start, taps do not reach the character";
  EXPECT_EQ(player()->distanceTravelled, 0);
  // Lifting the finger and running a frame before Play makes the later Hold a fresh press after
  // the start, not one carried over from before it.
  finger_->Lift();
  Frames(1);
  Play();
  finger_->Hold();
  Frames(2);
  EXPECT_TRUE(player()->tapIsDown);
  EXPECT_GT(player()->distanceTravelled, 0);
}

TEST_F(LevelPlayTest, SpeedsAndBoost) {
  Start(std::string(300, '-'));
  settings_->mainPlayerMovingSpeed = 4;
  Play();
  // One second at 4 units a second, doubled, is 8. A single frame covers 8 / 60, about 0.13, so
  // the tolerance of 0.05 would notice one frame too many or too few.
  Frames(60);
  EXPECT_NEAR(player()->distanceTravelled, 8.0f, 0.05f) << "finger up: twice the base speed";

  finger_->Hold();
  Frames(1);
  float start = player()->distanceTravelled;
  // After n held frames the boost is about n * 0.01 / 60. Added up over held frames 2 to 61 that
  // is 1890 * 0.01 / 60, about 0.315 on top of the 4 units.
  Frames(60);
  // Four units a second plus the boost, which grows by 0.01 per second held and is added
  // once per frame: about 0.3 units over the first second.
  EXPECT_NEAR(player()->distanceTravelled - start, 4.3f, 0.05f);
  // The finger has been down for 61 frames, counting the one before the start was read: 61 * 0.01
  // / 60 is about 0.0102.
  EXPECT_NEAR(player()->boost(), 0.0101f, 0.001f);
  finger_->Lift();
  Frames(1);
  EXPECT_EQ(player()->boost(), 0) << "released: the boost is gone in the same frame";
}

TEST_F(LevelPlayTest, KeysReactToTheLoweredHandAndFadeBack) {
  // By position in the string, slot 2 is the first white key, slot 4 the black one and slot 7 the
  // reset key.
  Start("--WWBWWRW------------------");
  game::LevelLogic& logic = *level();
  // Half a bar leaves room to see the energy both rise and fall to zero.
  logic.energyPercent = 0.5f;
  Play();
  finger_->Hold();
  WalkUntilPressed(2);
  ASSERT_TRUE(KeyAt(2)->preess);
  // The walk stopped in the very frame the key was pressed, so the flash is read before the fade
  // has had time to weaken it.
  EXPECT_GT(KeyColour(2).g, 0.9f) << "a right note flashes green";
  EXPECT_EQ(logic.scores, 10);
  EXPECT_GT(logic.energyPercent, 0.5f);

  WalkUntilPressed(4);
  ASSERT_TRUE(KeyAt(4)->preess);
  EXPECT_GT(KeyColour(4).r, 0.8f) << "a wrong note flashes red";
  EXPECT_EQ(logic.energyPercent, 0.0f) << "a black key empties the bar";
  EXPECT_EQ(player()->boost(), 0.0f);
  EXPECT_THAT(player()->_animator->currentStateName(), "Wrong");
  auto pools = game::ParticlesPoolSystem::Instance->pools();
  // A pool is found by the instance id of the effect in the settings, not of a copy. Idle copies
  // are inactive, so adding up activeSelf counts the effects on show.
  const auto& wrongPool = pools.at(settings_->wrongNoteFX->GetInstanceID());
  int playing = 0;
  for (const auto& fx : wrongPool) playing += fx->gameObject().activeSelf();
  EXPECT_EQ(playing, 1) << "the wrong-note effect plays from the pool";

  // A second and a half lets both fades finish, and the finger, still down, carries the hand over
  // the reset key in slot 7.
  Frames(90);
  EXPECT_NEAR(KeyColour(2).g, settings_->whiteKeyMaterial->color().g, 0.02f) << "faded back to white";
  EXPECT_NEAR(KeyColour(4).r, settings_->blackKeyMaterial->color().r, 0.02f) << "faded back to black";
  EXPECT_TRUE(KeyAt(7)->preess);
  EXPECT_EQ(logic.bonusValue, 1) << "the reset key leaves the multiplier at 1";
}

TEST_F(LevelPlayTest, KeysPassedWithTheFingerUpStayUnpressed) {
  Start("--WWWWWWWW---------------");
  Play();
  // Distances match slot numbers here: 5.1 leaves key 5 still under the ray and keys 2 to 4 behind
  // it.
  WalkTo(5.1f);
  for (int slot = 2; slot <= 4; ++slot) EXPECT_FALSE(KeyAt(slot)->preess) << slot;
  finger_->Hold();
  Frames(2);
  EXPECT_TRUE(KeyAt(5)->preess) << "the key under the ray is pressed once the finger goes down";
  EXPECT_FALSE(KeyAt(4)->preess);
}

TEST_F(LevelPlayTest, DrainsEmptyTheBarEvenWithTheFingerUp) {
  Put("prefabs/energy_drain.prefab.json", 6, 0.19f, 0);
  Start("WWWWWWWWWWWWWWWWWWWW");
  level()->energyPercent = 0.8f;
  Play();
  // The drain stands at 6, so 6.6 is just past it. The finger never goes down, so no key press can
  // account for the change in the bar.
  WalkTo(6.6f);
  EXPECT_EQ(level()->energyPercent, 0.0f);
}

TEST_F(LevelPlayTest, SteeringMovesTheHandOnlyWhileTheFingerIsDown) {
  Start(std::string(120, 'W'));
  Play();
  // The drag stays in force over the following frames, so Hold alone is enough to turn it into
  // steering further down.
  finger_->Drag(20);
  Frames(30);
  EXPECT_EQ(player()->sidewaysOffset(), 0) << "dragging with the finger up does not steer";
  finger_->Hold();
  Frames(60);
  EXPECT_EQ(player()->sidewaysOffset(), player()->maxSidewaysOffset()) << "held, the offset grows to its limit";
  // The path is straight along z, so the sideways offset shows up directly as the x position.
  EXPECT_NEAR(player()->transform().position().x, player()->maxSidewaysOffset(), 1e-3) << "to the right of the path";

  // At full steer the hand is still over the keys: every key it walks over is pressed.
  int first = static_cast<int>(player()->distanceTravelled) + 1;
  WalkTo(static_cast<float>(first + 10));
  // The walk goes on to first + 10, but the check stops at slot first + 8, so keys the hand has
  // only just reached do not matter.
  for (int slot = first; slot < first + 9; ++slot) EXPECT_TRUE(KeyAt(slot)->preess) << slot;
}

TEST_F(LevelPlayTest, StarsRefillOnlyWithTheHandDown) {
  Put("prefabs/star.prefab.json", 4, 0.45f);
  Put("prefabs/star.prefab.json", 12, 0.45f);
  // White keys would add energy when pressed, so the level is all dashes and the stars alone can
  // move the bar.
  Start(std::string(30, '-'));
  level()->energyPercent = 0.3f;
  Play();
  // Stars stand at 4 and 12. The first is passed here with the finger up, the second on the way to
  // 14 with it down, so the bar goes from 0.3 to 0.5 once.
  WalkTo(6);
  Frames(2);
  EXPECT_FLOAT_EQ(level()->energyPercent, 0.3f) << "passed with the finger up: not taken";
  auto* first = Find("Extras/Extra 0")->GetComponent<game::Star>();
  EXPECT_FALSE(first->actived);
  finger_->Hold();
  WalkTo(14);
  Frames(2);
  EXPECT_NEAR(level()->energyPercent, 0.5f, 1e-5) << "a star adds a fifth of the bar";
  Frames(40);
  // Extras are numbered in the order they were put, so Extra 1 is the star at 12.
  EXPECT_EQ(Find("Extras/Extra 1"), nullptr) << "the taken star removed itself";
  bool glowKept = false;
  // Once out of the star the glow has no parent, so it is looked for among the world's roots.
  for (auto* root : world().roots()) glowKept = glowKept || root->gameObject().name() == "Glow";
  EXPECT_TRUE(glowKept) << "its glow stays behind, out of the star";
}

TEST_F(LevelPlayTest, BonusRunStopsWhenTheEnergyRunsOutKeepingTheLastMultiplier) {
  Start("---" + std::string(20, 'X'), 0.12f);
  Play();
  Frames(400);
  EXPECT_TRUE(player()->isOnBonusRun());
  EXPECT_TRUE(player()->hasStoppedOnBonus());
  EXPECT_TRUE(player()->isDancing());
  int pressed = 0;
  for (int slot = 3; slot < 23; ++slot) pressed += KeyAt(slot)->preess;
  // The bar goes 0.12, 0.07, 0.02 and is used up by the third bonus key, slot 5, which still
  // counts as pressed and sets the multiplier.
  EXPECT_EQ(pressed, 3) << "0.12 of the bar pays for two bonus keys at 0.05 and part of a third";
  EXPECT_EQ(level()->bonusValue, KeyAt(5)->bonusValue) << "the multiplier of the last key pressed";
  EXPECT_EQ(level()->realtimeOffset(), (engine::Vector3{})) << "a bonus stop does not move the camera";
  EXPECT_FALSE(Find("Finish/Cannon L")->GetComponent<engine::Animation>()->IsPlaying());
  EXPECT_TRUE(manager().currentLevelProperties().Level_Is_Finished);
  game::UI_GameplayScreen& gameplay = *game::UIManager::Instance->ui_GameplayScreen;
  EXPECT_LT(player()->distanceTravelled, level()->pathLength()) << "stopped short of the path's end";
  EXPECT_FLOAT_EQ(gameplay.levelProgressBarImage->fillAmount, 1.0f) << "yet the won level fills the bar";
  EXPECT_GE(gameplay.progress(), 1.0f) << "and the next-level marker";
}

TEST_F(LevelPlayTest, PathEndMovesTheCameraFiresTheCannonsAndBooksOneSecondLater) {
  Start("WWWWW");
  Play();
  EXPECT_EQ(Find("Finish/Cannon L/Confetti")->GetComponent<engine::ParticleSystem>()->particleCount(), 0)
      << "the confetti waits for the shot";
  WalkTo(5);
  Frames(1);
  ASSERT_TRUE(player()->isDancing());
  EXPECT_FALSE(manager().currentLevelProperties().Level_Is_Finished);
  // One frame and 30 stopped ones make about half a second, too early to book. The 40 after them
  // bring the total to 71. If stopped frames did not count, only 41 would have passed and the
  // booking would still be due.
  world().time.timeScale = 0;  // the booking runs on unscaled time
  Frames(30);
  EXPECT_FALSE(manager().currentLevelProperties().Level_Is_Finished);
  world().time.timeScale = 1;
  Frames(40);
  EXPECT_TRUE(manager().currentLevelProperties().Level_Is_Finished);
  EXPECT_TRUE(manager().currentLevelProperties().Player_Won);
  EXPECT_EQ(level()->realtimeOffset(), player()->finalCameraOffcet);
  EXPECT_TRUE(Find("Finish/Cannon L")->GetComponent<engine::Animation>()->IsPlaying("CannonShoot"));
  for (const char* cannon : {"Finish/Cannon L/Confetti", "Finish/Cannon R/Confetti"}) {
    auto* confetti = Find(cannon)->GetComponent<engine::ParticleSystem>();
    EXPECT_GT(confetti->particleCount(), 0) << cannon << ": the shot fires its confetti";
  }
  EXPECT_TRUE(player()->_animator->IsInState("Dance"));
  Frames(120);
  engine::Vector3 finish = Find("Finish")->transform().position();
  EXPECT_LT(engine::Distance(player()->transform().position(), finish), 0.1f) << "on the finish mark";
  EXPECT_NEAR(player()->handTransform->localPosition().z, 0.4f, 0.02f);
}

TEST_F(LevelPlayTest, ObstacleKillsALoweredHandOnly) {
  Put("prefabs/rotating_obstacle.prefab.json", 8, 0.55f);
  Start(std::string(30, 'W'));
  Play();
  Frames(120);
  EXPECT_FALSE(player()->isDead()) << "passed with the hand up";

  // The same Put still applies, so this second Start builds a fresh level with the obstacle in it
  // again.
  Start(std::string(30, 'W'));
  Play();
  finger_->Hold();
  for (int i = 0; i < 200 && !player()->isDead(); ++i) Frames(1);
  ASSERT_TRUE(player()->isDead());
  Frames(1);
  auto* palm = player()->transform().Find("Hand/Palm");
  ASSERT_NE(palm, nullptr);
  EXPECT_GT(palm->GetComponent<engine::Rigidbody>()->velocity().y, 1.0f) << "thrown up";
  EXPECT_FALSE(player()->enabled());
  EXPECT_FALSE(manager().currentLevelProperties().Player_Won);
  EXPECT_FALSE(manager().currentLevelProperties().Level_Is_Finished) << "a death books nothing";
  std::vector<engine::Rigidbody*> bodies;
  player()->GetComponentsInChildren<engine::Rigidbody>(bodies);
  // Without this the loop below would pass on an empty list.
  ASSERT_GT(bodies.size(), 5u);
  for (auto* body : bodies) EXPECT_FALSE(body->isKinematic()) << body->gameObject().name();
  // An animator left on would keep posing the parts that physics now moves.
  EXPECT_FALSE(player()->_animator->enabled());
}

TEST_F(LevelPlayTest, ADeathAfterTheEndDoesNotCancelTheBooking) {
  Start("WWWWW");
  Play();
  WalkTo(5);
  // Ten frames in, the dance has begun but the booking is still pending. The 70 frames after the
  // death take it past its second.
  Frames(10);
  ASSERT_TRUE(player()->isDancing());
  player()->Dead();
  Frames(70);
  EXPECT_TRUE(manager().currentLevelProperties().Level_Is_Finished);
  EXPECT_TRUE(manager().currentLevelProperties().Player_Won) << "booked as the win it was";
}

TEST_F(LevelPlayTest, NotesFlyAFixedStepPerFrame) {
  Start("--WWWWWWWW--------------");
  Play();
  finger_->Hold();
  // At 2.6 the hand has pressed key 2 but not reached key 3, so exactly one note is in flight.
  // Lifting the finger next keeps key 3 from adding another.
  WalkTo(2.6f);
  std::vector<game::NoteMove*> notes;
  world().FindObjectsOfType<game::NoteMove>(notes);
  ASSERT_EQ(notes.size(), 1u);
  game::NoteMove* note = notes[0];
  finger_->Lift();
  Frames(1);
  engine::Vector3 before = note->transform().position();
  Frames(1);
  EXPECT_NEAR(engine::Distance(before, note->transform().position()), 10.8f, 1e-3f)
      << "1% of the 1080-pixel screen width per frame";
}

// Play makes no objects: the stars' bursts and the bonus keys' effects come from copies the
// particle pool made when the level loaded, enough for the busiest moment, and the flying
// notes are reused.
TEST_F(LevelPlayTest, PlayMakesNoObjectsOnceTheLevelHasLoaded) {
  for (int slot : {4, 5, 7}) Put("prefabs/star.prefab.json", slot, 0.45f);
  // Twenty bonus keys at 0.05 each cost a whole bar, so a full one keeps the run going long enough
  // for many effects to overlap.
  Start(std::string(12, 'W') + std::string(20, 'X'), 1.0f);
  const game::Star* star = Find("Extras/Extra 0")->GetComponent<game::Star>();
  const auto* burst = star->particlesStars->GetComponent<engine::ParticleSystem>();
  const engine::ParticleSystem* right = settings_->correntNoteFX.get();
  ASSERT_NE(burst, nullptr);
  ASSERT_NE(right, nullptr);
  const auto& pools = game::ParticlesPoolSystem::Instance->pools();
  const std::size_t bursts = pools.at(burst->GetInstanceID()).size();
  const std::size_t rights = pools.at(right->GetInstanceID()).size();
  EXPECT_GE(bursts, 3u) << "three stars within one burst's time";

  Play();
  finger_->Hold();
  // The baseline is taken two frames into play, so whatever the start itself makes is not counted
  // as made during the walk.
  Frames(2);
  const std::size_t objects = world().objectCount();
  std::size_t most = objects;
  int burstsAtOnce = 0;
  int rightsAtOnce = 0;
  auto playing = [](const auto& queue) {
    int n = 0;
    // Idle copies stay in the queue too, so a copy counts only while it is both active and
    // playing. Empty entries are skipped.
    for (const auto& copy : queue) n += copy && copy->gameObject().activeSelf() && copy->isPlaying();
    return n;
  };
  for (int i = 0; i < 600 && !player()->isDancing(); ++i) {
    Frames(1);
    // The peak is taken every frame, so an object made and removed again before the end still
    // shows.
    most = std::max(most, world().objectCount());
    burstsAtOnce = std::max(burstsAtOnce, playing(pools.at(burst->GetInstanceID())));
    rightsAtOnce = std::max(rightsAtOnce, playing(pools.at(right->GetInstanceID())));
  }
  ASSERT_TRUE(player()->isDancing());
  EXPECT_EQ(most, objects) << "no object was made in play";
  // An unchanged size means the pool never had to grow to serve the walk.
  EXPECT_EQ(pools.at(burst->GetInstanceID()).size(), bursts);
  EXPECT_EQ(pools.at(right->GetInstanceID()).size(), rights);
  EXPECT_EQ(burstsAtOnce, 3) << "every star burst was shown";
  EXPECT_GT(rightsAtOnce, 3) << "more effects at once than the pool starts with";
  for (const auto& copy : pools.at(burst->GetInstanceID())) {
    // A copy that finishes is switched off, not destroyed, so it is free for the next burst.
    EXPECT_EQ(copy->main.stopAction, engine::ParticleSystemStopAction::Disable)
        << "copies come back";
  }
}

}  // namespace
