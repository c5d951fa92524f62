#pragma once

#include "engine/core/Ref.h"
#include "game/level/LevelLogic.h"

namespace game {

class BonusKeyboard;

// The level logic of a bonus level: no character, no camera follow, no tap reading. The bonus
// level's own play lives on its template, in its keyboard.
class BonusLevelLogic : public LevelLogic {
 public:
  void PlayerSkippedMainMenu() override { LevelLogic::PlayerSkippedMainMenu(); }

  void Awake() override;

 protected:
  // The melody played so far.
  float PlayProgress() const override;

 private:
  engine::Ref<BonusKeyboard> keyboard_;
};

}  // namespace game
