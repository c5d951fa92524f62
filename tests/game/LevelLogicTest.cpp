/*
 * Checks what a level does with its keys, energy and score, without a player walking over them.
 * Levels are created from small templates, and the tests then press keys by calling the level
 * logic directly and read its fields back. Most energy results follow from one rule: a step of
 * 0.05 is shared among the black keys that the level gathered when it was created. The tests also
 * cover limits at both ends of the bar, unusable template values and the switch to taps when play
 * begins.
 */
#include <gtest/gtest.h>

#include "engine/assets/Prefab.h"
#include "game/level/LevelLogic.h"
#include "support/GameFixture.h"

using game::KeyType;
using game::LevelLogic;

namespace {

class LevelLogicTest : public testsupport::GameFixture {
 protected:
  // Builds a level with one key per letter and puts it in the world. The counter gives each level
  // a name of its own, so a second call in the same test does not meet the first one's asset path.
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
  // Reset and bonus keys are gathered along with the white and black ones, so an index into this
  // list matches the position in the key string.
  ASSERT_EQ(level._keys().size(), 5u);
  EXPECT_EQ(level._keys()[1]->keyType, KeyType::Black) << "hierarchy order";
  EXPECT_EQ(level.bonusValue, 1);
  EXPECT_EQ(level.mainPlayer(), nullptr);
}

// One press moves the bar by 0.05 divided by the number of black keys. Four black keys give
// 0.0125, so 0.5 becomes 0.5125 on a white key and 0.4875 on a black or removing one. A plain
// bonus key leaves the bar alone. Without black keys there is nothing to divide by, and the bar
// goes straight to full or empty.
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
    // The energy is set after creation, so each row starts from its own value and not the
    // template's.
    level.energyPercent = c.energy;
    level.PlayerPressedKey(c.pressed);
    EXPECT_FLOAT_EQ(level.energyPercent, c.expectedEnergy) << c.keys << " " << int(c.pressed);
    EXPECT_EQ(level.scores, c.expectedScore) << c.keys << " " << int(c.pressed);
  }
}

// Level templates are hand-edited: values no level can start from are reported and replaced,
// and sums that would pass an int's range stop at its end instead of wrapping to negatives.
TEST_F(LevelLogicTest, ImpossibleAndOverflowingLevelValues) {
  struct Case {
    const char* what;
    const char* logicFields;  // of the template's level logic
    const char* label;        // of its one bonus key
    int score;                // after a white key
    float energy;             // at creation
    int multiplier;           // the bonus key's
    const char* message;      // logged at creation, or empty
  };
  // The top score has room for 7 more points, so the 10 of a white key must stop it at 2147483647.
  // A score of -50 is replaced by 0 and then reaches 10. Energy of 7 becomes 1 and -1 becomes 0,
  // while multipliers below 1 become 1.
  const Case cases[] = {
      {"a score at the top", R"("scores": 2147483640)", "x5", 2147483647, 0.5f, 5, ""},
      {"a negative score", R"("scores": -50)", "x5", 10, 0.5f, 5, "scores -50 is below 0"},
      {"energy above a full bar", R"("energyPercent": 7)", "x5", 10, 1.0f, 5, "is not a fraction from 0 to 1"},
      {"energy below an empty bar", R"("energyPercent": -1)", "x5", 10, 0.0f, 5, "is not a fraction from 0 to 1"},
      {"the lowest multiplier an int holds", "", "x-2147483648", 10, 0.5f, 1, "multiplies by less than 1"},
      {"a zero multiplier", "", "x0", 10, 0.5f, 1, "multiplies by less than 1"},
  };
  for (const Case& c : cases) {
    std::string name = "Odd " + std::to_string(++made_);
    // The comma is added only with a field behind it, as a trailing one would break the template's
    // JSON.
    std::string fields = *c.logicFields ? std::string(", ") + c.logicFields : std::string();
    Load("levels/" + name + ".prefab.json", R"({"type": "Prefab", "root": {"name": ")" + name +
         R"(", "components": [{"type": "LevelLogic", "energyPercent": 0.5)" + fields + R"(}],
         "children": [{"name": "Path", "components": [{"type": "PathComponent", "anchors": [[0, 0, 0], [0, 0, 20]]}]},
                      {"name": "Keys", "children": [
                        {"name": "Black", "components": [{"type": "Key", "keyType": "Black"}]},
                        {"name": "Bonus", "components": [{"type": "Key", "keyType": "Bonus"}], "children": [
                          {"name": "Label", "components": [{"type": "TextLabel", "text": ")" + c.label + R"("}]}]}]}]}})");
    // Capturing has to begin before the level is created, because the messages are logged at
    // creation.
    engine::LogCapture log;
    LevelLogic& level = *world_->Instantiate(*assets_.Load<LevelLogic>("levels/" + name + ".prefab.json"));
    world_->Step(1.0f / 60);
    // Checked before the white key is pressed, since that press would itself move the bar.
    EXPECT_FLOAT_EQ(level.energyPercent, c.energy) << c.what;
    if (*c.message) {
      EXPECT_TRUE(log.Contains(c.message)) << c.what;
    } else {
      // A row without a message expects that no error at all is logged.
      EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0) << c.what;
    }
    EXPECT_EQ(level._keys()[1]->bonusValue, c.multiplier) << c.what;
    level.PlayerPressedKey(KeyType::White);
    EXPECT_EQ(level.scores, c.score) << c.what;
    // With the score at the top of the range, multiplying it must not wrap to a negative amount
    // either.
    EXPECT_GE(level.EarnedCurrency(), 0) << c.what;
    world_->Destroy(&level.gameObject());
    world_->Step(1.0f / 60);
  }
}

// The two methods take different units. AddEnergy counts in percent, so 20 adds 0.2, while
// RemoveEnergy takes a fraction of the bar, so 0.25 removes a quarter. Here 0.9 + 0.2 stops at 1,
// and 0.75 - 1 stops at 0.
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
  // The template has three keys, two of them black, but one black key is inactive. Were it
  // counted, the white key would add 0.05 / 2 = 0.025 instead of 0.05.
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
  // Starting the level alone leaves taps off; skipping the main menu is what turns them on.
  ASSERT_EQ(manager.currentControlState, game::GameManager::ControlState::TapOff);
  LevelLogic::Instance->PlayerSkippedMainMenu();
  EXPECT_EQ(manager.currentControlState, game::GameManager::ControlState::TapOn);
}

}  // namespace
