#include "game/ui/UI_LaunchScreen.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/audio/GameSounds.h"
#include "game/progression/AudioManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/PlayerSavesData.h"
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
  v.Field("soundButton", soundButton);
  v.Field("soundLabel", soundLabel);
}

void UI_LaunchScreen::SoundButtonPressed() {
  const bool on = !sounds::SoundOn();
  if (GameManager* manager = GameManager::Instance.get()) {
    if (AudioManager* audio = manager->audioManagerData.get()) audio->SoundsON = on;
  }
  if (PlayerSavesData* saves = GameManager::playerSavesData.get()) {
    saves->AudioOn = on;
    GameManager::SavePlayer();
  }
  ShowSoundState();
}

// A button not yet laid out sits at its canvas's origin, under the start button's first tap:
// so the sound button stays active (laid out with the screen, and placed in the template where
// the layout puts it), and its looks and its control are what come and go.
void UI_LaunchScreen::ShowSoundButton(bool shown) {
  engine::GameObject* button = soundButton.get();
  if (!button) return;
  if (auto* control = button->GetComponent<engine::Button>()) control->SetEnabled(shown);
  if (auto* image = button->GetComponent<engine::Image>()) image->SetEnabled(shown);
  if (engine::TextLabel* label = soundLabel.get()) label->SetEnabled(shown);
}

void UI_LaunchScreen::ShowSoundState() {
  if (engine::TextLabel* label = soundLabel.get()) {
    label->text = sounds::SoundOn() ? "SOUND ON" : "SOUND OFF";
  }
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
  if (engine::Canvas* c = _canvas.get()) c->SetEnabled(true);
  // A bonus level starts at a tap anywhere: a button over its keyboard would take that tap,
  // and it would stay on screen through the whole level, as nothing hides this screen there.
  ShowSoundButton(StandardLevelLoaded());
  if (!StandardLevelLoaded()) return;
  SetActive(startGameplayButton, true);
  ShowSoundState();
  SetActive(title, true);
  Restart(titleShowAnimation);
  SetActive(tapToPlay, true);
  Restart(tapToPlayShowAnimation);
  UIManager* ui = UIManager::Instance.get();
  if (ui && ui->GetCurrencyType() != UIManager::CurrencyType::None) ShowCurrency();
}

void UI_LaunchScreen::HideScreen() {
  if (!StandardLevelLoaded()) return;
  SetActive(startGameplayButton, false);
  ShowSoundButton(false);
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
  ShowSoundButton(false);
  UIScreen::ResetScreen();
}

}  // namespace game
