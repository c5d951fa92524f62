#include "game/level/BonusKeyboard.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "game/level/BonusPianoKey.h"
#include "game/level/LevelLogic.h"
#include "game/level/SpawnNote.h"
#include "game/progression/GameManager.h"
#include "game/ui/UIManager.h"

namespace game {

void BonusKeyboard::VisitFields(engine::FieldVisitor& v) {
  v.Field("keys", keys);
  v.Field("melody", melody);
  v.Field("leadIn", leadIn);
  v.Field("startInterval", startInterval);
  v.Field("endInterval", endInterval);
  v.Field("energyPerHit", energyPerHit);
  v.Field("missCost", missCost);
  v.Field("cameraMount", cameraMount);
}

void BonusKeyboard::Awake() {
  if (keys.empty()) {
    std::vector<BonusPianoKey*> found;
    GetComponentsInChildren<BonusPianoKey>(found);
    keys.assign(found.begin(), found.end());
  }
  std::erase_if(melody, [&](int index) {
    bool bad = index < 0 || index >= static_cast<int>(keys.size());
    if (bad) engine::Log::Error("bonus melody note " + std::to_string(index) + " names no key");
    return bad;
  });
  engine::Camera* camera = engine::Camera::main(world());
  if (camera && cameraMount) {
    camera->transform().SetPositionAndRotation(cameraMount->position(), cameraMount->rotation());
  }
}

float BonusKeyboard::IntervalOf(int note) const {
  int count = static_cast<int>(melody.size());
  float t = count > 1 ? static_cast<float>(note) / static_cast<float>(count - 1) : 0.0f;
  return engine::Mathf::Lerp(startInterval, endInterval, t);
}

float BonusKeyboard::totalSeconds() const {
  float total = leadIn;
  for (int i = 0; i < static_cast<int>(melody.size()); ++i) total += IntervalOf(i);
  return total;
}

BonusPianoKey* BonusKeyboard::litKey() const {
  if (finished_ || note_ < 0 || note_ >= static_cast<int>(melody.size())) return nullptr;
  BonusPianoKey* key = keys[static_cast<std::size_t>(melody[static_cast<std::size_t>(note_)])].get();
  return key && key->lit() ? key : nullptr;
}

void BonusKeyboard::Update() {
  GameManager* manager = GameManager::Instance.get();
  const engine::Input& input = world().input;
  if (!manager) return;
  if (manager->currentControlState == GameManager::ControlState::TapOff) {
    // The launch screen shows nothing on a bonus level: the first press anywhere starts play.
    if (input.GetMouseButtonDown(0)) {
      if (UIManager* ui = UIManager::Instance.get()) {
        ui->StartGameplayButtonPressed();
      } else if (LevelLogic* level = LevelLogic::Instance.get()) {
        level->PlayerSkippedMainMenu();
      }
    }
    return;
  }
  if (!started_) {
    started_ = true;
    untilNext_ = leadIn;
    return;
  }
  if (finished_) return;

  if (input.GetMouseButtonDown(0)) {
    engine::Vector2 pointer = input.mousePosition();
    Press({pointer.x, pointer.y, 0});
  }
  if (finished_) return;
  untilNext_ -= world().time.deltaTime;
  if (untilNext_ <= 0) NextNote();
}

void BonusKeyboard::NextNote() {
  if (note_ >= 0) {
    if (BonusPianoKey* previous = keys[static_cast<std::size_t>(melody[static_cast<std::size_t>(note_)])].get())
      previous->SetLit(false);
  }
  ++note_;
  if (note_ >= static_cast<int>(melody.size())) {
    Finish();
    return;
  }
  if (BonusPianoKey* key = keys[static_cast<std::size_t>(melody[static_cast<std::size_t>(note_)])].get())
    key->SetLit(true);
  untilNext_ += IntervalOf(note_);
}

void BonusKeyboard::Press(engine::Vector3 screenPoint) {
  engine::Camera* camera = engine::Camera::main(world());
  LevelLogic* level = LevelLogic::Instance.get();
  if (!camera || !level) return;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(world(), camera->ScreenPointToRay(screenPoint), hit)) return;
  auto* key = hit.collider ? hit.collider->GetComponentInParent<BonusPianoKey>() : nullptr;
  if (!key) return;
  if (key == litKey()) {
    key->SetLit(false);
    key->Flash({0, 1, 0, 1});
    if (auto* spawner = world().FindObjectOfType<SpawnNote>()) {
      spawner->SpawnParticle(camera->WorldToScreenPoint(key->transform().position()));
    }
    level->scores += 10;
    level->AddEnergy(energyPerHit);
    ++hits_;
  } else {
    key->Flash({1, 0, 0, 1});
    level->RemoveEnergy(missCost);
    if (level->energyPercent <= 0) Finish();
  }
}

void BonusKeyboard::Finish() {
  if (finished_) return;
  finished_ = true;
  for (const auto& key : keys) {
    if (key) key->SetLit(false);
  }
  if (LevelLogic* level = LevelLogic::Instance.get()) level->BeginLevelEnd();
}

}  // namespace game
