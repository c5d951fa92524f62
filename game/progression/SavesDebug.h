#pragma once

#include <memory>

#include "engine/assets/ScriptableObject.h"
#include "game/progression/PlayerSavesData.h"

namespace game {

// Shows the live save record for inspection while the game runs, with save, reload and delete
// by hand. The game itself only points it at the record it loads.
class SavesDebug : public engine::ScriptableObject {
 public:
  std::shared_ptr<PlayerSavesData> savesData =
      std::make_shared<PlayerSavesData>(PlayerSavesData::CreateNewSavesData());

  void SaveChanges();
  // Reads the file (or makes a new record) into savesData; the game's live record stays.
  void ReloadSaves();
  void DeleteSaves();
};

}  // namespace game
