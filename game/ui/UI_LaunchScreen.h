#pragma once

#include "engine/core/Ref.h"
#include "game/ui/UIScreen.h"

namespace game {

// Greets the player at every standard level start: title, tap-to-play prompt, start button.
class UI_LaunchScreen : public UIScreen {
 public:
  engine::Ref<engine::GameObject> title;
  engine::Ref<engine::GameObject> tapToPlay;
  engine::Ref<engine::GameObject> startGameplayButton;

  void InitializeScreen() override;
  void ShowScreen() override;
  void HideScreen() override;
  void ResetScreen() override;
  void VisitFields(engine::FieldVisitor& v) override;

 private:
  TweenList tapToPlayShowAnimation;
  TweenList tapToPlayHideAnimation;
  TweenList titleShowAnimation;
  TweenList titleHideAnimation;
};

}  // namespace game
