#pragma once

#include <optional>
#include <string>

#include "engine/core/Ref.h"

namespace engine {
class World;
}

namespace game {

class GameManager;

// How one level ended, as the headless run reports it.
struct LevelEnd {
  int level = 0;
  std::string name;
  std::string type;    // "Standard" or "Bonus"
  std::string result;  // "win" or "dead"
  int score = 0;
  int multiplier = 1;
  float energy = 0;
  float seconds = 0;

  // One JSON line: {"level":N,"name":"...","type":"...","result":"...","score":S,...}
  std::string ToJson() const;
};

// Watches the levels being played: notices each level's end (a booked finish or a death) and,
// while the game has no screens of its own to continue from, reloads the scene a moment later
// the way the finish screen's button will.
class PlaySession {
 public:
  explicit PlaySession(engine::World& world) : world_(world) {}

  // Call after every frame; returns the end of a level when it happened this frame.
  std::optional<LevelEnd> AfterFrame();
  int levelEnds() const { return ends_; }

  float continueDelay = 1.0f;  // unscaled seconds from a level's end to the next load

 private:
  engine::World& world_;
  engine::Ref<GameManager> reported_;  // the level (its manager) whose end was reported
  float continueAt_ = -1;
  int ends_ = 0;
};

}  // namespace game
