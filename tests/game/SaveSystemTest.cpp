#include <gtest/gtest.h>

#include <fstream>

#include "engine/platform/Log.h"
#include "engine/platform/Storage.h"
#include "game/progression/GameManager.h"
#include "game/progression/SaveSystem.h"
#include "game/progression/SavesDebug.h"
#include "support/TempDir.h"

using engine::LogCapture;
using engine::LogLevel;
using game::PlayerSavesData;
using game::SaveSystem;

namespace {

class SaveSystemTest : public ::testing::Test {
 protected:
  SaveSystemTest() { engine::Storage::SetDataFolder(data_.Path()); }
  ~SaveSystemTest() override { engine::Storage::ResetDataFolderForTests(); }

  void WriteRaw(const std::string& bytes) {
    std::ofstream(data_ / "savesData.json", std::ios::binary) << bytes;
  }
  std::string ReadRaw() {
    std::ifstream in(data_ / "savesData.json", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  testsupport::TempDir data_;
};

TEST_F(SaveSystemTest, NewRecordHasItsExactBytes) {
  EXPECT_TRUE(SaveSystem::SavePlayer(PlayerSavesData::CreateNewSavesData()));
  EXPECT_EQ(ReadRaw(),
            R"({"App_Version":"0.1","Started_Levels_Count":0,"Completed_Standard_Levels_Count":0,)"
            R"("Completed_Bonus_Levels_Count":0,"Standard_Levels_Completed_After_Bonus":0,)"
            R"("Failed_Levels_Count":0,"Current_Level_Index":0,"Previous_Standard_Level_Name":"",)"
            R"("Get_Level_From_Random_List":false,"Color_Preset_Selected":false,)"
            R"("Current_Color_Preset_Index":0,"Previous_Color_Preset_Index":-1,"Currency_Amount":0,)"
            R"("Collected_Keys":0,"AudioOn":true})");
}

TEST_F(SaveSystemTest, RoundTripKeepsEveryFieldAndTheSameBytes) {
  PlayerSavesData record = PlayerSavesData::CreateNewSavesData();
  record.Started_Levels_Count = 12;
  record.Completed_Bonus_Levels_Count = 2;
  record.Previous_Standard_Level_Name = "Level \"Zwölf\" — ünïcode \\ end";
  record.Get_Level_From_Random_List = true;
  record.Current_Color_Preset_Index = 3;
  record.Currency_Amount = -2147483647 - 1;
  record.Collected_Keys = 2147483647;
  record.AudioOn = false;
  ASSERT_TRUE(SaveSystem::SavePlayer(record));
  std::string first = ReadRaw();
  std::optional<PlayerSavesData> read = SaveSystem::LoadPlayer();
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, record);
  ASSERT_TRUE(SaveSystem::SavePlayer(*read));
  EXPECT_EQ(ReadRaw(), first) << "saving the same record twice gives the same bytes";
}

TEST_F(SaveSystemTest, MissingKeysReadAsZeroValuesAndUnknownKeysAreIgnored) {
  WriteRaw(R"({"Started_Levels_Count": 4, "Somebody_Elses_Field": [1, {"x": 2}]})");
  std::optional<PlayerSavesData> read = SaveSystem::LoadPlayer();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Started_Levels_Count, 4);
  EXPECT_EQ(read->Previous_Color_Preset_Index, 0) << "zero, not the new record's -1";
  EXPECT_FALSE(read->AudioOn) << "a file without AudioOn turns the sound off";
  EXPECT_EQ(read->App_Version, "");
}

TEST_F(SaveSystemTest, BadContentIsOutOfDateAndNeverACrash) {
  const std::string cases[] = {
      "",
      "not json",
      "[1, 2, 3]",
      "\"a string\"",
      "{\"Started_Levels_Count\": 1",                    // cut short
      R"({"Started_Levels_Count": "one"})",               // wrong type
      R"({"Started_Levels_Count": 1.5})",                 // not a whole number
      R"({"Started_Levels_Count": 2147483648})",          // beyond 32 bits
      R"({"Failed_Levels_Count": -2147483649})",
      R"({"Started_Levels_Count": 1e40})",
      R"({"AudioOn": 1})",
      R"({"App_Version": null})",
      R"({"Get_Level_From_Random_List": "true"})",
      "{\"Previous_Standard_Level_Name\": \"\xff\xfe\"}",  // invalid UTF-8
      std::string(100000, '[') + std::string(100000, ']'),
      "{\"a\":" + std::string(5000, '{') + std::string(5000, '}') + "}",
      std::string(3u << 20, 'x'),                          // megabytes of garbage
  };
  for (const std::string& bytes : cases) {
    WriteRaw(bytes);
    LogCapture log;
    EXPECT_FALSE(SaveSystem::LoadPlayer()) << bytes.substr(0, 60);
    EXPECT_EQ(log.Count(LogLevel::Warning, "SAVE TYPE IS OUT OF DATE!"), 1) << bytes.substr(0, 60);
  }
}

TEST_F(SaveSystemTest, MissingFileAndDeletionMessages) {
  LogCapture log;
  EXPECT_FALSE(SaveSystem::LoadPlayer());
  EXPECT_EQ(log.Count(LogLevel::Warning, "SAVE FILE NOT FOUND!"), 1);
  SaveSystem::SavePlayer(PlayerSavesData::CreateNewSavesData());
  log.Clear();
  SaveSystem::DeleteSaves();
  SaveSystem::DeleteSaves();
  ASSERT_EQ(log.Entries().size(), 2u);
  EXPECT_EQ(log.Entries()[0].message, "SAVE FILE SUCCESFULLY DELETED!");
  EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
  EXPECT_EQ(log.Entries()[1].message, "SAVE FILE NOT FOUND!");
}

TEST_F(SaveSystemTest, UnwritableFolderWarnsAndKeepsGoing) {
  std::ofstream(data_ / "file") << "in the way";
  engine::Storage::SetDataFolder(data_ / "file" / "data");
  LogCapture log;
  EXPECT_FALSE(SaveSystem::SavePlayer(PlayerSavesData::CreateNewSavesData()));
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
}

TEST_F(SaveSystemTest, SavesDebugSharesTheLiveRecordAndResetsOnDelete) {
  SaveSystem::SavePlayer(PlayerSavesData::CreateNewSavesData());
  game::SavesDebug debug;
  std::shared_ptr<PlayerSavesData> live = game::GameManager::GetPlayerSaves(&debug);
  EXPECT_EQ(debug.savesData, live) << "one record, shared";
  live->Currency_Amount = 55;
  debug.SaveChanges();
  EXPECT_EQ(SaveSystem::LoadPlayer()->Currency_Amount, 55);

  debug.ReloadSaves();
  EXPECT_NE(debug.savesData, live) << "reloading does not replace the game's live record";
  EXPECT_EQ(debug.savesData->Currency_Amount, 55);

  LogCapture log;
  debug.DeleteSaves();
  EXPECT_FALSE(engine::Storage::Exists(SaveSystem::SavePath()));
  EXPECT_EQ(*debug.savesData, PlayerSavesData::CreateNewSavesData());
}

}  // namespace
