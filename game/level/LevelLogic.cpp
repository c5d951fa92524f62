#include "game/level/LevelLogic.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/platform/Log.h"
#include "game/level/Player.h"
#include "game/progression/GameManager.h"
#include "game/ui/UIManager.h"

namespace game {

void LevelLogic::Awake() {
  Instance = this;
  bonusValue = 1;
  path_ = GetComponentInChildren<engine::PathComponent>();
  if (path_) {
    pathLength_ = path_->length();
  } else {
    engine::Log::Error("level " + gameObject().name() + " has no path: it cannot be played");
  }
  std::vector<Key*> found;
  GetComponentsInChildren<Key>(found);
  keys_.assign(found.begin(), found.end());
  for (Key* key : found) {
    if (key->keyType == KeyType::Black) correctKeysCount += 1;
  }
}

void LevelLogic::PushEnergyToBar() const {
  if (UIManager* ui = UIManager::Instance.get()) ui->SetEnergyBarPercent(energyPercent);
}

void LevelLogic::RemoveEnergy(float tm) {
  energyPercent = engine::Mathf::Clamp01(energyPercent - tm);
  PushEnergyToBar();
}

void LevelLogic::AddEnergy(float points) {
  energyPercent = engine::Mathf::Clamp01(energyPercent + points / 100.0f);
  PushEnergyToBar();
}

void LevelLogic::PlayerPressedKey(KeyType _keyType) {
  if (_keyType != KeyType::Bonus) {
    // In single precision and in this order. With no black key at all the step is infinite:
    // a white key fills the bar at once and a multiplier reset empties it.
    float step = ((100.0f / static_cast<float>(correctKeysCount)) / 100.0f) * 0.05f;
    if (_keyType == KeyType::White) {
      energyPercent += step;
      scores += 10;
    } else {
      energyPercent -= step;
    }
  }
  energyPercent = engine::Mathf::Clamp01(energyPercent);
  PushEnergyToBar();
}

void LevelLogic::PlayerSkippedMainMenu() {
  if (GameManager* manager = GameManager::Instance.get()) {
    manager->currentControlState = GameManager::ControlState::TapOn;
  }
  if (UIManager* ui = UIManager::Instance.get()) ui->ShowEnergyBar();
}

void LevelLogic::VisitFields(engine::FieldVisitor& v) {
  v.Field("useRandomColorScheme", useRandomColorScheme);
  v.Field("colorSchemeIndex", colorSchemeIndex);
  v.Field("energyPercent", energyPercent);
  v.Field("scores", scores);
}

}  // namespace game
