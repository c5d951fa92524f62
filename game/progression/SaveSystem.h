#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "game/progression/PlayerSavesData.h"

namespace game {

// Reads, writes and deletes the save file "savesData.json" in the persistent data folder.
class SaveSystem {
 public:
  static std::filesystem::path SavePath();

  // Writes the whole record, atomically: an interrupted write leaves the previous file. A write
  // that fails is logged and play goes on with the record in memory.
  static bool SavePlayer(const PlayerSavesData& data);
  // Nothing when there is no file ("SAVE FILE NOT FOUND!") or it cannot be used
  // ("SAVE TYPE IS OUT OF DATE!").
  static std::optional<PlayerSavesData> LoadPlayer();
  static void DeleteSaves();

  // The file's bytes for a record: one JSON object without whitespace, keys in field order.
  static std::string Serialize(const PlayerSavesData& data);
  // Nothing when the text is not a JSON object of the record's fields with the right types.
  static std::optional<PlayerSavesData> Parse(std::string_view text);
};

}  // namespace game
