/*
 * Declares the one access point through which game code reaches the UI. Callers go through
 * Instance, which can be empty, so they test it first. Earnings gather through AddEarnedCurrency
 * during a level and reach the save record in ShowFinishScreen. Currency texts are written into
 * one shared buffer, so a text borrowed from it holds only until the next one is written.
 */
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Saturating.h"
#include "engine/math/Vector2.h"
#include "game/debug/UI_DebugMenu.h"

namespace game {

class UIScreen;
class UI_LaunchScreen;
class UI_GameplayScreen;
class UI_FinishScreen;
class UI_ScenesTransition;
class UI_CreativesHand;

// Owns every screen and routes the game's requests to them. Created once from the game
// manager's template, it survives every scene reload.
class UIManager : public engine::Behaviour {
 public:
  // EnumNames below lists its strings in this same order, so a new value needs its name at the
  // same position.
  enum class CurrencyType : int { None, Coins, Gems, Dollars };

  static inline thread_local engine::Ref<UIManager> Instance;  // one game per thread

  CurrencyType currencyType = CurrencyType::None;
  bool showCreativesHand = false;
  engine::Ref<UI_LaunchScreen> ui_LaunchScreen;
  engine::Ref<UI_GameplayScreen> ui_GameplayScreen;
  engine::Ref<UI_FinishScreen> ui_FinishScreen;
  engine::Ref<UI_ScenesTransition> ui_ScenesTransition;
  engine::Ref<UI_CreativesHand> ui_CreativesHand;
  engine::Ref<UI_DebugMenu> ui_DebugMenu;

  void Initialize();
  void LaunchSceneUI();
  void ResetAllScreens();
  // The public entry for the start button; the steps themselves stay private.
  void StartGameplayButtonPressed() { GameplayStartUI(); }
  void ShowFinishScreen();
  void ProgressBarUI(float amount);
  bool GetCurrencyAmountText(std::string& text) const;
  void UpdateCurrencyAmountText();
  bool PlayerEarnedSomeCurrency(std::string& earnedCurrencyText, int& _earnedCurrency) const;
  // Saturating, so a very large sum stops at the limit of int and does not wrap to a negative
  // amount.
  void AddEarnedCurrency(int amount) { earnedCurrency = engine::SaturatingAdd(earnedCurrency, amount); }
  CurrencyType GetCurrencyType() const { return currencyType; }
  UI_DebugMenu* GetDebugMenu() const { return ui_DebugMenu.get(); }
  void ShowHand(engine::Vector2 mousePos);
  void HideHand();
  void SetHandPos(engine::Vector2 mousePos);
  void ShowEnergyBar();
  void HideEnergyBar();
  void SetEnergyBarPercent(float amount);
  void ReloadSceneButton();

  int earnedCurrencyAmount() const { return earnedCurrency; }
  const std::vector<engine::Ref<UIScreen>>& screens() const { return allScreens; }
  // A text buffer the screens borrow for currency texts, so that they build no new strings.
  std::string& scratchText() const { return scratch_; }

  void Awake() override;
  void VisitFields(engine::FieldVisitor& v) override;

 private:
  void GameplayStartUI();

  std::vector<engine::Ref<UIScreen>> allScreens;
  // Set by the first Initialize, so that later levels reuse allScreens.
  bool screensGathered_ = false;
  int earnedCurrency = 0;
  // Mutable because const callers write their texts into it through scratchText.
  mutable std::string scratch_;
};

constexpr auto EnumNames(UIManager::CurrencyType) {
  return std::array<std::string_view, 4>{"None", "Coins", "Gems", "Dollars"};
}

}  // namespace game
