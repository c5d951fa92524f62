#pragma once

#include <string>

namespace game {

// Everything the game remembers between runs. Field order is the order of the save file.
struct PlayerSavesData {
  std::string App_Version;
  int Started_Levels_Count = 0;
  int Completed_Standard_Levels_Count = 0;
  int Completed_Bonus_Levels_Count = 0;
  int Standard_Levels_Completed_After_Bonus = 0;
  int Failed_Levels_Count = 0;
  int Current_Level_Index = 0;
  std::string Previous_Standard_Level_Name;
  bool Get_Level_From_Random_List = false;
  bool Color_Preset_Selected = false;
  int Current_Color_Preset_Index = 0;
  int Previous_Color_Preset_Index = 0;
  int Currency_Amount = 0;
  int Collected_Keys = 0;
  bool AudioOn = false;

  // A record for a player who has never played. (A record read from a file starts from the zero
  // values above instead, so a missing key reads as 0, false or empty.)
  static PlayerSavesData CreateNewSavesData();

  friend bool operator==(const PlayerSavesData&, const PlayerSavesData&) = default;
};

}  // namespace game
