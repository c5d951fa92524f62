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
  // that fails is logged once, and the record is kept: later loads of this run take it instead
  // of the older file, and every later save tries again.
  static bool SavePlayer(const PlayerSavesData& data);
  // The record kept from a failed write, if any; else the file's. Nothing when there is no file
  // ("SAVE FILE NOT FOUND!") or it cannot be used ("SAVE TYPE IS OUT OF DATE!", then a warning
  // with the reason; the file is first copied to "savesData.json.bad").
  static std::optional<PlayerSavesData> LoadPlayer();
  // Also gives up a record kept from a failed write.
  static void DeleteSaves();
  // A failed write left the file behind the progress.
  static bool HasUnsavedProgress();

  // The file's bytes for a record: one JSON object without whitespace, keys in field order.
  static std::string Serialize(const PlayerSavesData& data);
  // Nothing when the text is not a JSON object of the record's fields with the right types;
  // `reason` then says what is wrong (which field, and what it holds).
  static std::optional<PlayerSavesData> Parse(std::string_view text, std::string* reason = nullptr);
};

}  // namespace game
