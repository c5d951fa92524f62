/*
 * Runs the in-play display: InitializeScreen fills in level numbers and starting values,
 * ShowScreen reveals the progress group after a short wait, and gameplay code then pushes progress
 * and energy in through the public setters. The stored progress acts as a latch, so a bar that has
 * reached 1 ignores later values until InitializeScreen clears it. Awake sorts the tween lists
 * that the show and hide methods play.
 */
#include "game/ui/UI_GameplayScreen.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/text/StringBuilder.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "game/level/LevelLogic.h"
#include "game/progression/GameManager.h"
#include "game/progression/TalvrinExtensions.h"
#include "game/ui/UIManager.h"
#include "game/ui/UI_CurrencyAmount.h"

namespace game {

using Talvrin::Extensions::TalvrinExtensions;

void UI_GameplayScreen::VisitFields(engine::FieldVisitor& v) {
  v.Field("currentLevelNumber", currentLevelNumber);
  v.Field("nextLevelNumber", nextLevelNumber);
  v.Field("levelProgressParent", levelProgressParent);
  v.Field("currentLevelImage", currentLevelImage);
  v.Field("nextLevelImage", nextLevelImage);
  v.Field("levelProgressBarImage", levelProgressBarImage);
  v.Field("energyBarParent", energyBarParent);
  v.Field("energyBarFillImage", energyBarFillImage);
  v.Field("currency", currency);
}

void UI_GameplayScreen::Awake() {
  UIScreen::Awake();
  // Remembered because completing a level tints this image; InitializeScreen puts the color back.
  if (engine::Image* next = nextLevelImage.get()) defaultNextImageColor = next->color;
  if (tweenListsInitialized) return;
  tweenListsInitialized = true;
  if (levelProgressParent) SortTweens(*levelProgressParent, "show", "hide", levelProgressShowAnimation, &levelProgressHideAnimation);
  if (energyBarParent) SortTweens(*energyBarParent, "show", "hide", energyBarShowAnimation, &energyBarHideAnimation);
  if (currency) SortTweens(*currency, "show", "hide", scoresShowAnimation, &scoresHideAnimation);
}

void UI_GameplayScreen::InitializeScreen() {
  GameManager* manager = GameManager::Instance.get();
  if (manager) {
    const LoadedLevelProperties& level = manager->currentLevelProperties();
    engine::StringBuilder& builder = engine::StringBuilder::Shared();
    // Both labels share one builder, so each chain has to begin with Clear, or the second label
    // would also carry the first number.
    if (engine::TextLabel* label = currentLevelNumber.get()) builder.Clear().Append(level.Current_Level_Number).CopyTo(label->text);
    if (engine::TextLabel* label = nextLevelNumber.get()) builder.Clear().Append(level.Next_Level_Number).CopyTo(label->text);
  }
  // Has to come before ProgressBarUI(0), which returns early while the last level's progress still
  // stands at 1.
  currentProgressAmount = 0;
  if (engine::GameObject* scores = currency.get()) scores->SetActive(true);
  ProgressBarUI(0);
  // The level starts with energy of its own (half a bar, as a rule): the bar shows it from the
  // first frame, not only from the first change.
  LevelLogic* level = LevelLogic::Instance.get();
  if (engine::Image* fill = energyBarFillImage.get()) fill->fillAmount = level ? level->energyPercent : 0.0f;
  if (engine::Image* next = nextLevelImage.get()) next->color = defaultNextImageColor;
  UIScreen::InitializeScreen();
}

void UI_GameplayScreen::ShowScreen() {
  // The handle lets HideScreen cancel the routine during its wait.
  showRoutine = engine::Routines::Start(*this, _ShowGameplayScreen());
}

engine::Routine UI_GameplayScreen::_ShowGameplayScreen() {
  if (engine::Canvas* c = _canvas.get()) c->SetEnabled(true);
  UIManager* ui = UIManager::Instance.get();
  if (ui && ui->GetCurrencyType() != UIManager::CurrencyType::None && currencyAmountLabel) {
    currencyAmountLabel->gameObject().SetActive(true);
  }
  co_await engine::WaitForSeconds(0.5f);
  // The first counting label at work: a disabled one only marks a screen's currency label.
  UI_CurrencyAmount* counting = nullptr;
  world().ForEachInHierarchy([&](engine::GameObject& object) {
    auto* found = object.GetComponent<UI_CurrencyAmount>();
    if (found && found->enabled()) counting = found;
    // The walk goes on only while nothing has been found, so the first enabled label wins.
    return counting == nullptr;
  });
  if (counting) counting->Init();
  // Activated before the restart, so the show tweens play on a visible group.
  if (engine::GameObject* group = levelProgressParent.get()) group->SetActive(true);
  Restart(levelProgressShowAnimation);
}

void UI_GameplayScreen::HideScreen() {
  // Stopped first: a hide within the first half second would otherwise be followed by the routine
  // bringing the progress group back.
  showRoutine.Stop();
  Pause(levelProgressShowAnimation);
  Recreate(levelProgressHideAnimation);
  Play(levelProgressHideAnimation);
  UIScreen::HideScreen();
}

void UI_GameplayScreen::ResetScreen() {
  // Has no effect on a completed bar, whose fill stays until InitializeScreen clears the latch.
  ProgressBarUI(0);
  if (engine::Image* fill = energyBarFillImage.get()) fill->fillAmount = 0;
  if (engine::GameObject* group = levelProgressParent.get()) group->SetActive(false);
  if (engine::GameObject* group = energyBarParent.get()) group->SetActive(false);
  UIScreen::ResetScreen();
}

// Takes a fraction, not a number out of 100: 0.4 fills the bar to 0.4, and 1 or more completes it.
void UI_GameplayScreen::ProgressBarUI(float percent) {
  // A completed bar stays complete until the next level starts.
  if (currentProgressAmount >= 1) return;
  if (engine::Image* bar = levelProgressBarImage.get()) bar->fillAmount = percent;
  // Runs once per level, since the value stored below makes later calls return at the top.
  if (percent >= 1) CompleteNextLevelImage();
  currentProgressAmount = percent;
}

// Blends the next level's badge into the current one's color and bounces it, marking that level as
// reached. Both images are needed, as one supplies the color for the other.
void UI_GameplayScreen::CompleteNextLevelImage() {
  engine::Image* next = nextLevelImage.get();
  engine::Image* current = currentLevelImage.get();
  if (!next || !current) return;
  engine::Image* target = next;
  // The start color is read through the getter, while the end color is copied now, so a later
  // change to the current image does not alter the blend. The next image is the tween's target
  // because the lambdas hold a plain pointer to it.
  engine::Tweens::To(
      world(), [target] { return target->color; }, [target](engine::Color c) { target->color = c; },
      current->color, 0.4f)
      .SetTarget(*next);
  if (auto* rect = next->GetComponent<engine::RectTransform>()) TalvrinExtensions::OnceBounceObjectAnimation(*rect);
}

// Sets the fill directly, with no latch as on the progress bar, so energy can fall as well as
// rise.
void UI_GameplayScreen::SetEnergyBarPercent(float amount) {
  if (engine::Image* fill = energyBarFillImage.get()) fill->fillAmount = amount;
}

// The score group animates together with the energy bar, although it is active from
// InitializeScreen on.
void UI_GameplayScreen::ShowEnergyBar() {
  if (engine::GameObject* group = energyBarParent.get()) group->SetActive(true);
  Restart(energyBarShowAnimation);
  Restart(scoresShowAnimation);
}

// Only plays the hide tweens; ResetScreen is where the bar's object is deactivated.
void UI_GameplayScreen::HideEnergyBar() {
  Restart(energyBarHideAnimation);
  Restart(scoresHideAnimation);
}

}  // namespace game
