/*
 * Checks how the player's record is written, read back, rejected and deleted, mostly by putting
 * raw bytes in the save file and reading the log. LoadPlayer returns nothing when the file is
 * missing or bad; bad content is also copied to a .bad file and explained in a second warning. A
 * record that could not be written takes priority over the file until a save succeeds or the saves
 * are deleted. Log checks count entries, so each capture must start where the counted calls begin.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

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
  // Storage has one data folder for the whole process, so each test points it at its own temporary
  // folder.
  SaveSystemTest() { engine::Storage::SetDataFolder(data_.Path()); }
  // The destructor body runs before data_ is destroyed, so Storage has let go of the folder by
  // then.
  ~SaveSystemTest() override { engine::Storage::ResetDataFolderForTests(); }

  void WriteRaw(const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the next call reads it. Binary mode keeps them unchanged.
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
  // Comparing text instead of parsed values also fixes the key order and the lack of spaces. A new
  // field or a changed default has to be added here.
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
  // Quotes and a backslash need escaping in JSON, and the other characters take several bytes in
  // UTF-8, so both paths are covered by one name.
  record.Previous_Standard_Level_Name = "Level \"Zwölf\" — ünïcode \\ end";
  record.Get_Level_From_Random_List = true;
  record.Current_Color_Preset_Index = 3;
  // The smallest int is written as a subtraction because 2147483648 does not fit an int before the
  // minus sign is applied.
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
  // A missing key is no error, unlike a key with a value of the wrong type. The nested value shows
  // that unknown fields are skipped whatever they hold.
  WriteRaw(R"({"Started_Levels_Count": 4, "Somebody_Elses_Field": [1, {"x": 2}]})");
  std::optional<PlayerSavesData> read = SaveSystem::LoadPlayer();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Started_Levels_Count, 4);
  EXPECT_EQ(read->Previous_Color_Preset_Index, 0) << "zero, not the new record's -1";
  EXPECT_FALSE(read->AudioOn) << "a file without AudioOn turns the sound off";
  EXPECT_EQ(read->App_Version, "");
}

TEST_F(SaveSystemTest, BadContentIsOutOfDateKeptAsideAndNeverACrash) {
  struct Case {
    std::string bytes;
    std::string reason;  // what the second warning says is wrong
  };
  // The integer cases lie one past each end of the int range. The 200000 brackets stay under the
  // size limit, so depth is what rejects them. The repeated braces are not valid JSON either, yet
  // depth is the reason given, so it is checked before the syntax. The last case is 3145728 bytes,
  // three times the allowed size.
  const Case cases[] = {
      {"", "not JSON"},
      {"not json", "not JSON (parse error at line 1, column 2"},
      {"[1, 2, 3]", "not a JSON object but array"},
      {"\"a string\"", "not a JSON object but string"},
      {"{\"Started_Levels_Count\": 1", "not JSON"},  // cut short
      {R"({"Started_Levels_Count": "one"})",
       R"(field "Started_Levels_Count" is "one", expected a whole number)"},
      {R"({"Started_Levels_Count": 1.5})",
       R"(field "Started_Levels_Count" is 1.5, expected a whole number)"},
      {R"({"Started_Levels_Count": 2147483648})",
       R"(field "Started_Levels_Count" is 2147483648, beyond the range of a 32-bit int)"},
      {R"({"Failed_Levels_Count": -2147483649})", R"(field "Failed_Levels_Count" is -2147483649)"},
      {R"({"Started_Levels_Count": 1e40})", R"(field "Started_Levels_Count" is 1e+40)"},
      {R"({"Currency_Amount": 5, "AudioOn": 1})",
       R"(field "AudioOn" is 1, expected true or false)"},
      {R"({"App_Version": null})", R"(field "App_Version" is null, expected a text)"},
      {R"({"Get_Level_From_Random_List": "true"})",
       R"(field "Get_Level_From_Random_List" is "true", expected true or false)"},
      {"{\"Previous_Standard_Level_Name\": \"\xff\xfe\"}", "ill-formed UTF-8 byte"},
      {std::string(100000, '[') + std::string(100000, ']'), "nested deeper than 16 levels"},
      {"{\"a\":" + std::string(5000, '{') + std::string(5000, '}') + "}", "nested deeper"},
      {std::string(3u << 20, 'x'), "larger than 1048576 bytes"},  // megabytes of garbage
  };
  const std::string bad = (data_ / "savesData.json.bad").string();
  for (const Case& c : cases) {
    // Shows only the start of the content, since one case is three megabytes long.
    SCOPED_TRACE(c.bytes.substr(0, 60));
    WriteRaw(c.bytes);
    // A new capture for each case, so that the two entries expected below belong to this load
    // alone.
    LogCapture log;
    EXPECT_FALSE(SaveSystem::LoadPlayer());
    // Fatal, because both entries are read by index below.
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "SAVE TYPE IS OUT OF DATE!") << "first, exactly as ever";
    EXPECT_EQ(log.Entries()[1].level, LogLevel::Warning);
    const std::string& detail = log.Entries()[1].message;
    EXPECT_THAT(detail, testing::HasSubstr(c.reason));
    EXPECT_THAT(detail, testing::HasSubstr("kept as " + bad));
    EXPECT_LT(detail.size(), 400u) << "the reason is shortened, not the whole file";
    std::ifstream in(bad, std::ios::binary);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both texts in full. The .bad file
    // from the previous case is still there, so every case after the first also tests replacing
    // it.
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == c.bytes)
        << "the copy replaces the older one, byte for byte";
  }
}

TEST_F(SaveSystemTest, WarningShowsUnprintableBytesEscaped) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  // The letter ö is the two bytes C3 B6 in UTF-8, and the warning must spell them out as \xC3\xB6.
  const Case cases[] = {
      {"\x01\xff{", "not JSON"},
      {R"({"Previous_Standard_Level_Name": ["Zwölf"]})", R"(is ["Zw\xC3\xB6lf"], expected a text)"},
  };
  for (const Case& c : cases) {
    WriteRaw(c.bytes);
    LogCapture log;
    EXPECT_FALSE(SaveSystem::LoadPlayer());
    ASSERT_EQ(log.Entries().size(), 2u);
    const std::string& detail = log.Entries()[1].message;
    EXPECT_THAT(detail, testing::HasSubstr(c.shown));
    // Read as unsigned, byte 0xC3 is 195 and fails the upper bound. The range is printable ASCII,
    // so a line break inside the warning fails too.
    for (unsigned char ch : detail) {
      EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << int(ch) << " in " << detail;
    }
  }
}

TEST_F(SaveSystemTest, BadFileThatCannotBeKeptAsideSaysSo) {
  WriteRaw(R"({"AudioOn": 1})");
  // A folder with the copy's name blocks the copy. The load must still return nothing and give the
  // reason for the rejection.
  std::filesystem::create_directory(data_ / "savesData.json.bad");
  LogCapture log;
  EXPECT_FALSE(SaveSystem::LoadPlayer());
  ASSERT_EQ(log.Entries().size(), 2u);
  EXPECT_EQ(log.Entries()[0].message, "SAVE TYPE IS OUT OF DATE!");
  EXPECT_THAT(log.Entries()[1].message, testing::HasSubstr("could not be kept aside"));
  EXPECT_THAT(log.Entries()[1].message, testing::HasSubstr("\"AudioOn\""));
}

TEST_F(SaveSystemTest, MissingFileAndDeletionMessages) {
  LogCapture log;
  EXPECT_FALSE(SaveSystem::LoadPlayer());
  EXPECT_EQ(log.Count(LogLevel::Warning, "SAVE FILE NOT FOUND!"), 1);
  SaveSystem::SavePlayer(PlayerSavesData::CreateNewSavesData());
  // Drops what came before, so the two entries counted below belong to the two deletions: the
  // first removes the file, the second finds none.
  log.Clear();
  SaveSystem::DeleteSaves();
  SaveSystem::DeleteSaves();
  ASSERT_EQ(log.Entries().size(), 2u);
  EXPECT_EQ(log.Entries()[0].message, "SAVE FILE SUCCESFULLY DELETED!");
  EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
  EXPECT_EQ(log.Entries()[1].message, "SAVE FILE NOT FOUND!");
}

TEST_F(SaveSystemTest, RecordThatCouldNotBeWrittenIsLoadedUntilAWriteSucceeds) {
  PlayerSavesData older = PlayerSavesData::CreateNewSavesData();
  older.Started_Levels_Count = 1;
  ASSERT_TRUE(SaveSystem::SavePlayer(older));
  // The save itself cannot be replaced: a folder stands in its place.
  std::filesystem::remove(data_ / "savesData.json");
  // With a folder under the save's name the write fails, although the data folder itself can still
  // be written to.
  std::filesystem::create_directory(data_ / "savesData.json");
  PlayerSavesData newer = older;
  newer.Completed_Standard_Levels_Count = 1;

  LogCapture log;
  EXPECT_FALSE(SaveSystem::SavePlayer(newer));
  ASSERT_EQ(log.Entries().size(), 1u) << "one warning per failed write";
  EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
  EXPECT_THAT(log.Entries()[0].message, testing::HasSubstr(SaveSystem::SavePath().string()));
  EXPECT_THAT(log.Entries()[0].message, testing::HasSubstr("kept"));
  EXPECT_TRUE(SaveSystem::HasUnsavedProgress());
  EXPECT_EQ(SaveSystem::LoadPlayer(), newer);
  // Loading does not use up the record in memory; only a successful save or a deletion ends its
  // priority.
  EXPECT_EQ(SaveSystem::LoadPlayer(), newer) << "loads never fall back to the file";
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1) << "not \"SAVE FILE NOT FOUND!\" either";

  // Writing works again: the next save writes, and loads read the file again.
  std::filesystem::remove(data_ / "savesData.json");
  // Changes the record once more, so the file can only match if this save wrote the latest values.
  newer.Currency_Amount = 30;
  EXPECT_TRUE(SaveSystem::SavePlayer(newer));
  EXPECT_FALSE(SaveSystem::HasUnsavedProgress());
  EXPECT_EQ(ReadRaw(), SaveSystem::Serialize(newer));
  // Puts different content in the file behind the save system's back. If the record in memory were
  // still in use, the load would return the newer one.
  WriteRaw(SaveSystem::Serialize(older));
  EXPECT_EQ(SaveSystem::LoadPlayer(), older);
}

TEST_F(SaveSystemTest, DeletingGivesUpAnUnwritableRecord) {
  std::ofstream(data_ / "file") << "in the way";
  // The parent is a regular file, so the data folder can never be created and the record exists
  // only in memory.
  engine::Storage::SetDataFolder(data_ / "file" / "data");
  LogCapture log;
  EXPECT_FALSE(SaveSystem::SavePlayer(PlayerSavesData::CreateNewSavesData()));
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
  // There is no file to delete here; what counts is that the unsaved record goes too, or the next
  // load would bring the old progress back.
  SaveSystem::DeleteSaves();
  EXPECT_FALSE(SaveSystem::HasUnsavedProgress());
  log.Clear();
  EXPECT_FALSE(SaveSystem::LoadPlayer()) << "a reset starts from a new record";
  EXPECT_EQ(log.Count(LogLevel::Warning, "SAVE FILE NOT FOUND!"), 1);
}

TEST_F(SaveSystemTest, StartUpClearsTemporaryFilesOfCrashedSaves) {
  // The name carries the id of the running test process, so belonging to a live process does not
  // spare the file.
  const std::string stale =
      ".savesData.json.tmp-" + std::to_string(::getpid()) + "-00000000deadbeef";
  const std::string staleCopy = ".savesData.json.bad.tmp-999999999-1";
  // These must survive: the save itself, an unrelated file, a name without a number after "tmp-",
  // and the temporary file of another store.
  const std::string others[] = {"savesData.json", "notes.txt", ".savesData.json.tmp-mine",
                                ".analytics.jsonl.tmp-999999999-1"};
  for (const std::string& name : others) std::ofstream(data_ / name) << "keep";
  std::ofstream(data_ / stale) << "half a save";
  std::ofstream(data_ / staleCopy) << "half a copy";
  LogCapture log;
  // The save holds "keep", which is not JSON, so this load also rejects it. The file must still be
  // there afterwards, because bad content is copied aside and not moved.
  SaveSystem::LoadPlayer();
  EXPECT_FALSE(std::filesystem::exists(data_ / stale));
  EXPECT_FALSE(std::filesystem::exists(data_ / staleCopy));
  for (const std::string& name : others) EXPECT_TRUE(std::filesystem::exists(data_ / name)) << name;
}

TEST_F(SaveSystemTest, SavesDebugSharesTheLiveRecordAndResetsOnDelete) {
  SaveSystem::SavePlayer(PlayerSavesData::CreateNewSavesData());
  game::SavesDebug debug;
  // Passing the debug object makes it share the manager's record, so the amount set through `live`
  // below is what SaveChanges writes.
  std::shared_ptr<PlayerSavesData> live = game::GameManager::GetPlayerSaves(&debug);
  EXPECT_EQ(debug.savesData, live) << "one record, shared";
  live->Currency_Amount = 55;
  debug.SaveChanges();
  EXPECT_EQ(SaveSystem::LoadPlayer()->Currency_Amount, 55);

  debug.ReloadSaves();
  // Compares pointers: after a reload the debug object has its own copy, and edits to it no longer
  // reach the running game.
  EXPECT_NE(debug.savesData, live) << "reloading does not replace the game's live record";
  EXPECT_EQ(debug.savesData->Currency_Amount, 55);

  LogCapture log;
  debug.DeleteSaves();
  EXPECT_FALSE(engine::Storage::Exists(SaveSystem::SavePath()));
  // Compares values this time: deleting leaves the debug object with a new record, not with the
  // deleted one or a null pointer.
  EXPECT_EQ(*debug.savesData, PlayerSavesData::CreateNewSavesData());
}

}  // namespace
