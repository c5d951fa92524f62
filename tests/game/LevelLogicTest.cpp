#include <gtest/gtest.h>

#include "engine/assets/Prefab.h"
#include "game/level/LevelLogic.h"
#include "support/GameFixture.h"

using game::KeyType;
using game::LevelLogic;

namespace {

class LevelLogicTest : public testsupport::GameFixture {
 protected:
  LevelLogic& Create(const std::string& keys) {
    std::string path = AddLevel("Level " + std::to_string(++made_), keys);
    auto* level = world_->Instantiate(*assets_.Load<LevelLogic>(path));
    return *level;
  }
  int made_ = 0;
};

TEST_F(LevelLogicTest, CreationPublishesTheLevelAndGathersPathAndKeys) {
  LevelLogic& level = Create("WBWRX");
  EXPECT_EQ(LevelLogic::Instance.get(), &level);
  ASSERT_NE(level._path(), nullptr);
  EXPECT_NEAR(level.pathLength(), 20.0f, 1e-3);
  ASSERT_EQ(level._keys().size(), 5u);
  EXPECT_EQ(level._keys()[1]->keyType, KeyType::Black) << "hierarchy order";
  EXPECT_EQ(level.bonusValue, 1);
  EXPECT_EQ(level.mainPlayer(), nullptr);
}

TEST_F(LevelLogicTest, EnergyStepOfPressedKeys) {
  struct Case {
    const char* keys;  // of the level
    float energy;
    KeyType pressed;
    float expectedEnergy;
    int expectedScore;
  };
  const Case cases[] = {
      {"BBBBWW", 0.5f, KeyType::White, 0.5125f, 10},
      {"BBBBWW", 0.5f, KeyType::BonusRemove, 0.4875f, 0},
      {"BBBBWW", 0.5f, KeyType::Black, 0.4875f, 0},
      {"BBBBWW", 0.5f, KeyType::Bonus, 0.5f, 0},
      {"BWWWWWWWWWW", 0.99f, KeyType::White, 1.0f, 10},   // clamped at the top
      {"BBBBBBBBBBBBBBBBBBBB", 0.001f, KeyType::Black, 0.0f, 0},
      {"WWW", 0.2f, KeyType::White, 1.0f, 10},           // no black key: the bar fills at once
      {"WWW", 0.7f, KeyType::BonusRemove, 0.0f, 0},
  };
  for (const Case& c : cases) {
    LevelLogic& level = Create(c.keys);
    level.energyPercent = c.energy;
    level.PlayerPressedKey(c.pressed);
    EXPECT_FLOAT_EQ(level.energyPercent, c.expectedEnergy) << c.keys << " " << int(c.pressed);
    EXPECT_EQ(level.scores, c.expectedScore) << c.keys << " " << int(c.pressed);
  }
}

TEST_F(LevelLogicTest, AddingAndRemovingEnergyClamps) {
  LevelLogic& level = Create("WB");
  level.energyPercent = 0.9f;
  level.AddEnergy(20);
  EXPECT_FLOAT_EQ(level.energyPercent, 1.0f);
  level.RemoveEnergy(0.25f);
  EXPECT_FLOAT_EQ(level.energyPercent, 0.75f);
  level.RemoveEnergy(1);
  EXPECT_FLOAT_EQ(level.energyPercent, 0.0f);
  level.AddEnergy(20);
  EXPECT_FLOAT_EQ(level.energyPercent, 0.2f);
}

TEST_F(LevelLogicTest, KeysOfInactiveObjectsAreNotCounted) {
  auto* prefab = static_cast<engine::Prefab*>(Load("levels/hidden.prefab.json", R"({"type": "Prefab",
    "root": {"name": "Hidden", "components": [{"type": "LevelLogic"}], "children": [
      {"name": "Path", "components": [{"type": "PathComponent", "anchors": [[0,0,0],[0,0,4]]}]},
      {"name": "Spare", "active": false, "components": [{"type": "Key", "keyType": "Black"}]},
      {"name": "Wrong", "components": [{"type": "Key", "keyType": "Black"}]},
      {"name": "Right", "components": [{"type": "Key"}]}]}})"));
  auto* level = world_->Instantiate(*prefab->root())->GetComponent<LevelLogic>();
  EXPECT_EQ(level->_keys().size(), 2u);
  level->energyPercent = 0;
  level->PlayerPressedKey(KeyType::White);
  EXPECT_FLOAT_EQ(level->energyPercent, 0.05f) << "one black key: the whole 5% step";
}

TEST_F(LevelLogicTest, PlayBeginsWithTapsOn) {
  BuildGame({.main = {AddLevel("Only")}});
  game::GameManager& manager = StartLevel();
  ASSERT_EQ(manager.currentControlState, game::GameManager::ControlState::TapOff);
  LevelLogic::Instance->PlayerSkippedMainMenu();
  EXPECT_EQ(manager.currentControlState, game::GameManager::ControlState::TapOn);
}

}  // namespace
