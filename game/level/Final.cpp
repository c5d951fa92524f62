/*
 * Plays the closing chord once and starts the firing clip on the animations below this object that
 * are not already playing it.
 */
#include "game/level/Final.h"

#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "game/audio/GameSounds.h"

namespace game {

void Final::Awake() {
  constexpr std::size_t USUAL_CANNONS = 8;
  cannons_.reserve(USUAL_CANNONS);
}

void Final::StartCannons() {
  if (!chordPlayed_) {
    chordPlayed_ = true;
    sounds::Finish(transform().position());
  }
  // Clearing keeps the capacity reserved in Awake.
  cannons_.clear();
  GetComponentsInChildren<engine::Animation>(cannons_);
  for (engine::Animation* cannon : cannons_) {
    if (!cannon->IsPlaying("CannonShoot")) cannon->Play("CannonShoot");
  }
}

}  // namespace game
