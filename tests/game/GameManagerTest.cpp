/*
 * Checks how a level is picked from the saved record and how its outcome is booked back into that
 * record. A test typically saves a record, starts the level so that the game manager reads it,
 * looks at the level chosen, then reports a win or a loss and reads the save again. The record
 * carries progress from one load to the next, so changes to it must be saved before the level
 * starts. The choice rests on an index into the main or the random list and on the number of
 * standard wins since the last bonus level.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/services/Haptics.h"
#include "game/level/LevelLogic.h"
#include "game/progression/AudioManager.h"
#include "game/progression/GameplaySettings.h"
#include "support/GameFixture.h"

using game::GameManager;
using game::LoadedLevelProperties;
using game::PlayerSavesData;
using LevelType = game::LoadedLevelProperties::LevelType;

namespace {

class GameManagerTest : public testsupport::GameFixture {
 protected:
  // The lists are filled before BuildGame because it takes them as they stand. Tests rely on the
  // positions: indices 0 to 4 are Main A to Main E, and the bonus levels are tried in list order.
  void SetUp() override {
    for (const char* name : {"Main A", "Main B", "Main C", "Main D", "Main E"}) main_.push_back(AddLevel(name));
    for (const char* name : {"Random A", "Random B"}) random_.push_back(AddLevel(name));
    // This puts Main E at index 2 of the random list, which lets a test catch the same level being
    // drawn twice in a row.
    random_.push_back(main_.back());  // the last main level stands in the random list too
    bonus_ = {AddLevel("Bonus A", "XXX", false, 1, "BonusLevelLogic"),
              AddLevel("Bonus B", "XXX", false, 2, "BonusLevelLogic")};
    BuildGame({.main = main_, .random = random_, .bonus = bonus_});
  }

  // Starts from a new record, so a test names just the fields that matter to it. The parameter is
  // a plain function pointer, so the lambdas passed in cannot capture anything.
  PlayerSavesData Record(void (*change)(PlayerSavesData&)) {
    PlayerSavesData record = PlayerSavesData::CreateNewSavesData();
    change(record);
    return record;
  }

  std::vector<std::string> main_, random_, bonus_;
};

TEST_F(GameManagerTest, FirstRunStartsLevelOneAndSavesAtOnce) {
  engine::LogCapture log;
  ASSERT_TRUE(world_->LoadSceneNow(0));
  // Nothing has been saved yet, so the load has to fall back to a new record and warn about it
  // once.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "SAVE FILE NOT FOUND!"), 1);
  GameManager& manager = *GameManager::Instance;
  const LoadedLevelProperties& level = manager.currentLevelProperties();
  EXPECT_EQ(level.Type, LevelType::Standard);
  EXPECT_FALSE(level.Randomly_Selected);
  EXPECT_EQ(level.Name, "Main A");
  EXPECT_EQ(level.Current_Level_Number, 1);
  EXPECT_EQ(level.Next_Level_Number, 2);
  EXPECT_EQ(manager.currentControlState, GameManager::ControlState::TapOff);
  EXPECT_EQ(game::LevelLogic::Instance->gameObject().name(), "Main A(Clone)");
  EXPECT_TRUE(engine::Haptics::HapticsActive());

  PlayerSavesData saved = Saved();
  EXPECT_EQ(saved.Started_Levels_Count, 1) << "written as soon as the level exists";
  EXPECT_TRUE(saved.Color_Preset_Selected);
  EXPECT_TRUE(AnalyticsLines().empty()) << "the start is reported before the first frame, not at load";
  // The start event waits for the first frame, so one step is needed before the analytics line can
  // be read.
  world_->Step(1.0f / 60);
  ASSERT_EQ(AnalyticsLines().size(), 1u);
  auto event = nlohmann::ordered_json::parse(AnalyticsLines()[0]);
  EXPECT_EQ(event["event"], "level_start");
  EXPECT_EQ(event["parameters"].dump(),
            R"({"level_number":1,"level_name":"Main A","level_count":1,"level_random":0})");
}

// Each row changes a new record, starts a level from it and compares the choice. The shown number
// is the count of completed standard levels plus one, whatever the list index: index 1 with no
// wins still shows 1.
TEST_F(GameManagerTest, LevelChoiceFollowsTheRecord) {
  struct Case {
    const char* what;
    void (*record)(PlayerSavesData&);
    LevelType type;
    const char* name;  // null: any of the bonus levels
    bool random;
    int shownNumber;
  };
  const Case cases[] = {
      {"second main level", [](PlayerSavesData& r) { r.Current_Level_Index = 1; }, LevelType::Standard,
       "Main B", false, 1},
      {"index beyond the list", [](PlayerSavesData& r) { r.Current_Level_Index = 7; },
       LevelType::Standard, "Main A", false, 1},
      {"negative index from a damaged file", [](PlayerSavesData& r) { r.Current_Level_Index = -3; },
       LevelType::Standard, "Main A", false, 1},
      {"random list", [](PlayerSavesData& r) {
         // With this flag set the same index counts in the random list, so 1 means Random B and
         // not Main B.
         r.Get_Level_From_Random_List = true;
         r.Current_Level_Index = 1;
       }, LevelType::Standard, "Random B", true, 1},
      {"two wins since the bonus", [](PlayerSavesData& r) {
         // Two wins are one short of the bonus cadence of three, so index 2 still picks Main C,
         // and the number shown is 2 + 1 = 3.
         r.Completed_Standard_Levels_Count = 2;
         r.Standard_Levels_Completed_After_Bonus = 2;
         r.Current_Level_Index = 2;
       }, LevelType::Standard, "Main C", false, 3},
      {"three wins: a bonus level showing the next number", [](PlayerSavesData& r) {
         r.Completed_Standard_Levels_Count = 3;
         r.Standard_Levels_Completed_After_Bonus = 3;
       }, LevelType::Bonus, "Bonus A", false, 4},
      {"second bonus level in order", [](PlayerSavesData& r) {
         // The counter since the last bonus makes this a bonus level, and the count of bonus
         // levels played picks which one: 1 is the second entry. No standard level is completed,
         // so the number shown is 1.
         r.Standard_Levels_Completed_After_Bonus = 3;
         r.Completed_Bonus_Levels_Count = 1;
       }, LevelType::Bonus, "Bonus B", false, 1},
      {"all bonus levels played: drawn at random", [](PlayerSavesData& r) {
         // A counter past the cadence still gives a bonus level. Two bonus levels played equals
         // the length of the list, so there is no next one in order and the level is drawn.
         r.Standard_Levels_Completed_After_Bonus = 5;
         r.Completed_Bonus_Levels_Count = 2;
       }, LevelType::Bonus, nullptr, true, 1},
  };
  for (const Case& c : cases) {
    // The manager reads the record while the level starts, so the save has to come first.
    Save(Record(c.record));
    GameManager& manager = StartLevel();
    const LoadedLevelProperties& level = manager.currentLevelProperties();
    EXPECT_EQ(level.Type, c.type) << c.what;
    if (c.name) {
      EXPECT_EQ(level.Name, c.name) << c.what;
    } else {
      EXPECT_THAT(level.Name, testing::AnyOf("Bonus A", "Bonus B")) << c.what;
    }
    EXPECT_EQ(level.Randomly_Selected, c.random) << c.what;
    EXPECT_EQ(level.Current_Level_Number, c.shownNumber) << c.what;
  }
}

TEST_F(GameManagerTest, NoBonusLevelWhenTheCadenceIsOff) {
  // The change is made on the loaded settings asset, which the level started below uses as well. A
  // cadence of 0 turns bonus levels off, so even 99 wins since the last one must not bring one.
  auto* settings = assets_.Load<game::GameplaySettings>("settings/gameplay.asset.json");
  settings->bonusLevelEvery = 0;
  Save(Record([](PlayerSavesData& r) { r.Standard_Levels_Completed_After_Bonus = 99; }));
  EXPECT_EQ(StartLevel().currentLevelProperties().Type, LevelType::Standard);
}

TEST_F(GameManagerTest, BonusCadenceOverAWholeRun) {
  // Win every level from a new record; the loads go standard 1-3, bonus, standard 4-6, bonus...
  std::vector<std::string> played;
  // Each pass starts from the record that the previous win wrote. A bonus win does not raise the
  // standard count, which is why "bonus 4" is followed by a plain "4". Nine passes give seven
  // standard and two bonus levels.
  for (int i = 0; i < 9; ++i) {
    GameManager& manager = StartLevel();
    const auto& level = manager.currentLevelProperties();
    played.push_back((level.Type == LevelType::Bonus ? "bonus " : "") +
                     std::to_string(level.Current_Level_Number));
    manager.PlayerFinishedLevel(true, true);
  }
  EXPECT_THAT(played, testing::ElementsAre("1", "2", "3", "bonus 4", "4", "5", "6", "bonus 7", "7"));
  PlayerSavesData saved = Saved();
  EXPECT_EQ(saved.Completed_Standard_Levels_Count, 7);
  EXPECT_EQ(saved.Completed_Bonus_Levels_Count, 2);
  // The second bonus win set this counter back to 0, and standard level 7 then raised it to 1.
  EXPECT_EQ(saved.Standard_Levels_Completed_After_Bonus, 1);
  EXPECT_EQ(saved.Started_Levels_Count, 9);
  EXPECT_TRUE(saved.Get_Level_From_Random_List) << "five main levels won: the random list for good";
}

TEST_F(GameManagerTest, WinningTheLastMainLevelSwitchesToTheRandomListWithoutRepeating) {
  // Main E also stands in the random list (index 2): it must not come right after itself.
  assets_.Load<game::GameplaySettings>("settings/gameplay.asset.json")->bonusLevelEvery = 0;
  // The next level is drawn at random, so one run could pass by luck. Seeding before each of the
  // thirty runs makes a failure repeatable by its seed.
  for (int seed = 0; seed < 30; ++seed) {
    engine::Random::InitState(seed);
    // Index 4 is Main E, the last of the main list, so winning it leaves no main level to go on
    // to.
    Save(Record([](PlayerSavesData& r) { r.Current_Level_Index = 4; }));
    GameManager& manager = StartLevel();
    ASSERT_EQ(manager.currentLevelProperties().Name, "Main E");
    manager.PlayerFinishedLevel(true, true);
    PlayerSavesData saved = Saved();
    EXPECT_TRUE(saved.Get_Level_From_Random_List);
    EXPECT_NE(saved.Current_Level_Index, 2) << "seed " << seed;
    EXPECT_EQ(saved.Previous_Standard_Level_Name, "Main E");
  }
  // Later random wins stay on the random list and never repeat the level just won.
  for (int i = 0; i < 20; ++i) {
    // The first pass goes on from the record left by the last seed, and each later one from the
    // win before it.
    GameManager& manager = StartLevel();
    std::string name = manager.currentLevelProperties().Name;
    EXPECT_TRUE(manager.currentLevelProperties().Randomly_Selected);
    manager.PlayerFinishedLevel(true, true);
    PlayerSavesData saved = Saved();
    EXPECT_TRUE(saved.Get_Level_From_Random_List);
    // The saved index already points at the next level. It is turned back into a name through the
    // random list, to be compared with the level just won.
    EXPECT_NE(assets_.Load<game::LevelLogic>(random_[saved.Current_Level_Index])->gameObject().name(), name);
  }
}

// Follows one record through a loss, a retry and a win, then sets up a bonus level on a new
// record. The order matters, as the retry must find what the loss saved.
TEST_F(GameManagerTest, BookingChangesTheRecordByTypeAndOutcome) {
  // A lost standard level: only the failure count moves, so the retry looks the same.
  GameManager* manager = &StartLevel();
  int preset = manager->currentColorPresetIndex();
  manager->PlayerFinishedLevel(false, true);
  PlayerSavesData saved = Saved();
  EXPECT_EQ(saved.Failed_Levels_Count, 1);
  EXPECT_EQ(saved.Current_Level_Index, 0);
  EXPECT_TRUE(saved.Color_Preset_Selected);
  EXPECT_FALSE(world_->Find("Confetti")) << "no confetti for a loss";
  manager = &StartLevel();
  EXPECT_EQ(manager->currentLevelProperties().Name, "Main A");
  // The loss left the colour preset marked as selected, so the retry keeps it. The win below
  // clears that mark and stores the preset as the previous one.
  EXPECT_EQ(manager->currentColorPresetIndex(), preset);

  // A standard win.
  manager->PlayerFinishedLevel(true, true);
  saved = Saved();
  EXPECT_EQ(saved.Completed_Standard_Levels_Count, 1);
  EXPECT_EQ(saved.Standard_Levels_Completed_After_Bonus, 1);
  EXPECT_EQ(saved.Previous_Color_Preset_Index, preset);
  EXPECT_FALSE(saved.Color_Preset_Selected);
  EXPECT_EQ(saved.Previous_Standard_Level_Name, "Main A");
  EXPECT_EQ(saved.Current_Level_Index, 1);
  EXPECT_TRUE(world_->Find("Confetti")) << "confetti is active";

  // A lost bonus level still counts as played and fires the confetti.
  Save(Record([](PlayerSavesData& r) { r.Standard_Levels_Completed_After_Bonus = 3; }));
  // Three standard wins since the last bonus make this a bonus level. Its loss resets that counter
  // and counts as a completed bonus level, and the failure count stays at 0.
  manager = &StartLevel();
  ASSERT_EQ(manager->currentLevelProperties().Type, LevelType::Bonus);
  manager->PlayerFinishedLevel(false, true);
  saved = Saved();
  EXPECT_EQ(saved.Completed_Bonus_Levels_Count, 1);
  EXPECT_EQ(saved.Standard_Levels_Completed_After_Bonus, 0);
  EXPECT_EQ(saved.Failed_Levels_Count, 0);
  EXPECT_TRUE(world_->Find("Confetti"));
}

TEST_F(GameManagerTest, ALevelIsBookedOnce) {
  GameManager& manager = StartLevel();
  // Gives the session a duration to report and lets the start event go out, so that the finish
  // event is the second analytics line.
  world_->Step(0.5f);
  manager.PlayerFinishedLevel(true, true);
  PlayerSavesData once = Saved();
  // A repeated win and then a contradicting loss must both be ignored: the record, the win flag
  // and the analytics stay as the first call left them.
  manager.PlayerFinishedLevel(true, true);
  manager.PlayerFinishedLevel(false, true);
  EXPECT_EQ(Saved(), once);
  EXPECT_TRUE(manager.currentLevelProperties().Player_Won);
  auto lines = AnalyticsLines();
  ASSERT_EQ(lines.size(), 2u);
  auto finish = nlohmann::ordered_json::parse(lines[1]);
  EXPECT_EQ(finish["event"], "level_finish");
  EXPECT_EQ(finish["parameters"]["result"], "win");
  EXPECT_NEAR(finish["parameters"]["time"].get<double>(),
              manager.currentLevelProperties().Game_Session_Duration, 1e-6);
  EXPECT_GT(manager.currentLevelProperties().Game_Session_Duration, 0.3f);
}

TEST_F(GameManagerTest, SoundSwitchComesFromTheRecord) {
  auto* audio = assets_.Load<game::AudioManager>("settings/audio.asset.json");
  // Off is tested before on, so the second load has to switch the sound back on and cannot pass on
  // a value left from the start.
  Save(Record([](PlayerSavesData& r) { r.AudioOn = false; }));
  StartLevel();
  EXPECT_FALSE(audio->SoundsON);
  Save(Record([](PlayerSavesData&) {}));
  StartLevel();
  EXPECT_TRUE(audio->SoundsON);
}

TEST_F(GameManagerTest, EmptyListsAreReportedNotFatal) {
  auto* settings = assets_.Load<game::GameplaySettings>("settings/gameplay.asset.json");
  // Both standard lists must be emptied, since either one could supply a level. The load still
  // succeeds, reports the problem and counts a started level.
  settings->MainLevelsList.clear();
  settings->RandomLevelsList.clear();
  engine::LogCapture log;
  ASSERT_TRUE(world_->LoadSceneNow(0));
  EXPECT_TRUE(log.Contains("no level to play"));
  EXPECT_EQ(Saved().Started_Levels_Count, 1);
}

}  // namespace
