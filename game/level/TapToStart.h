#pragma once

#include "engine/core/Component.h"

namespace game {

// Starts play on the first press while the game has no launch screen to start it from: the
// screens' start button takes over once the UI exists. Bonus levels start themselves.
class TapToStart : public engine::Behaviour {
 public:
  void Update() override;
};

}  // namespace game
