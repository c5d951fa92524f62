#pragma once

#include <string>

namespace game {

// The level now loaded. Made anew for each level and never saved.
struct LoadedLevelProperties {
  enum class LevelType : int { Standard, Bonus };

  int Current_Level_Number = 0;  // shown to the player; a bonus level shows the next standard one
  int Next_Level_Number = 0;
  LevelType Type = LevelType::Standard;
  bool Randomly_Selected = false;
  std::string Name;  // the level template's name
  float Start_Scene_Time = 0;
  float Game_Session_Duration = 0;
  bool Level_Is_Finished = false;  // booked; a level is booked once
  bool Player_Won = false;
};

}  // namespace game
