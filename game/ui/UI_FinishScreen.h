#pragma once

#include "engine/core/Component.h"

namespace game {

// The finish screen: the completed level and its reward, or the offer to try again. Its
// screens arrive with the UI; until then showing it does nothing.
class UI_FinishScreen : public engine::Behaviour {
 public:
  void ShowScreen() {}
};

}  // namespace game
