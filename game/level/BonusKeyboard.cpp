/*
 * Plays the melody as a countdown. Update takes the frame time off untilNext_, and when that runs
 * out NextNote unlights the old key, advances note_ and lights the next. Press casts a ray from
 * the pointer to a key and settles score and energy through LevelLogic. Whether the current note
 * is still open is kept only in its key's lit flag, which both paths read and clear. Finish ends
 * the play for both outcomes.
 */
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
  v.Field("missedNoteCost", missedNoteCost);
  v.Field("cameraMount", cameraMount);
}

void BonusKeyboard::Awake() {
  if (keys.empty()) {
    std::vector<BonusPianoKey*> found;
    GetComponentsInChildren<BonusPianoKey>(found);
    keys.assign(found.begin(), found.end());
  }
  // Must follow the filling of keys, because KeyOfNote indexes keys without checking the melody's
  // value. With 10 keys, a note 10 is dropped and the melody gets one note shorter.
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

// Counts the last note's interval too, since the melody ends only after that note has had its
// time.
float BonusKeyboard::totalSeconds() const {
  float total = leadIn;
  for (int i = 0; i < static_cast<int>(melody.size()); ++i) total += IntervalOf(i);
  return total;
}

float BonusKeyboard::progress() const {
  float total = totalSeconds();
  return total > 0 ? engine::Mathf::Clamp01(playedSeconds_ / total) : 0.0f;
}

BonusPianoKey* BonusKeyboard::KeyOfNote(int note) const {
  if (note < 0 || note >= static_cast<int>(melody.size())) return nullptr;
  return keys[static_cast<std::size_t>(melody[static_cast<std::size_t>(note)])].get();
}

BonusPianoKey* BonusKeyboard::litKey() const {
  if (finished_) return nullptr;
  BonusPianoKey* key = KeyOfNote(note_);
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
  // The first frame of play only sets the lead-in and returns, so a press in that frame is not
  // judged.
  if (!started_) {
    started_ = true;
    untilNext_ = leadIn;
    return;
  }
  if (finished_) return;

  // Presses are judged before the countdown moves, so a press in the frame where a note runs out
  // still hits it. A wrong press can finish the play, hence the second check below.
  if (input.GetMouseButtonDown(0)) {
    engine::Vector2 pointer = input.mousePosition();
    Press({pointer.x, pointer.y, 0});
  }
  if (finished_) return;
  float dt = world().time.deltaTime;
  playedSeconds_ += dt;
  untilNext_ -= dt;
  if (untilNext_ <= 0) NextNote();
  if (!finished_) {
    if (UIManager* ui = UIManager::Instance.get()) ui->ProgressBarUI(progress());
  }
}

void BonusKeyboard::NextNote() {
  // On the first call note_ is -1 and KeyOfNote gives null. A key that was hit is already unlit
  // and costs nothing here.
  if (BonusPianoKey* previous = KeyOfNote(note_); previous && previous->lit()) {
    // The note went by unpressed.
    previous->SetLit(false);
    if (LevelLogic* level = LevelLogic::Instance.get()) {
      level->RemoveEnergy(missedNoteCost);
      if (level->energyPercent <= 0) {
        Finish(false);
        return;
      }
    }
  }
  ++note_;
  if (note_ >= static_cast<int>(melody.size())) {
    Finish(true);
    return;
  }
  if (BonusPianoKey* key = KeyOfNote(note_)) key->SetLit(true);
  // Adding rather than assigning carries the overshoot over: a countdown at -0.02 plus 0.8 waits
  // 0.78, so late frames do not delay the melody.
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
  BonusPianoKey* lit = litKey();
  // The hit test comes first, so a key that the melody repeats scores again although it is still
  // lastHit_.
  if (key == lit) {
    key->SetLit(false);
    key->Flash({0, 1, 0, 1});
    if (auto* spawner = world().FindObjectOfType<SpawnNote>()) {
      spawner->SpawnParticle(camera->WorldToScreenPoint(key->transform().position()));
    }
    level->AddScore(10);
    // AddEnergy takes percent, so 5 adds 0.05, while RemoveEnergy takes the fraction itself.
    level->AddEnergy(energyPerHit);
    lastHit_ = key;
    ++hits_;
  } else if (lit && key != lastHit_.get()) {
    key->Flash({1, 0, 0, 1});
    level->RemoveEnergy(missCost);
    if (level->energyPercent <= 0) Finish(false);
  }
}

void BonusKeyboard::Finish(bool won) {
  if (finished_) return;
  // Set before the end is booked and checked above, because a second BeginLevelEnd would pay the
  // earned currency again.
  finished_ = true;
  for (const auto& key : keys) {
    if (key) key->SetLit(false);
  }
  if (LevelLogic* level = LevelLogic::Instance.get()) level->BeginLevelEnd(won);
}

}  // namespace game
