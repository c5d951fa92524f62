#include "game/level/LevelLogic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/math/Saturating.h"
#include "engine/platform/Log.h"
#include "engine/tween/Tweens.h"
#include "game/level/Player.h"
#include "game/progression/GameManager.h"
#include "game/ui/UIManager.h"

namespace game {

void LevelLogic::Awake() {
  Instance = this;
  bonusValue = 1;
  RejectImpossibleValues();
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

// A template is hand-edited data: values no level can start from are reported and replaced.
void LevelLogic::RejectImpossibleValues() {
  const std::string& name = gameObject().name();
  if (!std::isfinite(energyPercent) || energyPercent < 0 || energyPercent > 1) {
    float safe = std::isfinite(energyPercent) ? engine::Mathf::Clamp01(energyPercent) : 0.5f;
    engine::Log::Error("level " + name + ": energyPercent " + std::to_string(energyPercent) +
                       " is not a fraction from 0 to 1; the level starts at " + std::to_string(safe));
    energyPercent = safe;
  }
  if (scores < 0) {
    engine::Log::Error("level " + name + ": scores " + std::to_string(scores) +
                       " is below 0; the level starts at 0");
    scores = 0;
  }
}

void LevelLogic::AddScore(int points) { scores = std::max(0, engine::SaturatingAdd(scores, points)); }

float LevelLogic::PlayProgress() const {
  const Player* player = mainPlayer_.get();
  if (!player || pathLength_ <= 0) return 0;
  return player->distanceTravelled / pathLength_;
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
      AddScore(10);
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

void LevelLogic::BeginLevelEnd(bool won) {
  wonEndBegun_ = won;
  if (UIManager* ui = UIManager::Instance.get()) {
    ui->HideEnergyBar();
    ui->AddEarnedCurrency(EarnedCurrency());
    // A bonus stop ends the walk short of the path's end: the next-level marker still fills.
    if (won) ui->ProgressBarUI(1);
  }
  // On unscaled time and tied to this level's manager, not to the character: a death in the
  // meantime does not cancel the booked end, a reload does.
  // The manager by its id (never reused), which keeps the call small enough to book without
  // an allocation.
  GameManager* manager = GameManager::Instance.get();
  const int managerId = manager ? manager->GetInstanceID() : 0;
  engine::Tweens::DelayedCall(world(), 1.0f, [managerId, won] {
    GameManager* current = GameManager::Instance.get();
    if (current && current->GetInstanceID() == managerId) current->PlayerFinishedLevel(won, true);
  });
}

void LevelLogic::VisitFields(engine::FieldVisitor& v) {
  v.Field("useRandomColorScheme", useRandomColorScheme);
  v.Field("colorSchemeIndex", colorSchemeIndex);
  v.Field("energyPercent", energyPercent);
  v.Field("scores", scores);
}

}  // namespace game
