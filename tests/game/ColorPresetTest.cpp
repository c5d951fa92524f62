/*
 * Checks which colour preset a level is shown in, what the save record keeps of that choice, and
 * what applying a preset changes in the scene. The levels built in SetUp each ask for a preset by
 * index, and the tests write a record, start the level and compare the manager's index with the
 * record saved afterwards. The two can differ: an index outside the preset list is shown as 0.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "game/progression/GameplaySettings.h"
#include "support/GameFixture.h"

using game::GameManager;
using game::PlayerSavesData;

namespace {

class ColorPresetTest : public testsupport::GameFixture {
 protected:
  void SetUp() override {
    // The number after the flag is the preset the level asks for, repeated in its name. The place
    // in the main list is what levelIndex in the cases below refers to.
    BuildGame({.main = {AddLevel("Fixed 0", "W", false, 0), AddLevel("Fixed 2", "W", false, 2),
                        AddLevel("Fixed 3", "W", false, 3), AddLevel("Fixed 7", "W", false, 7)},
               .random = {AddLevel("Random", "W", false, 2)},
               .bonus = {AddLevel("Bonus 5", "X", false, 5, "BonusLevelLogic")}});
    // This is the same settings object the game reads, so shortening its preset list before
    // StartLevel changes what the manager has to choose from.
    settings_ = assets_.Load<game::GameplaySettings>("settings/gameplay.asset.json");
  }
  game::GameplaySettings* settings_ = nullptr;
};

TEST_F(ColorPresetTest, ChoiceFollowsTheLevelAndTheRecord) {
  struct Case {
    const char* what;
    int levelIndex;  // main list
    bool selected;
    int current;
    int previous;
    int applied;
    int savedCurrent;
  };
  // The level's wish counts only while no preset is selected. If it equals the previous preset it
  // moves on by one: wish 2 after 2 gives 3, and wish 3 after 3 wraps to 0, as the list holds
  // four. Indexes 7 and 9 are outside it, so 0 is shown while the record keeps the number.
  const Case cases[] = {
      {"a new record takes the level's preset", 0, false, 0, -1, 0, 0},
      {"the previous level's preset moves on by one", 1, false, 0, 2, 3, 3},
      {"moving on past the last preset wraps to the first", 2, false, 0, 3, 0, 0},
      {"a preset already chosen for this level stays", 1, true, 1, 3, 1, 1},
      {"a preset that does not exist shows the first, the record keeps it", 3, false, 0, -1, 0, 7},
      {"a stale saved preset shows the first", 0, true, 9, -1, 0, 9},
  };
  for (const Case& c : cases) {
    PlayerSavesData record = PlayerSavesData::CreateNewSavesData();
    record.Current_Level_Index = c.levelIndex;
    record.Color_Preset_Selected = c.selected;
    record.Current_Color_Preset_Index = c.current;
    record.Previous_Color_Preset_Index = c.previous;
    Save(record);
    GameManager& manager = StartLevel();
    EXPECT_EQ(manager.currentColorPresetIndex(), c.applied) << c.what;
    PlayerSavesData saved = Saved();
    EXPECT_TRUE(saved.Color_Preset_Selected) << c.what;
    EXPECT_EQ(saved.Current_Color_Preset_Index, c.savedCurrent) << c.what;
    EXPECT_EQ(saved.Previous_Color_Preset_Index, c.previous) << c.what;
  }
}

TEST_F(ColorPresetTest, RandomLevelsTakeARandomPresetOtherThanThePreviousOne) {
  std::set<int> seen;
  for (int seed = 0; seed < 40; ++seed) {
    // A fixed seed makes each draw repeatable, so the forty rounds give the same presets on every
    // run.
    engine::Random::InitState(seed);
    PlayerSavesData record = PlayerSavesData::CreateNewSavesData();
    record.Get_Level_From_Random_List = true;
    record.Previous_Color_Preset_Index = 1;
    Save(record);
    int applied = StartLevel().currentColorPresetIndex();
    EXPECT_NE(applied, 1);
    seen.insert(applied);
  }
  // The level itself asks for preset 2. A set holding nothing but 2 would mean that its wish was
  // used instead of a draw.
  EXPECT_GE(seen.size(), 2u) << "not the level's fixed wish every time";
}

TEST_F(ColorPresetTest, BonusLevelsLeaveTheRecordAlone) {
  settings_->sceneColors.resize(3);
  PlayerSavesData record = PlayerSavesData::CreateNewSavesData();
  // Three standard levels since the last bonus level make the next one due.
  record.Standard_Levels_Completed_After_Bonus = 3;
  record.Current_Color_Preset_Index = 2;
  record.Previous_Color_Preset_Index = 1;
  Save(record);
  GameManager& manager = StartLevel();
  ASSERT_EQ(manager.currentLevelProperties().Type, game::LoadedLevelProperties::LevelType::Bonus);
  EXPECT_EQ(manager.currentColorPresetIndex(), 0) << "preset 5 of 3 falls back to the first";
  PlayerSavesData saved = Saved();
  EXPECT_FALSE(saved.Color_Preset_Selected);
  EXPECT_EQ(saved.Current_Color_Preset_Index, 2);
}

TEST_F(ColorPresetTest, SinglePresetIsAlwaysTheOneShown) {
  settings_->sceneColors.resize(1);
  // These levels ask for presets 2, 3 and 7, all outside a list of one. The previous preset is 0
  // as well, so the rule against repeating it has to give way.
  for (int level : {1, 2, 3}) {
    PlayerSavesData record = PlayerSavesData::CreateNewSavesData();
    record.Current_Level_Index = level;
    record.Previous_Color_Preset_Index = 0;
    Save(record);
    EXPECT_EQ(StartLevel().currentColorPresetIndex(), 0);
  }
}

TEST_F(ColorPresetTest, ApplyingAPresetColoursFogCameraMaterialsAndIcons) {
  settings_->sceneColors.resize(3);
  GameManager& manager = StartLevel();
  engine::Texture gray, green;
  // The icons have to be set before SetColorPreset, which gives the green one to the chosen preset
  // and the gray one to the others.
  manager.grayIcon = &gray;
  manager.greenIcon = &green;
  manager.SetColorPreset(1);
  const game::SceneColors& preset = settings_->sceneColors[1];
  EXPECT_EQ(manager.currentColorPresetIndex(), 1);
  EXPECT_EQ(world_->renderSettings.fogColor, preset.fog);
  EXPECT_EQ(engine::Camera::main(*world_)->backgroundColor, preset.fog);
  auto* material = assets_.Load<engine::Material>("materials/world.mat.json");
  EXPECT_EQ(material->color(), preset.world) << "the shared material itself changes";
  EXPECT_EQ(settings_->sceneColors[0].Curr.get(), &gray);
  EXPECT_EQ(settings_->sceneColors[1].Curr.get(), &green);
  EXPECT_EQ(settings_->sceneColors[2].Curr.get(), &gray);
}

}  // namespace
