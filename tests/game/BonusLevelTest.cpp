#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "game/level/BonusKeyboard.h"
#include "game/level/BonusPianoKey.h"
#include "game/levelgen/LevelGenerator.h"
#include "game/progression/SaveSystem.h"
#include "support/PlayFixture.h"

namespace {

// A bonus level from the generator, played by pressing where keys are on the screen.
class BonusLevelTest : public testsupport::PlayFixture {
 protected:
  void SetUp() override {
    game::BonusRecipe recipe{.name = "Bonus Test", .seed = 9, .notes = 6, .startInterval = 0.5f, .endInterval = 0.5f};
    app_->assets().LoadFromText("levels/bonus_test.prefab.json", game::GenerateBonusLevel(recipe).dump());
    settings_->BonusLevelsList = {app_->assets().Load<game::LevelLogic>("levels/bonus_test.prefab.json")};
    game::PlayerSavesData record = game::PlayerSavesData::CreateNewSavesData();
    record.Standard_Levels_Completed_After_Bonus = settings_->bonusLevelEvery;
    game::SaveSystem::SavePlayer(record);
    engine::LogCapture quiet;
    ASSERT_TRUE(app_->Boot());
    Frames(1);
    keyboard_ = world().FindObjectOfType<game::BonusKeyboard>();
    ASSERT_NE(keyboard_, nullptr);
  }

  // A tap at a key's place on the screen: down this frame, up the next.
  void Tap(const game::BonusPianoKey& key) {
    engine::Vector3 at = engine::Camera::main(world())->WorldToScreenPoint(key.PressPosition());
    script_ = std::make_shared<engine::ScriptedInput>();
    float now = world().time.unscaledTime;
    script_->Down(now, at.x, at.y).Up(now + 0.001f);
    world().input.AddSource(script_);
    Frames(2);
    world().input.RemoveSource(script_.get());
  }
  void TapAnywhere() { Tap(*keyboard_->keys[0]); }

  game::BonusPianoKey* Unlit() {
    for (const auto& key : keyboard_->keys) {
      if (key.get() != keyboard_->litKey()) return key.get();
    }
    return nullptr;
  }

  game::BonusKeyboard* keyboard_ = nullptr;
  std::shared_ptr<engine::ScriptedInput> script_;
};

TEST_F(BonusLevelTest, FirstPressStartsPlayThenTheLitKeyScores) {
  EXPECT_EQ(manager().currentLevelProperties().Type, game::LoadedLevelProperties::LevelType::Bonus);
  Frames(60);
  EXPECT_EQ(keyboard_->litKey(), nullptr) << "nothing lights before the first press";
  TapAnywhere();
  EXPECT_EQ(manager().currentControlState, game::GameManager::ControlState::TapOn);
  game::LevelLogic& logic = *game::LevelLogic::Instance;
  EXPECT_EQ(logic.scores, 0) << "the start press is not a note";
  for (int i = 0; i < 90 && !keyboard_->litKey(); ++i) Frames(1);
  ASSERT_NE(keyboard_->litKey(), nullptr);

  float energy = logic.energyPercent;
  Tap(*keyboard_->litKey());
  EXPECT_EQ(logic.scores, 10);
  EXPECT_NEAR(logic.energyPercent, energy + 0.05f, 1e-5);
  EXPECT_EQ(keyboard_->notesHit(), 1);

  energy = logic.energyPercent;
  Tap(*Unlit());
  EXPECT_NEAR(logic.energyPercent, energy - 1.0f / 3.0f, 1e-5) << "a wrong key costs a third of the bar";
  EXPECT_EQ(logic.scores, 10);
}

TEST_F(BonusLevelTest, EndsAfterTheLastNoteAndBooksASecondLater) {
  TapAnywhere();
  float seconds = keyboard_->totalSeconds();
  Frames(static_cast<int>(seconds * 60) + 10);
  EXPECT_TRUE(keyboard_->finished());
  EXPECT_FALSE(manager().currentLevelProperties().Level_Is_Finished);
  Frames(62);
  EXPECT_TRUE(manager().currentLevelProperties().Level_Is_Finished);
  EXPECT_TRUE(manager().currentLevelProperties().Player_Won);
  EXPECT_EQ(game::GameManager::playerSavesData->Completed_Bonus_Levels_Count, 1);
}

TEST_F(BonusLevelTest, EmptyEnergyEndsTheChallengeEarly) {
  TapAnywhere();
  for (int i = 0; i < 90 && !keyboard_->litKey(); ++i) Frames(1);
  Tap(*Unlit());
  Tap(*Unlit());
  EXPECT_TRUE(keyboard_->finished()) << "half a bar pays for one wrong key and part of a second";
  Frames(62);
  EXPECT_TRUE(manager().currentLevelProperties().Level_Is_Finished);
}

}  // namespace
