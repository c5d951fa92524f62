#pragma once

#include "game/level/LevelLogic.h"

namespace game {

// The level logic of a bonus level: no character, no camera follow, no tap reading. The bonus
// level's own play lives on its template.
class BonusLevelLogic : public LevelLogic {
 public:
  void PlayerSkippedMainMenu() override { LevelLogic::PlayerSkippedMainMenu(); }
};

}  // namespace game
