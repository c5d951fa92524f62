#include "game/progression/SaveSystem.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/assets/JsonReading.h"
#include "engine/platform/Log.h"
#include "engine/platform/Storage.h"

namespace game {

namespace {

using Json = nlohmann::ordered_json;

// A save record is a few hundred bytes; anything this big is not one.
constexpr std::size_t MAX_SAVE_BYTES = 1u << 20;
// The record is flat; deep nesting is garbage and is rejected before parsing.
constexpr int MAX_NESTING = 16;

// Log text for bytes from a damaged file: printable ASCII, the rest as \xNN, and not too long.
std::string Printable(std::string_view text, std::size_t limit = 60) {
  std::string out;
  for (unsigned char c : text) {
    if (out.size() >= limit) {
      out += "...";
      break;
    }
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Each field, if present, must have exactly its type; an absent key keeps the zero value. The
// first field that does not is remembered, so the player's log can say which one it was.
class RecordReader {
 public:
  explicit RecordReader(const Json& object) : object_(object) {}
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  void Read(const char* key, int& field) {
    const Json* value = Find(key);
    if (!value) return;
    if (!value->is_number_integer()) {
      Fail(key, *value, "expected a whole number");
      return;
    }
    if (value->is_number_unsigned()) {
      auto u = value->get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
        Fail(key, *value, "beyond the range of a 32-bit int");
        return;
      }
      field = static_cast<int>(u);
      return;
    }
    auto i = value->get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
      Fail(key, *value, "beyond the range of a 32-bit int");
      return;
    }
    field = static_cast<int>(i);
  }
  void Read(const char* key, bool& field) {
    const Json* value = Find(key);
    if (!value) return;
    if (!value->is_boolean()) {
      Fail(key, *value, "expected true or false");
      return;
    }
    field = value->get<bool>();
  }
  void Read(const char* key, std::string& field) {
    const Json* value = Find(key);
    if (!value) return;
    if (!value->is_string()) {
      Fail(key, *value, "expected a text");
      return;
    }
    field = value->get<std::string>();
  }

 private:
  const Json* Find(const char* key) const {
    auto found = object_.find(key);
    return found == object_.end() ? nullptr : &*found;
  }
  void Fail(const char* key, const Json& value, std::string_view expected) {
    if (!ok()) return;
    error_ = std::string("field \"") + key + "\" is " +
             Printable(value.dump(-1, ' ', false, Json::error_handler_t::replace)) + ", " +
             std::string(expected);
  }

  const Json& object_;
  std::string error_;
};

std::filesystem::path BadCopyPath(const std::filesystem::path& savePath) {
  std::filesystem::path bad = savePath;
  bad += ".bad";
  return bad;
}

// A write that failed leaves the file behind the game. Loads then go on with the record that
// should have been written instead of the older file, so no progress is lost for the rest of
// the run; the first write that succeeds brings the file level again.
struct UnsavedRecord {
  std::filesystem::path path;
  PlayerSavesData record;
};

// Per thread, like the data folder: each game of a `--jobs` run saves its own record.
std::optional<UnsavedRecord>& Unsaved() {
  static thread_local std::optional<UnsavedRecord> unsaved;
  return unsaved;
}

bool HeldFor(const std::filesystem::path& path) {
  return Unsaved() && Unsaved()->path == path;
}

// Temporary files of interrupted writes are cleared away once per run (and data folder),
// before the first read or write.
void TidyUp(const std::filesystem::path& path) {
  static thread_local std::filesystem::path tidied;
  if (tidied == path) return;
  tidied = path;
  int removed = engine::Storage::RemoveStaleTemporaryFiles(path) +
                engine::Storage::RemoveStaleTemporaryFiles(BadCopyPath(path));
  if (removed > 0) {
    engine::Log::Info("removed " + std::to_string(removed) +
                      " temporary file(s) left by an interrupted save in " +
                      path.parent_path().string());
  }
}

// The unusable file is set aside before the next save replaces it, so that whatever it still
// holds can be recovered by hand.
void KeepUnusableFile(const std::filesystem::path& path, const std::string& reason) {
  const std::filesystem::path bad = BadCopyPath(path);
  engine::Storage::WriteResult copied = engine::Storage::CopyWholeFile(path, bad);
  std::string message = "the save file " + path.string() + " cannot be used: " + reason;
  if (copied) {
    message += "; it is kept as " + bad.string() + " and play starts from a new record";
  } else {
    message +=
        "; it could not be kept aside (" + copied.error + ") and play starts from a new record";
  }
  engine::Log::Warning(message);
}

}  // namespace

std::filesystem::path SaveSystem::SavePath() { return engine::Storage::DataPath("savesData.json"); }

std::string SaveSystem::Serialize(const PlayerSavesData& d) {
  Json json = Json::object();
  json["App_Version"] = d.App_Version;
  json["Started_Levels_Count"] = d.Started_Levels_Count;
  json["Completed_Standard_Levels_Count"] = d.Completed_Standard_Levels_Count;
  json["Completed_Bonus_Levels_Count"] = d.Completed_Bonus_Levels_Count;
  json["Standard_Levels_Completed_After_Bonus"] = d.Standard_Levels_Completed_After_Bonus;
  json["Failed_Levels_Count"] = d.Failed_Levels_Count;
  json["Current_Level_Index"] = d.Current_Level_Index;
  json["Previous_Standard_Level_Name"] = d.Previous_Standard_Level_Name;
  json["Get_Level_From_Random_List"] = d.Get_Level_From_Random_List;
  json["Color_Preset_Selected"] = d.Color_Preset_Selected;
  json["Current_Color_Preset_Index"] = d.Current_Color_Preset_Index;
  json["Previous_Color_Preset_Index"] = d.Previous_Color_Preset_Index;
  json["Currency_Amount"] = d.Currency_Amount;
  json["Collected_Keys"] = d.Collected_Keys;
  json["AudioOn"] = d.AudioOn;
  // Text that is not valid UTF-8 cannot reach a record through the game, but must never make
  // saving throw: it is written with replacement characters.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<PlayerSavesData> SaveSystem::Parse(std::string_view text, std::string* reason) {
  auto fail = [reason](std::string why) -> std::optional<PlayerSavesData> {
    if (reason) *reason = std::move(why);
    return std::nullopt;
  };
  if (!engine::JsonNestingWithin(text, MAX_NESTING)) {
    return fail("nested deeper than " + std::to_string(MAX_NESTING) + " levels");
  }
  Json json;
  try {
    json = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ...": the id is noise.
    std::string_view what = e.what();
    if (std::size_t id = what.find("] "); what.starts_with("[") && id != std::string_view::npos) {
      what.remove_prefix(id + 2);
    }
    return fail("not JSON (" + Printable(what, 160) + ")");
  }
  if (!json.is_object()) return fail(std::string("not a JSON object but ") + json.type_name());
  PlayerSavesData d;
  RecordReader r(json);
  r.Read("App_Version", d.App_Version);
  r.Read("Started_Levels_Count", d.Started_Levels_Count);
  r.Read("Completed_Standard_Levels_Count", d.Completed_Standard_Levels_Count);
  r.Read("Completed_Bonus_Levels_Count", d.Completed_Bonus_Levels_Count);
  r.Read("Standard_Levels_Completed_After_Bonus", d.Standard_Levels_Completed_After_Bonus);
  r.Read("Failed_Levels_Count", d.Failed_Levels_Count);
  r.Read("Current_Level_Index", d.Current_Level_Index);
  r.Read("Previous_Standard_Level_Name", d.Previous_Standard_Level_Name);
  r.Read("Get_Level_From_Random_List", d.Get_Level_From_Random_List);
  r.Read("Color_Preset_Selected", d.Color_Preset_Selected);
  r.Read("Current_Color_Preset_Index", d.Current_Color_Preset_Index);
  r.Read("Previous_Color_Preset_Index", d.Previous_Color_Preset_Index);
  r.Read("Currency_Amount", d.Currency_Amount);
  r.Read("Collected_Keys", d.Collected_Keys);
  r.Read("AudioOn", d.AudioOn);
  if (!r.ok()) return fail(r.error());
  return d;
}

bool SaveSystem::SavePlayer(const PlayerSavesData& data) {
  const std::filesystem::path path = SavePath();
  TidyUp(path);
  engine::Storage::WriteResult written = engine::Storage::TryWriteWholeFile(path, Serialize(data));
  if (written) {
    if (HeldFor(path)) Unsaved().reset();
    return true;
  }
  Unsaved() = UnsavedRecord{path, data};
  // One warning per failed write, saying what it means for the player's progress.
  engine::Log::Warning("the progress could not be saved to " + path.string() + " (" +
                       written.error +
                       "); it is kept for this run and saved again at the next save");
  return false;
}

std::optional<PlayerSavesData> SaveSystem::LoadPlayer() {
  const std::filesystem::path path = SavePath();
  TidyUp(path);
  if (HeldFor(path)) {
    engine::Log::Info("the save file is behind: going on with the progress kept in memory");
    return Unsaved()->record;
  }
  if (!engine::Storage::Exists(path)) {
    engine::Log::Warning("SAVE FILE NOT FOUND!");
    return std::nullopt;
  }
  engine::Storage::ReadResult read = engine::Storage::ReadWholeFile(path, MAX_SAVE_BYTES);
  std::string reason = read.error;
  std::optional<PlayerSavesData> parsed;
  if (read.bytes) parsed = Parse(*read.bytes, &reason);
  if (!parsed) {
    engine::Log::Warning("SAVE TYPE IS OUT OF DATE!");
    KeepUnusableFile(path, reason);
    return std::nullopt;
  }
  return parsed;
}

bool SaveSystem::HasUnsavedProgress() {
  return HeldFor(SavePath());
}

void SaveSystem::DeleteSaves() {
  const std::filesystem::path path = SavePath();
  TidyUp(path);
  // Deleting is starting over: progress that could not be written is given up too.
  if (HeldFor(path)) Unsaved().reset();
  if (!engine::Storage::Exists(path)) {
    engine::Log::Warning("SAVE FILE NOT FOUND!");
    return;
  }
  if (!engine::Storage::DeleteFile(path)) {
    engine::Log::Warning("the save file " + path.string() + " could not be deleted");
    return;
  }
  engine::Log::Warning("SAVE FILE SUCCESFULLY DELETED!");
}

}  // namespace game
