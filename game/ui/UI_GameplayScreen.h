/*
 * Declares the in-play display. Gameplay feeds it fractions through the public setters, while the
 * UIScreen overrides prepare, reveal and clear it around each level. Show and hide tweens are kept
 * in paired lists, one pair for each animated group.
 */
#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/routine/Routine.h"
#include "game/ui/UIScreen.h"

namespace engine {
class Image;
class TextLabel;
}  // namespace engine

namespace game {

// The heads-up display during play: level numbers with the progress bar between them, the
// energy bar, the score group and the currency label.
class UI_GameplayScreen : public UIScreen {
 public:
  engine::Ref<engine::TextLabel> currentLevelNumber;
  engine::Ref<engine::TextLabel> nextLevelNumber;
  engine::Ref<engine::GameObject> levelProgressParent;
  engine::Ref<engine::Image> currentLevelImage;
  engine::Ref<engine::Image> nextLevelImage;
  engine::Ref<engine::Image> levelProgressBarImage;
  engine::Ref<engine::GameObject> energyBarParent;
  engine::Ref<engine::Image> energyBarFillImage;
  engine::Ref<engine::GameObject> currency;  // the score group

  void ProgressBarUI(float percent);
  void SetEnergyBarPercent(float amount);
  void ShowEnergyBar();
  void HideEnergyBar();

  // The last accepted value; it stays at 1 or above once the level is complete, even if smaller
  // values are sent.
  float progress() const { return currentProgressAmount; }

  void Awake() override;
  void InitializeScreen() override;
  void ShowScreen() override;
  void HideScreen() override;
  void ResetScreen() override;
  void VisitFields(engine::FieldVisitor& v) override;

 private:
  void CompleteNextLevelImage();
  engine::Routine _ShowGameplayScreen();

  // Doubles as the completion latch for ProgressBarUI.
  float currentProgressAmount = 0;
  // Taken from the image in Awake; white stands in if there is no image.
  engine::Color defaultNextImageColor = engine::Color::white();
  TweenList levelProgressShowAnimation;
  TweenList levelProgressHideAnimation;
  TweenList energyBarShowAnimation;
  TweenList energyBarHideAnimation;
  TweenList scoresShowAnimation;
  TweenList scoresHideAnimation;
  // The delayed reveal started by ShowScreen, stopped by HideScreen.
  engine::RoutineHandle showRoutine;
};

}  // namespace game
