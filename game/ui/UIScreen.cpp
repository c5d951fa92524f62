/*
 * Gives each screen its shared behaviour: finding the canvas and currency label, showing and
 * hiding that label, and replaying its animations. Awake has to run first, since it fills the
 * references and tween lists that the other methods use. A screen without a currency marker keeps
 * an empty label, and the currency methods then do nothing.
 */
#include "game/ui/UIScreen.h"

#include <cctype>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/tween/TweenComponent.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextLabel.h"
#include "game/ui/UIManager.h"
#include "game/ui/UI_CurrencyAmount.h"

namespace game {

namespace {
// Tries the word at each start position; the loop bound keeps i + j inside the text. For example,
// "BtnShow" contains "show" at position 3. An empty word matches nothing, so an empty search term
// never collects tweens.
bool ContainsIgnoringCase(std::string_view text, std::string_view word) {
  if (word.empty() || word.size() > text.size()) return false;
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    std::size_t j = 0;
    while (j < word.size() &&
           std::tolower(static_cast<unsigned char>(text[i + j])) ==
               std::tolower(static_cast<unsigned char>(word[j]))) {
      ++j;
    }
    if (j == word.size()) return true;
  }
  return false;
}
}  // namespace

void UIScreen::SortTweens(const engine::GameObject& object, std::string_view first,
                          std::string_view second, TweenList& firstList, TweenList* secondList) {
  for (const auto& component : object.components()) {
    auto* tween = dynamic_cast<engine::TweenComponent*>(component.get());
    if (!tween) continue;
    // An id that contains both words joins only the first list. With a null secondList, tweens
    // that miss the first word are passed over.
    if (ContainsIgnoringCase(tween->Id(), first)) {
      firstList.emplace_back(tween);
    } else if (secondList && ContainsIgnoringCase(tween->Id(), second)) {
      secondList->emplace_back(tween);
    }
  }
}

void UIScreen::Restart(const TweenList& list) {
  for (const auto& tween : list) {
    if (tween) tween->Restart();
  }
}
void UIScreen::Pause(const TweenList& list) {
  for (const auto& tween : list) {
    if (tween) tween->Pause();
  }
}
void UIScreen::Recreate(const TweenList& list) {
  for (const auto& tween : list) {
    if (tween) tween->Recreate();
  }
}
void UIScreen::Play(const TweenList& list) {
  for (const auto& tween : list) {
    if (tween) tween->Play();
  }
}

void UIScreen::Awake() {
  _canvas = GetComponent<engine::Canvas>();
  FindCurrencyAmount();
}

void UIScreen::FindCurrencyAmount() {
  auto* marker = GetComponentInChildren<UI_CurrencyAmount>(true);
  if (!marker) return;
  currencyAmountLabel = marker->GetComponent<engine::TextLabel>();
  // Emptied first because SortTweens only appends; a repeated search would otherwise list each
  // tween twice and restart it twice.
  currencyShowAnimation.clear();
  currencyUpdateAnimation.clear();
  SortTweens(marker->gameObject(), "show", "update", currencyShowAnimation, &currencyUpdateAnimation);
}

void UIScreen::InitializeScreen() {
  engine::TextLabel* label = currencyAmountLabel.get();
  UIManager* ui = UIManager::Instance.get();
  if (!label || !ui) return;
  // The text is built in the manager's shared buffer and copied to the label at once, before
  // another screen can overwrite it. Without a currency type the label keeps the text it has.
  if (ui->GetCurrencyAmountText(ui->scratchText())) label->text.assign(ui->scratchText());
}

void UIScreen::ResetScreen() {
  if (engine::Canvas* canvas = _canvas.get()) canvas->SetEnabled(false);
  HideCurrency();
}

void UIScreen::ShowCurrency() {
  engine::TextLabel* label = currencyAmountLabel.get();
  if (!label) return;
  // The label is switched on before its animations restart, so that they play on an active object.
  label->gameObject().SetActive(true);
  Restart(currencyShowAnimation);
}

void UIScreen::HideCurrency() {
  if (engine::TextLabel* label = currencyAmountLabel.get()) label->gameObject().SetActive(false);
}

void UIScreen::UpdateCurrencyAmountText(std::string_view text) {
  engine::TextLabel* label = currencyAmountLabel.get();
  // activeInHierarchy also covers a label whose own switch is on but whose parent is off.
  if (!label || !label->gameObject().activeInHierarchy()) return;
  label->text.assign(text);
  Restart(currencyUpdateAnimation);
}

}  // namespace game
