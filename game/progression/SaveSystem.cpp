#include "game/progression/SaveSystem.h"

#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/platform/Log.h"
#include "engine/platform/Storage.h"

namespace game {

namespace {

using Json = nlohmann::ordered_json;

// A save record is a few hundred bytes; anything this big is not one.
constexpr std::size_t MAX_SAVE_BYTES = 1u << 20;
// The record is flat; deep nesting is garbage and is rejected before parsing.
constexpr int MAX_NESTING = 16;

bool NestingWithin(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return false;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return true;
}

// Each field, if present, must have exactly its type; an absent key keeps the zero value.
class RecordReader {
 public:
  explicit RecordReader(const Json& object) : object_(object) {}
  bool ok() const { return ok_; }

  void Read(const char* key, int& field) {
    const Json* value = Find(key);
    if (!value) return;
    if (!value->is_number_integer()) {
      ok_ = false;
      return;
    }
    if (value->is_number_unsigned()) {
      auto u = value->get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
        ok_ = false;
        return;
      }
      field = static_cast<int>(u);
      return;
    }
    auto i = value->get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
      ok_ = false;
      return;
    }
    field = static_cast<int>(i);
  }
  void Read(const char* key, bool& field) {
    const Json* value = Find(key);
    if (!value) return;
    if (!value->is_boolean()) {
      ok_ = false;
      return;
    }
    field = value->get<bool>();
  }
  void Read(const char* key, std::string& field) {
    const Json* value = Find(key);
    if (!value) return;
    if (!value->is_string()) {
      ok_ = false;
      return;
    }
    field = value->get<std::string>();
  }

 private:
  const Json* Find(const char* key) const {
    auto found = object_.find(key);
    return found == object_.end() ? nullptr : &*found;
  }

  const Json& object_;
  bool ok_ = true;
};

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

std::optional<PlayerSavesData> SaveSystem::Parse(std::string_view text) {
  if (!NestingWithin(text, MAX_NESTING)) return std::nullopt;
  Json json;
  try {
    json = Json::parse(text.begin(), text.end(), nullptr, false);
  } catch (const Json::exception&) {
    return std::nullopt;
  }
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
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
  if (!r.ok()) return std::nullopt;
  return d;
}

bool SaveSystem::SavePlayer(const PlayerSavesData& data) {
  return engine::Storage::WriteWholeFile(SavePath(), Serialize(data));
}

std::optional<PlayerSavesData> SaveSystem::LoadPlayer() {
  const std::filesystem::path path = SavePath();
  if (!engine::Storage::Exists(path)) {
    engine::Log::Warning("SAVE FILE NOT FOUND!");
    return std::nullopt;
  }
  engine::Storage::ReadResult read = engine::Storage::ReadWholeFile(path, MAX_SAVE_BYTES);
  std::optional<PlayerSavesData> parsed;
  if (read.bytes) parsed = Parse(*read.bytes);
  if (!parsed) {
    engine::Log::Warning("SAVE TYPE IS OUT OF DATE!");
    return std::nullopt;
  }
  return parsed;
}

void SaveSystem::DeleteSaves() {
  const std::filesystem::path path = SavePath();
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
