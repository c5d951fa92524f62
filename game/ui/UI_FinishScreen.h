/*
 * Declares the end-of-level screen, whose public part is the UIScreen life cycle plus the button
 * handler and the two title texts. The private routines stage the reveal over time and share the
 * sprite text and the count-up tween through members.
 */
#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"
#include "engine/tween/TweenHandle.h"
#include "game/ui/UIScreen.h"

namespace engine {
class Image;
class TextLabel;
}  // namespace engine

namespace game {

class UI_FinishParticles;

// Closes a level: the completed title with the earned currency counting up and the reward
// particles, or the try-again element; then the continue button.
class UI_FinishScreen : public UIScreen {
 public:
  engine::Ref<engine::TextLabel> levelCompleteLabel;
  engine::Ref<engine::Image> finishBackgroundImage;
  engine::Ref<engine::GameObject> continueButton;
  engine::Ref<engine::GameObject> tryAgain;
  engine::Ref<engine::TextLabel> earnedCurrencyLabel;
  // Filled by Awake from the children, not through VisitFields.
  engine::Ref<UI_FinishParticles> ui_FinishParticles;

  void ReloadSceneButtonPressed();
  static const std::string& StandardLevelCompleteText(int levelNumber);
  static const std::string& BonusLevelCompleteText();

  void Awake() override;
  void InitializeScreen() override;
  void ShowScreen() override;
  // Deliberately empty, without a call to the base: this screen is taken down by ResetScreen.
  void HideScreen() override {}
  void ResetScreen() override;
  void VisitFields(engine::FieldVisitor& v) override;

 private:
  void ShowFinishScreen();
  void ShowRewardAndContinueButton();
  engine::Routine _ShowContinueButton(float delay);
  engine::Routine _ShowEarnedCurrency(std::string earnedCurrencySpriteText, int earnedCurrencyAmount);
  void SetPlusMoneyText(float amount);
  void SetEarnedText(std::string_view number);

  // Held so that a reset can stop a count in progress.
  engine::TweenHandle earnedCurrencyAnimationTween;
  TweenList backgroundShowAnimation;
  TweenList levelCompleteShowAnimation;
  TweenList tryAgainShowAnimation;
  TweenList earnedCurrencyShowAnimation;
  TweenList continueButtonShowAnimation;
  // Appended after the number; set by _ShowEarnedCurrency before the first text is built.
  std::string spriteText;
};

}  // namespace game
