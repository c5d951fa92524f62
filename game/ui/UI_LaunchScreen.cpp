/*
 * Shows and hides the start-of-level prompt, and does so only when a standard level is loaded.
 * InitializeScreen sorts the tweens once, ShowScreen activates the elements and restarts their
 * show tweens, and HideScreen swaps those for the hide tweens. ResetScreen then deactivates
 * everything at once.
 */
#include "game/ui/UI_LaunchScreen.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "game/progression/GameManager.h"
#include "game/ui/UIManager.h"

namespace game {

namespace {
// A missing manager counts as not standard, so the screen then stays without content.
bool StandardLevelLoaded() {
  GameManager* manager = GameManager::Instance.get();
  return manager && manager->currentLevelProperties().Type == LoadedLevelProperties::LevelType::Standard;
}
void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (engine::GameObject* o = object.get()) o->SetActive(active);
}
}  // namespace

void UI_LaunchScreen::VisitFields(engine::FieldVisitor& v) {
  v.Field("title", title);
  v.Field("tapToPlay", tapToPlay);
  v.Field("startGameplayButton", startGameplayButton);
}

void UI_LaunchScreen::InitializeScreen() {
  UIScreen::InitializeScreen();
  if (tweenListsInitialized) return;
  tweenListsInitialized = true;
  tapToPlayShowAnimation.clear();
  tapToPlayHideAnimation.clear();
  titleShowAnimation.clear();
  titleHideAnimation.clear();
  if (tapToPlay) SortTweens(*tapToPlay, "show", "hide", tapToPlayShowAnimation, &tapToPlayHideAnimation);
  if (title) SortTweens(*title, "show", "hide", titleShowAnimation, &titleHideAnimation);
}

void UI_LaunchScreen::ShowScreen() {
  // Enabled before the level check, so the canvas is on for other level types too, just with
  // nothing activated by this method.
  if (engine::Canvas* c = _canvas.get()) c->SetEnabled(true);
  if (!StandardLevelLoaded()) return;
  SetActive(startGameplayButton, true);
  SetActive(title, true);
  Restart(titleShowAnimation);
  SetActive(tapToPlay, true);
  Restart(tapToPlayShowAnimation);
  UIManager* ui = UIManager::Instance.get();
  if (ui && ui->GetCurrencyType() != UIManager::CurrencyType::None) ShowCurrency();
}

void UI_LaunchScreen::HideScreen() {
  if (!StandardLevelLoaded()) return;
  // The button goes at once, so it cannot be pressed while the title and prompt are still
  // animating out.
  SetActive(startGameplayButton, false);
  // The show tween is paused first, so that it does not drive the title against the hide tween.
  Pause(titleShowAnimation);
  Recreate(titleHideAnimation);
  Play(titleHideAnimation);
  Pause(tapToPlayShowAnimation);
  Recreate(tapToPlayHideAnimation);
  Play(tapToPlayHideAnimation);
  UIScreen::HideScreen();
}

void UI_LaunchScreen::ResetScreen() {
  SetActive(title, false);
  SetActive(tapToPlay, false);
  SetActive(startGameplayButton, false);
  UIScreen::ResetScreen();
}

}  // namespace game
