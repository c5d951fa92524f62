#include "game/level/LevelLogic.h"

#include <algorithm>
#include <limits>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/platform/Log.h"
#include "engine/tween/Tweens.h"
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

int LevelLogic::EarnedCurrency() const {
  long long earned = static_cast<long long>(scores) * bonusValue / 10;
  return static_cast<int>(std::clamp<long long>(earned, 0, std::numeric_limits<int>::max()));
}

void LevelLogic::BeginLevelEnd() {
  if (UIManager* ui = UIManager::Instance.get()) {
    ui->HideEnergyBar();
    ui->AddEarnedCurrency(EarnedCurrency());
  }
  // On unscaled time and tied to this level's manager, not to the character: a death in the
  // meantime does not cancel the booked win, a reload does.
  engine::Ref<GameManager> manager = GameManager::Instance;
  engine::Tweens::DelayedCall(world(), 1.0f, [manager] {
    if (GameManager* current = manager.get()) current->PlayerFinishedLevel(true, true);
  });
}

void LevelLogic::VisitFields(engine::FieldVisitor& v) {
  v.Field("useRandomColorScheme", useRandomColorScheme);
  v.Field("colorSchemeIndex", colorSchemeIndex);
  v.Field("energyPercent", energyPercent);
  v.Field("scores", scores);
}

}  // namespace game
