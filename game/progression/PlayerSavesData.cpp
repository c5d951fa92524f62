/*
 * Builds a new player's record, whose previous preset -1 matches no valid index.
 */
#include "game/progression/PlayerSavesData.h"

namespace game {

PlayerSavesData PlayerSavesData::CreateNewSavesData() {
  PlayerSavesData data;
  data.App_Version = "0.1";
  data.Previous_Color_Preset_Index = -1;
  data.AudioOn = true;
  return data;
}

}  // namespace game
