/*
 * Runs a bonus level from the press that starts it to its end. Awake settles the key list, drops
 * melody notes without a key, tunes the keys and places the camera. Update then drives the play:
 * it waits for the start, reads a press, counts down to the next note and reports progress. Press
 * and NextNote both work on the one lit key, take energy for mistakes and may call Finish, after
 * which the melody stands still.
 */
#include "game/level/BonusKeyboard.h"

#include <algorithm>
#include <numeric>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/midi/Melody.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "game/audio/GameSounds.h"
#include "game/level/BonusPianoKey.h"
#include "game/level/LevelLogic.h"
#include "game/level/SpawnNote.h"
#include "game/progression/GameManager.h"
#include "game/progression/GameplaySettings.h"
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
  // Has to follow the filling of keys, whose size sets the valid range. KeyOfNote relies on it and
  // indexes keys unchecked. A dropped note also shortens the melody, which spreads the intervals
  // over fewer notes.
  std::erase_if(melody, [&](int index) {
    bool bad = index < 0 || index >= static_cast<int>(keys.size());
    if (bad) engine::Log::Error("bonus melody note " + std::to_string(index) + " names no key");
    return bad;
  });
  TuneKeys();
  engine::Camera* camera = engine::Camera::main(world());
  if (camera && cameraMount) {
    camera->transform().SetPositionAndRotation(cameraMount->position(), cameraMount->rotation());
  }
}

std::vector<int> BonusKeyboard::KeyboardPitches() const {
  // Keyboard order is left to right as the keyboard itself faces: the keys' x in its space.
  std::vector<int> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  auto across = [&](int k) {
    const BonusPianoKey* key = keys[static_cast<std::size_t>(k)].get();
    return key ? transform().InverseTransformPoint(key->transform().position()).x : 0.0f;
  };
  // order lists key indices from left to right, and the loop below turns it round into a pitch per
  // key. Keys at x 2, 0 and 1 give the order 1, 2, 0 and so the pitches 62, 60, 61. A null key
  // counts as x 0 and still uses up a pitch; equal places keep the order of keys.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return across(a) < across(b); });
  std::vector<int> pitches(keys.size());
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    pitches[static_cast<std::size_t>(order[rank])] = std::min(FIRST_PITCH + static_cast<int>(rank), 127);
  }
  return pitches;
}

void BonusKeyboard::TuneKeys() {
  const std::vector<int> byPlace = KeyboardPitches();
  for (std::size_t k = 0; k < keys.size(); ++k) {
    BonusPianoKey* key = keys[k].get();
    if (!key) continue;
    // The pitch of the place goes in first, so a note name that fails to parse below leaves the
    // key playable.
    key->pitch = byPlace[k];
    if (key->note.empty()) continue;
    int named = 0;
    std::string problem = engine::midi::ParseNoteName(key->note, named);
    if (problem.empty()) {
      key->pitch = named;
      continue;
    }
    engine::Log::Error(LevelFile() + ": bonus key " + key->gameObject().name() + ": note '" + key->note +
                       "' is not a note name like C4 or F#4 (" + problem + "), so it plays " +
                       engine::midi::NoteName(key->pitch) + ", its place on the keyboard");
  }
}

std::string BonusKeyboard::LevelFile() const {
  // The copy playing does not know its file; the level list does, by the level's name.
  const GameManager* manager = GameManager::Instance.get();
  if (!manager) return "level " + gameObject().name();
  const std::string& name = manager->currentLevelProperties().Name;
  if (GameplaySettings* settings = manager->gameplaySettings.get()) {
    for (const auto& level : settings->BonusLevelsList) {
      const LevelLogic* candidate = level.get();
      if (!candidate || candidate->gameObject().name() != name) continue;
      std::string path = world().assets().PathOf(candidate);
      if (!path.empty()) return path;
    }
  }
  return "level " + name;
}

// Blends by the note's share of the way through the melody: with the default intervals, note 2 of
// 5 has t = 2 / 4 and lasts 0.725 seconds. A melody of one note uses startInterval, which avoids a
// division by zero.
float BonusKeyboard::IntervalOf(int note) const {
  int count = static_cast<int>(melody.size());
  float t = count > 1 ? static_cast<float>(note) / static_cast<float>(count - 1) : 0.0f;
  return engine::Mathf::Lerp(startInterval, endInterval, t);
}

float BonusKeyboard::totalSeconds() const {
  float total = leadIn;
  // The last note's interval counts too, since NextNote ends the play only once it has run out.
  // Three notes at the defaults take 1 + 0.95 + 0.725 + 0.5 = 3.175 seconds.
  for (int i = 0; i < static_cast<int>(melody.size()); ++i) total += IntervalOf(i);
  return total;
}

float BonusKeyboard::progress() const {
  float total = totalSeconds();
  return total > 0 ? engine::Mathf::Clamp01(playedSeconds_ / total) : 0.0f;
}

BonusPianoKey* BonusKeyboard::KeyOfNote(int note) const {
  // note_ is -1 until the first note lights, so null is a normal answer here.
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
  if (!started_) {
    // The countdown begins on the first frame out of TapOff, and that frame's time is not counted.
    started_ = true;
    untilNext_ = leadIn;
    return;
  }
  if (finished_) return;

  // The press is read before the countdown moves, so a hit in the very frame a note runs out still
  // counts.
  if (input.GetMouseButtonDown(0)) {
    engine::Vector2 pointer = input.mousePosition();
    Press({pointer.x, pointer.y, 0});
  }
  // A wrong press may just have emptied the energy and ended the play; without this check NextNote
  // could light another key.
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
  if (BonusPianoKey* previous = KeyOfNote(note_); previous && previous->lit()) {
    // The note went by unpressed.
    previous->SetLit(false);
    if (LevelLogic* level = LevelLogic::Instance.get()) {
      level->RemoveEnergy(missedNoteCost);
      // Checked before the end of the melody, so missing the last note with the energy used up
      // loses instead of winning.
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
  // Added rather than assigned, so a late frame does not delay the tune: an overrun of 0.01
  // seconds shortens a 0.95 second wait to 0.94.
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
  // Every press sounds the key's own note, right or wrong: the keyboard is an instrument.
  sounds::BonusLevelKey(key->pitch, key->transform().position());
  BonusPianoKey* lit = litKey();
  // Tested before lastHit_, so a melody that repeats a key scores on it again. Unlighting the key
  // makes litKey null until the next note, which is why further presses cost nothing meanwhile.
  if (key == lit) {
    key->SetLit(false);
    key->Flash({0, 1, 0, 1});
    if (auto* spawner = world().FindObjectOfType<SpawnNote>()) {
      spawner->SpawnParticle(camera->WorldToScreenPoint(key->transform().position()));
    }
    level->AddScore(10);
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
  // Keeps the first result and lets BeginLevelEnd be called only once.
  if (finished_) return;
  finished_ = true;
  for (const auto& key : keys) {
    if (key) key->SetLit(false);
  }
  if (LevelLogic* level = LevelLogic::Instance.get()) level->BeginLevelEnd(won);
}

}  // namespace game
