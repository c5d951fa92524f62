#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/Animation.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/level/Key.h"
#include "game/level/KeyVisuals.h"
#include "support/PlayFixture.h"

namespace {

// A straight level far longer than the fog lets the camera see: the keys' looks are lent
// from a pool to those near the camera.
class KeyVisualsTest : public testsupport::PlayFixture {
 protected:
  static constexpr int KEYS = 600;

  void StartLong() {
    std::string keys(KEYS, 'W');
    for (int i = 7; i < KEYS; i += 9) keys[static_cast<std::size_t>(i)] = 'B';
    Start(keys, 1.0f);
    visuals_ = level()->GetComponent<game::KeyVisuals>();
    ASSERT_NE(visuals_, nullptr);
  }

  game::Key* KeyAt(int slot) {
    engine::GameObject* object = Find("Keys/Key " + std::to_string(slot));
    return object ? object->GetComponent<game::Key>() : nullptr;
  }
  engine::Transform& Camera() { return engine::Camera::main(world())->transform(); }
  float FromCamera(const game::Key& key) {
    return engine::Magnitude(key.transform().position() - Camera().position());
  }
  // A look the key draws with: a renderer under the key, enabled and active.
  static bool Drawn(const game::Key& key) {
    const engine::MeshRenderer* renderer = key.r.get();
    return renderer && renderer->isActiveAndEnabled() &&
           renderer->GetComponentInParent<game::Key>() == &key &&
           key.GetComponentInChildren<engine::MeshRenderer>() == renderer;
  }

  // Every key the fog leaves in sight draws; none far beyond has a look; the pool holds.
  void ExpectLooksAroundTheCamera(int frame) {
    const float fogEnd = world().renderSettings.fogEndDistance;
    int lent = 0;
    for (int slot = 0; slot < KEYS; ++slot) {
      const game::Key* key = KeyAt(slot);
      ASSERT_NE(key, nullptr) << slot;
      const float distance = FromCamera(*key);
      const bool drawn = Drawn(*key);
      lent += drawn;
      if (distance <= fogEnd) {
        ASSERT_TRUE(drawn) << "key " << slot << " at " << distance << " m, frame " << frame << " lent " << visuals_->lentCount() << " of " << visuals_->poolSize() << " r " << (key->r.get() != nullptr);
      } else if (distance > fogEnd + 4 * game::KeyVisuals::MARGIN + 2 * game::KeyVisuals::CELL) {
        ASSERT_EQ(key->r.get(), nullptr) << "key " << slot << " at " << distance << " m, frame " << frame;
      }
    }
    EXPECT_EQ(static_cast<std::size_t>(lent), visuals_->lentCount()) << "frame " << frame;
  }

  game::KeyVisuals* visuals_ = nullptr;
};

TEST_F(KeyVisualsTest, KeysDrawWhereverTheFogLeavesThemInSight) {
  StartLong();
  EXPECT_EQ(visuals_->keyCount(), static_cast<std::size_t>(KEYS)) << "every key is a plain one";
  EXPECT_LT(visuals_->poolSize(), static_cast<std::size_t>(KEYS))
      << "a pool for what the camera can see, not for the level";
  ExpectLooksAroundTheCamera(0);
  game::Key* far = KeyAt(KEYS - 1);
  EXPECT_EQ(far->r.get(), nullptr);
  EXPECT_EQ(far->_animation.get(), nullptr);
  EXPECT_EQ(far->transform().childCount(), 0) << "a key out of sight is its object alone";

  // The walk, finger down, pressing most keys, then finger up at twice the speed.
  Play();
  finger_->Hold();
  for (int frame = 1; frame <= 1800 && player()->distanceTravelled < KEYS - 20; ++frame) {
    if (frame == 900) finger_->Lift();
    Frames(1);
    if (frame % 10 == 0) ExpectLooksAroundTheCamera(frame);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(player()->distanceTravelled, KEYS / 2.0f);
  EXPECT_TRUE(KeyAt(3)->preess);
  EXPECT_EQ(KeyAt(3)->r.get(), nullptr) << "the keys left far behind gave their looks back";
}

// What a key shows is its own, whoever's look it wears: a key pressed and faded, or still
// flashing, or never pressed, shows the same when it gets a look again; a look is not taken
// while its key fades or its press plays.
TEST_F(KeyVisualsTest, KeysKeepTheirStateWithoutTheirLooks) {
  StartLong();
  game::Key* faded = KeyAt(10);
  game::Key* flashing = KeyAt(16);  // a black key
  game::Key* untouched = KeyAt(12);
  ASSERT_EQ(flashing->keyType, game::KeyType::Black);
  ASSERT_TRUE(Drawn(*faded) && Drawn(*flashing) && Drawn(*untouched));
  {
    engine::LogCapture quiet;
    faded->KeyPressed();
  }
  Frames(240);
  ASSERT_FALSE(faded->fading());
  const engine::Color fadedColour = faded->r->color();
  ASSERT_TRUE(faded->r->hasOwnColor());
  {
    engine::LogCapture quiet;
    flashing->KeyPressed();
  }
  Frames(1);
  ASSERT_TRUE(flashing->fading());

  // The camera taken far away (the level no longer moves it) and brought back.
  level()->SetEnabled(false);
  const engine::Vector3 home = Camera().position();
  Camera().SetPosition(home + engine::Vector3{0, 0, 2000});
  Frames(1);
  EXPECT_EQ(faded->r.get(), nullptr);
  EXPECT_EQ(untouched->r.get(), nullptr);
  EXPECT_TRUE(Drawn(*flashing)) << "a fading key keeps its look";
  Frames(300);
  EXPECT_FALSE(flashing->fading());
  EXPECT_EQ(flashing->r.get(), nullptr) << "given back once the fade is over";
  EXPECT_TRUE(faded->preess);

  Camera().SetPosition(home);
  Frames(1);
  ASSERT_TRUE(Drawn(*faded) && Drawn(*flashing) && Drawn(*untouched));
  EXPECT_TRUE(faded->r->hasOwnColor());
  EXPECT_EQ(faded->r->color(), fadedColour);
  EXPECT_TRUE(flashing->r->hasOwnColor());
  EXPECT_EQ(flashing->r->color(), settings_->blackKeyMaterial->color());
  EXPECT_FALSE(untouched->r->hasOwnColor()) << "an unpressed key shows its material";
  EXPECT_FALSE(faded->_animation->IsPlaying());
  EXPECT_EQ(faded->transform().childCount(), 1);
}

}  // namespace
