#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/path/PathComponent.h"
#include "game/level/Key.h"
#include "game/level/Player.h"

namespace game {

// The root behaviour of every level: publishes the level now loaded, finds its path and keys,
// and keeps the level's energy, score and bonus multiplier.
class LevelLogic : public engine::Behaviour {
 public:
  static inline thread_local engine::Ref<LevelLogic> Instance;  // one game per thread

  bool useRandomColorScheme = false;
  int colorSchemeIndex = 0;
  float energyPercent = 0.5f;  // a fraction of the bar, 0 to 1
  int scores = 0;
  int bonusValue = 1;

  Player* mainPlayer() const { return mainPlayer_.get(); }
  engine::PathComponent* _path() const { return path_.get(); }
  float pathLength() const { return pathLength_; }
  const std::vector<engine::Ref<Key>>& _keys() const { return keys_; }

  // tm is a fraction of the bar (1 empties it).
  void RemoveEnergy(float tm);
  // points are percent of the bar (20 adds a fifth).
  void AddEnergy(float points);
  // The energy step and score of one pressed key.
  void PlayerPressedKey(KeyType _keyType);
  // Adds to the score, stopping at the largest score an int holds.
  void AddScore(int points);
  // Play begins: taps count from now on and the energy bar shows.
  virtual void PlayerSkippedMainMenu();
  // The level's end begins (a standard level's path end or bonus stop, a bonus level's melody
  // end or empty bar): the energy bar goes, the level earns its currency, a won end fills the
  // progress bar, and the end is booked one second later.
  void BeginLevelEnd(bool won = true);
  // What a level earns when its end begins: floor(score × multiplier / 10).
  int EarnedCurrency() const;
  // How far the level has been played, 0 to 1, for the in-level progress bar: 1 from a won end
  // on.
  float LevelProgress() const { return wonEndBegun_ ? 1.0f : PlayProgress(); }

  void Awake() override;
  void VisitFields(engine::FieldVisitor& v) override;

 protected:
  // The distance walked along the path; a bonus level has its own measure.
  virtual float PlayProgress() const;

  engine::Ref<Player> mainPlayer_;

 private:
  void PushEnergyToBar() const;
  void RejectImpossibleValues();

  engine::Ref<engine::PathComponent> path_;
  float pathLength_ = 0;
  std::vector<engine::Ref<Key>> keys_;
  int correctKeysCount = 0;
  bool wonEndBegun_ = false;
};

}  // namespace game
