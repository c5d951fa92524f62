/*
 * Gathers the animations below this object afresh on each call, so the raw pointers are not used
 * after the call that collected them.
 */
#include "game/level/Final.h"

#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"

namespace game {

void Final::Awake() {
  constexpr std::size_t USUAL_CANNONS = 8;
  cannons_.reserve(USUAL_CANNONS);
}

void Final::StartCannons() {
  cannons_.clear();
  GetComponentsInChildren<engine::Animation>(cannons_);
  for (engine::Animation* cannon : cannons_) {
    if (!cannon->IsPlaying("CannonShoot")) cannon->Play("CannonShoot");
  }
}

}  // namespace game
