#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

// The screens of the game. It is created once, from the game manager's template, and survives
// every reload. The screens themselves are still to come; until then these requests reach an
// empty manager.
class UIManager : public engine::Behaviour {
 public:
  static inline engine::Ref<UIManager> Instance;

  void Initialize() {}
  void LaunchSceneUI() {}
  void ShowFinishScreen() {}
  void ShowEnergyBar() {}
  void HideEnergyBar() {}
  void StartGameplayButtonPressed() {}
  void SetEnergyBarPercent(float) {}
};

}  // namespace game
