/*
 * Checks that progress survives failed writes, counters at their limit and a crash during a
 * booking. Starting a level writes the save once, and PlayerFinishedLevel books the result with
 * another write. When a write fails, the record stays in memory and later loads use it until a
 * write succeeds. The tests therefore compare the file's own content with what the game manager
 * reports.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "engine/platform/Storage.h"
#include "game/progression/GameplaySettings.h"
#include "game/progression/SaveSystem.h"
#include "game/ui/UIManager.h"
#include "support/GameFixture.h"
#include "support/PlayFixture.h"

using game::GameManager;
using game::LoadedLevelProperties;
using game::PlayerSavesData;
using game::SaveSystem;

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What the file itself holds, never the record kept in memory.
PlayerSavesData OnDisk(const std::filesystem::path& path) {
  // Content that does not parse becomes a default record, so a missing or broken file shows up as
  // wrong counters in the comparison and does not stop the test.
  return SaveSystem::Parse(ReadBytes(path)).value_or(PlayerSavesData{});
}

class ProgressDurabilityTest : public testsupport::GameFixture {
 protected:
  // An interval of 0 keeps bonus levels out, so the main levels come in list order. The limit test
  // sets its own interval for each case.
  void SetUp() override {
    main_ = {AddLevel("Main A"), AddLevel("Main B"), AddLevel("Main C"), AddLevel("Main D")};
    BuildGame({.main = main_,
               .random = {main_[3]},
               .bonus = {AddLevel("Bonus A", "XXX", false, 1, "BonusLevelLogic")},
               .bonusLevelEvery = 0});
  }

  // A scene load as the continue button makes it, logging into the test's own capture.
  GameManager& NextLevel() {
    // Before the first load there is no active scene and the scene is loaded at once. Later calls
    // request the load and need a step to carry it out; the step after the branch runs in both
    // cases before the manager is read.
    if (world_->activeSceneBuildIndex() < 0) {
      EXPECT_TRUE(world_->LoadSceneNow(0));
    } else {
      world_->LoadScene(0);
      world_->Step(1.0f / 60);
    }
    world_->Step(1.0f / 60);
    return *GameManager::Instance;
  }

  // Matches the file name anywhere in a warning. "SAVE FILE NOT FOUND!" does not contain it, so
  // that warning is left out of the count.
  static int SaveWarnings(const engine::LogCapture& log) {
    int count = 0;
    for (const engine::LogEntry& entry : log.Entries()) {
      if (entry.level == engine::LogLevel::Warning &&
          entry.message.find("savesData.json") != std::string::npos) {
        ++count;
      }
    }
    return count;
  }

  std::vector<std::string> main_;
};

TEST_F(ProgressDurabilityTest, UnwritableFolderKeepsTheProgressAndWritesItOnceItCan) {
  // A regular file takes the folder's name, so the folder cannot be created and every write below
  // it fails.
  std::ofstream(data_ / "blocker") << "a file where the data folder should be";
  engine::Storage::SetDataFolder(data_ / "blocker");
  engine::LogCapture log;

  std::vector<std::string> played;
  for (int i = 0; i < 3; ++i) {
    GameManager& manager = NextLevel();
    const LoadedLevelProperties& level = manager.currentLevelProperties();
    played.push_back(level.Name + " " + std::to_string(level.Current_Level_Number));
    manager.PlayerFinishedLevel(true, true);
  }
  // The levels advance although nothing has reached the disk, which is only possible if each load
  // continues from the record in memory.
  EXPECT_THAT(played, testing::ElementsAre("Main A 1", "Main B 2", "Main C 3"));
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "SAVE FILE NOT FOUND!"), 1)
      << "later loads take the record kept in memory";
  EXPECT_EQ(SaveWarnings(log), 6) << "one warning for each failed write: 3 starts, 3 bookings";

  // The folder can be made again: the next write carries everything won so far.
  std::filesystem::remove(data_ / "blocker");
  // Starting the fourth level is the write that succeeds. It is not finished, so the file shows 4
  // started but 3 completed, with index 3 for Main D.
  GameManager& manager = NextLevel();
  EXPECT_EQ(manager.currentLevelProperties().Name, "Main D");
  PlayerSavesData saved = OnDisk(data_ / "blocker" / "savesData.json");
  EXPECT_EQ(saved.Started_Levels_Count, 4);
  EXPECT_EQ(saved.Completed_Standard_Levels_Count, 3);
  EXPECT_EQ(saved.Current_Level_Index, 3);
  EXPECT_EQ(saved.Previous_Standard_Level_Name, "Main C");
  EXPECT_EQ(SaveWarnings(log), 6);
  EXPECT_FALSE(SaveSystem::HasUnsavedProgress());
}

// The saved counters after a booking, and the level numbers shown while it was played.
struct Counters {
  // The first six values come from the file, the last two from the running manager. The stream
  // operator below lets GoogleTest print them by name when a case fails.
  int started, completedStandard, completedBonus, afterBonus, failed, index, shown, next;
  bool operator==(const Counters&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Counters& c) {
    return out << "started " << c.started << ", standard " << c.completedStandard << ", bonus "
               << c.completedBonus << ", after bonus " << c.afterBonus << ", failed " << c.failed
               << ", index " << c.index << ", shown " << c.shown << " and " << c.next;
  }
};

TEST_F(ProgressDurabilityTest, CountersFromTheFileStopAtTheirLimit) {
  struct Case {
    const char* what;
    int bonusLevelEvery;
    void (*record)(PlayerSavesData&);
    bool win;
    Counters expected;
  };
  const Case cases[] = {
      {"a standard win",
       0,
       [](PlayerSavesData& r) {
         // Adding one to INT_MAX is undefined behaviour for a signed int, so each counter has to
         // stop before the addition. The index does not stop: it goes back to 0.
         r.Started_Levels_Count = INT_MAX;
         r.Completed_Standard_Levels_Count = INT_MAX;
         r.Standard_Levels_Completed_After_Bonus = INT_MAX;
         r.Current_Level_Index = INT_MAX;  // plays the first level; the next is past the list
       },
       true,
       {INT_MAX, INT_MAX, 0, INT_MAX, 0, 0, INT_MAX, INT_MAX}},
      {"a standard loss",
       0,
       [](PlayerSavesData& r) {
         // Starting the level takes the started count from INT_MAX - 1 to INT_MAX. The loss leaves
         // the completed count alone and the failed count at its limit; the level shown is
         // INT_MAX, and the next number cannot go higher.
         r.Started_Levels_Count = INT_MAX - 1;
         r.Completed_Standard_Levels_Count = INT_MAX - 1;
         r.Failed_Levels_Count = INT_MAX;
       },
       false,
       {INT_MAX, INT_MAX - 1, 0, 0, INT_MAX, 0, INT_MAX, INT_MAX}},
      {"a bonus finish",
       1,
       [](PlayerSavesData& r) {
         // With an interval of 1 this count makes a bonus level due. Finishing it sets the count
         // back to 0, while the number of completed bonus levels stays at the limit.
         r.Standard_Levels_Completed_After_Bonus = INT_MAX;
         r.Completed_Bonus_Levels_Count = INT_MAX;
       },
       true,
       {1, 0, INT_MAX, 0, 0, 0, 1, 2}},
  };
  auto* settings = assets_.Load<game::GameplaySettings>("settings/gameplay.asset.json");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The interval and the saved record must both be in place before StartLevel, which picks the
    // level from them. Each case begins with a new record, so no counter carries over from the
    // case before.
    settings->bonusLevelEvery = c.bonusLevelEvery;
    PlayerSavesData record = PlayerSavesData::CreateNewSavesData();
    c.record(record);
    Save(record);
    GameManager& manager = StartLevel();
    manager.PlayerFinishedLevel(c.win, true);
    const LoadedLevelProperties& level = manager.currentLevelProperties();
    PlayerSavesData saved = OnDisk(data_ / "savesData.json");
    EXPECT_EQ(
        (Counters{saved.Started_Levels_Count, saved.Completed_Standard_Levels_Count,
                  saved.Completed_Bonus_Levels_Count, saved.Standard_Levels_Completed_After_Bonus,
                  saved.Failed_Levels_Count, saved.Current_Level_Index, level.Current_Level_Number,
                  level.Next_Level_Number}),
        c.expected);
  }
}

// Stops the simulated crash whatever the test's outcome.
struct CrashAfterWrites {
  explicit CrashAfterWrites(int writes) {
    engine::Storage::SimulateCrashAfterWritesForTests(writes);
  }
  // The setting is static and would otherwise reach later tests in the same process; -1 turns it
  // off.
  ~CrashAfterWrites() { engine::Storage::SimulateCrashAfterWritesForTests(-1); }
};

class FinishBookingTest : public testsupport::PlayFixture {};

TEST_F(FinishBookingTest, BookingIsOneWriteSoACrashNeverPaysTheRewardTwice) {
  PlayerSavesData record = PlayerSavesData::CreateNewSavesData();
  // Only 10 below the limit, so a reward of 40 would overshoot by 30 and must end at INT_MAX.
  record.Currency_Amount = INT_MAX - 10;
  SaveSystem::SavePlayer(record);
  Start(std::string(10, 'W'));
  game::UIManager::Instance->AddEarnedCurrency(40);
  const std::filesystem::path file = data_ / "savesData.json";

  // Taken after the level has started, because the start writes the save as well and must not be
  // counted with the booking.
  int writesBefore = engine::Storage::CompletedWritesForTests();
  {
    // The process dies right after the booking's first write reaches the disk.
    CrashAfterWrites crash(1);
    engine::LogCapture quiet;
    manager().PlayerFinishedLevel(true, true);
  }
  EXPECT_EQ(engine::Storage::CompletedWritesForTests() - writesBefore, 1);
  PlayerSavesData saved = OnDisk(file);
  EXPECT_EQ(saved.Currency_Amount, INT_MAX) << "the reward, stopped at the limit";
  EXPECT_EQ(saved.Completed_Standard_Levels_Count, 1) << "and the win, in the same write";
  EXPECT_FALSE(saved.Color_Preset_Selected);
  // Had the booking needed a second write, the crash would have swallowed it and the record in
  // memory would be ahead of the file.
  EXPECT_EQ(ReadBytes(file), SaveSystem::Serialize(*GameManager::playerSavesData))
      << "the file is the whole booked record";
}

}  // namespace
