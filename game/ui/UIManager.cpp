/*
 * Turns game events into calls on the screens and keeps the money earned in the current level.
 * Initialize runs at each level start, clears the earnings and prepares the screens;
 * LaunchSceneUI, GameplayStartUI and ShowFinishScreen then move from one screen to the next. The
 * finish step pays the earnings into the save record and saves it. Screen references are checked
 * before use, so a template that lacks a screen simply skips its part.
 */
#include "game/ui/UIManager.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/math/Saturating.h"
#include "engine/text/StringBuilder.h"
#include "game/level/LevelLogic.h"
#include "game/progression/GameManager.h"
#include "game/ui/UIScreen.h"
#include "game/ui/UI_CreativesHand.h"
#include "game/debug/UI_DebugMenu.h"
#include "game/ui/UI_FinishScreen.h"
#include "game/ui/UI_GameplayScreen.h"
#include "game/ui/UI_LaunchScreen.h"
#include "game/ui/UI_ScenesTransition.h"

namespace game {

namespace {
// Gives the icon markup that follows an amount, with its leading space. Null means that there is
// no currency to show, and the text builders below turn that into a false result.
const char* SpriteTagOf(UIManager::CurrencyType type) {
  switch (type) {
    case UIManager::CurrencyType::Coins: return " <sprite=0>";
    case UIManager::CurrencyType::Gems: return " <sprite=1>";
    case UIManager::CurrencyType::Dollars: return " <sprite=2>";
    default: return nullptr;
  }
}
}  // namespace

void UIManager::VisitFields(engine::FieldVisitor& v) {
  v.Field("currencyType", currencyType);
  v.Field("showCreativesHand", showCreativesHand);
  v.Field("ui_LaunchScreen", ui_LaunchScreen);
  v.Field("ui_GameplayScreen", ui_GameplayScreen);
  v.Field("ui_FinishScreen", ui_FinishScreen);
  v.Field("ui_ScenesTransition", ui_ScenesTransition);
  v.Field("ui_CreativesHand", ui_CreativesHand);
  v.Field("ui_DebugMenu", ui_DebugMenu);
}

void UIManager::Awake() {
  // Instance is read here but not set, so it has to be assigned after Awake has run; were it
  // already pointing at this object, the manager would destroy itself. A second manager removes
  // its whole object and leaves the first in place.
  if (Instance) {
    world().Destroy(&gameObject());
    return;
  }
  world().DontDestroyOnLoad(gameObject());
}

void UIManager::Initialize() {
  earnedCurrency = 0;
  // The manager outlives scene reloads, so its child screens are collected once and kept. Only the
  // initialising below repeats at each level; a screen added under the manager after the first
  // call would not join the list.
  if (!screensGathered_) {
    screensGathered_ = true;
    std::vector<UIScreen*> found;
    GetComponentsInChildren<UIScreen>(found);
    allScreens.assign(found.begin(), found.end());
  }
  for (const auto& screen : allScreens) {
    if (screen) screen->InitializeScreen();
  }
}

void UIManager::LaunchSceneUI() {
  // The transition cover from the previous reload is taken away here, the counterpart of
  // ReloadSceneButton.
  if (UI_ScenesTransition* transition = ui_ScenesTransition.get()) transition->HideScreen();
  if (UI_LaunchScreen* launch = ui_LaunchScreen.get()) launch->ShowScreen();
}

void UIManager::ResetAllScreens() {
  for (const auto& screen : allScreens) {
    if (screen) screen->ResetScreen();
  }
}

void UIManager::GameplayStartUI() {
  if (LevelLogic* level = LevelLogic::Instance.get()) level->PlayerSkippedMainMenu();
  if (UI_LaunchScreen* launch = ui_LaunchScreen.get()) launch->HideScreen();
  if (UI_GameplayScreen* gameplay = ui_GameplayScreen.get()) gameplay->ShowScreen();
}

void UIManager::ShowFinishScreen() {
  if (UI_GameplayScreen* gameplay = ui_GameplayScreen.get()) gameplay->HideScreen();
  if (UI_FinishScreen* finish = ui_FinishScreen.get()) finish->ShowScreen();
  // The earnings are paid in after the finish screen is shown, so a balance read during its
  // ShowScreen is still the old one: with 100 saved and 25 earned it reads 100, and later
  // refreshes read 125. Call this once per level, since earnedCurrency keeps its value until
  // Initialize.
  if (PlayerSavesData* saves = GameManager::playerSavesData.get()) {
    saves->Currency_Amount = engine::SaturatingAdd(saves->Currency_Amount, earnedCurrency);
  }
  // Saving comes last so that the file includes the earnings just added.
  GameManager::SavePlayer();
}

void UIManager::ProgressBarUI(float amount) {
  if (UI_GameplayScreen* gameplay = ui_GameplayScreen.get()) gameplay->ProgressBarUI(amount);
}

bool UIManager::GetCurrencyAmountText(std::string& text) const {
  // Cleared first, so a false result leaves an empty text and not the previous one.
  text.clear();
  const char* tag = SpriteTagOf(currencyType);
  if (!tag) return false;
  engine::StringBuilder& builder = engine::StringBuilder::Shared();
  builder.Clear();
  // With no save record loaded the amount reads as 0. A balance of 120 in coins gives "120
  // <sprite=0>".
  builder.Append(GameManager::playerSavesData ? GameManager::playerSavesData->Currency_Amount : 0);
  builder.Append(tag);
  builder.CopyTo(text);
  return true;
}

void UIManager::UpdateCurrencyAmountText() {
  GetCurrencyAmountText(scratch_);
  for (const auto& screen : allScreens) {
    if (screen) screen->UpdateCurrencyAmountText(scratch_);
  }
}

bool UIManager::PlayerEarnedSomeCurrency(std::string& earnedCurrencyText, int& _earnedCurrency) const {
  // The amount is handed out even when the result is false; only the icon text depends on the
  // currency type.
  _earnedCurrency = earnedCurrency;
  earnedCurrencyText.clear();
  const char* tag = SpriteTagOf(currencyType);
  if (!tag) return false;
  earnedCurrencyText.assign(tag);
  return true;
}

void UIManager::ShowHand(engine::Vector2 mousePos) {
  if (!showCreativesHand) return;
  if (UI_CreativesHand* hand = ui_CreativesHand.get()) hand->TapDown(mousePos);
}

void UIManager::HideHand() {
  if (!showCreativesHand) return;
  if (UI_CreativesHand* hand = ui_CreativesHand.get()) hand->TapUp();
}

void UIManager::SetHandPos(engine::Vector2 mousePos) {
  if (!showCreativesHand) return;
  if (UI_CreativesHand* hand = ui_CreativesHand.get()) hand->SetHandPosition(mousePos);
}

void UIManager::ShowEnergyBar() {
  if (UI_GameplayScreen* gameplay = ui_GameplayScreen.get()) gameplay->ShowEnergyBar();
}

void UIManager::HideEnergyBar() {
  if (UI_GameplayScreen* gameplay = ui_GameplayScreen.get()) gameplay->HideEnergyBar();
}

void UIManager::SetEnergyBarPercent(float amount) {
  if (UI_GameplayScreen* gameplay = ui_GameplayScreen.get()) gameplay->SetEnergyBarPercent(amount);
}

void UIManager::ReloadSceneButton() {
  if (UI_FinishScreen* finish = ui_FinishScreen.get()) finish->ReloadSceneButtonPressed();
  if (UI_ScenesTransition* transition = ui_ScenesTransition.get()) transition->ShowScreen();
}

}  // namespace game
