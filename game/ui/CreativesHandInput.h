#pragma once

#include "engine/core/Component.h"

namespace game {

// Hands the primary pointer's press, release and movement to the UI manager's demonstration
// hand (which shows them only while its switch is on).
class CreativesHandInput : public engine::Behaviour {
 public:
  void Update() override;
};

}  // namespace game
