/*
 * Looks the keyboard up once, after the base set-up, and reports its progress instead of a walked
 * distance, or 0 without one.
 */
#include "game/level/BonusLevelLogic.h"

#include "engine/core/GameObject.h"
#include "game/level/BonusKeyboard.h"

namespace game {

void BonusLevelLogic::Awake() {
  LevelLogic::Awake();
  keyboard_ = GetComponentInChildren<BonusKeyboard>();
}

float BonusLevelLogic::PlayProgress() const {
  const BonusKeyboard* keyboard = keyboard_.get();
  return keyboard ? keyboard->progress() : 0.0f;
}

}  // namespace game
