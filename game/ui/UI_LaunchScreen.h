#pragma once

#include "engine/core/Ref.h"
#include "game/ui/UIScreen.h"

namespace engine {
class TextLabel;
}

namespace game {

// Greets the player at every standard level start: title, tap-to-play prompt, start button,
// and the sound switch.
class UI_LaunchScreen : public UIScreen {
 public:
  engine::Ref<engine::GameObject> title;
  engine::Ref<engine::GameObject> tapToPlay;
  engine::Ref<engine::GameObject> startGameplayButton;
  engine::Ref<engine::GameObject> soundButton;
  engine::Ref<engine::TextLabel> soundLabel;  // "SOUND ON" or "SOUND OFF"

  // The sound button: turns the sound off or on and saves the choice (the save's AudioOn). Its
  // tap is the button's own: the level does not start.
  void SoundButtonPressed();

  void InitializeScreen() override;
  void ShowScreen() override;
  void HideScreen() override;
  void ResetScreen() override;
  void VisitFields(engine::FieldVisitor& v) override;

 private:
  void ShowSoundState();
  void ShowSoundButton(bool shown);

  TweenList tapToPlayShowAnimation;
  TweenList tapToPlayHideAnimation;
  TweenList titleShowAnimation;
  TweenList titleHideAnimation;
};

}  // namespace game
