#pragma once

#include <string_view>

#include "engine/core/Component.h"

namespace game {

// A finish cannon's burst: when its firing clip reaches the "Fire" event, the confetti below
// the cannon is shot.
class CannonConfetti : public engine::Behaviour {
 public:
  void OnAnimationEvent(std::string_view function) override;
};

}  // namespace game
