#pragma once

#include <vector>

#include "engine/core/Component.h"

namespace engine {
class Animation;
}

namespace game {

// The finish mark's cannons: clip players below it with a "CannonShoot" clip.
class Final : public engine::Behaviour {
 public:
  // Fires every cannon; a cannon already firing keeps going (the dance asks every frame). The
  // first call also plays the level's closing chord.
  void StartCannons();
  // Makes room for the cannons with the level, so that the finish does not allocate.
  void Awake() override;

 private:
  std::vector<engine::Animation*> cannons_;  // refilled on each call, kept to avoid allocating
  bool chordPlayed_ = false;
};

}  // namespace game
