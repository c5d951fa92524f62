/*
 * Drives the end-of-level screen from the outcome that GameManager holds. ShowScreen turns on the
 * currency label and hands over to ShowFinishScreen, which picks the bonus, won or lost branch and
 * starts routines that reveal the rest after timed waits. In the two completed branches the earned
 * amount counts up by a tween, and the tween's completion fires the particles. InitializeScreen
 * must have sorted the tween lists before a show can restart them, and ResetScreen returns the
 * elements to their hidden state for the next level.
 */
#include "game/ui/UI_FinishScreen.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/text/StringBuilder.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/progression/GameManager.h"
#include "game/progression/TalvrinExtensions.h"
#include "game/ui/UIManager.h"
#include "game/ui/UI_FinishParticles.h"

namespace game {

using Talvrin::Extensions::TalvrinExtensions;

namespace {
void Show(engine::Component* part, bool shown) {
  if (part) part->gameObject().SetActive(shown);
}
void Show(engine::GameObject* part, bool shown) {
  if (part) part->SetActive(shown);
}
}  // namespace

// The particles reference is not visited here, because Awake looks it up among the children.
void UI_FinishScreen::VisitFields(engine::FieldVisitor& v) {
  v.Field("levelCompleteLabel", levelCompleteLabel);
  v.Field("finishBackgroundImage", finishBackgroundImage);
  v.Field("continueButton", continueButton);
  v.Field("tryAgain", tryAgain);
  v.Field("earnedCurrencyLabel", earnedCurrencyLabel);
}

// Returns a per-thread buffer that the next call on the same thread overwrites, so a caller has to
// copy the text before asking for another. Level 7 gives "<size=70>LEVEL 7</size>", a line break
// and "COMPLETED!".
const std::string& UI_FinishScreen::StandardLevelCompleteText(int levelNumber) {
  static thread_local std::string text;
  engine::StringBuilder& builder = engine::StringBuilder::Shared();
  builder.Clear().Append("<size=70>LEVEL ").Append(levelNumber).Append("</size>\nCOMPLETED!");
  builder.CopyTo(text);
  return text;
}

const std::string& UI_FinishScreen::BonusLevelCompleteText() {
  static const std::string text = "<size=60>BONUS LEVEL</size>\nCOMPLETED!";
  return text;
}

void UI_FinishScreen::Awake() {
  UIScreen::Awake();
  ui_FinishParticles = GetComponentInChildren<UI_FinishParticles>(true);
}

void UI_FinishScreen::InitializeScreen() {
  UIScreen::InitializeScreen();
  // This stands before the guard, so the particles are initialized on each call while the tween
  // lists are filled just once.
  if (UI_FinishParticles* particles = ui_FinishParticles.get()) particles->InitializeParticles();
  if (tweenListsInitialized) return;
  tweenListsInitialized = true;
  // Only the element's own components, not its children's.
  if (finishBackgroundImage) SortTweens(finishBackgroundImage->gameObject(), "show", {}, backgroundShowAnimation, nullptr);
  if (levelCompleteLabel) SortTweens(levelCompleteLabel->gameObject(), "show", {}, levelCompleteShowAnimation, nullptr);
  if (tryAgain) SortTweens(*tryAgain, "show", {}, tryAgainShowAnimation, nullptr);
  if (earnedCurrencyLabel) SortTweens(earnedCurrencyLabel->gameObject(), "show", {}, earnedCurrencyShowAnimation, nullptr);
  if (continueButton) SortTweens(*continueButton, "show", {}, continueButtonShowAnimation, nullptr);
}

void UI_FinishScreen::ShowScreen() {
  UIManager* ui = UIManager::Instance.get();
  if (ui && ui->GetCurrencyType() != UIManager::CurrencyType::None && currencyAmountLabel) {
    currencyAmountLabel->gameObject().SetActive(true);
  }
  ShowFinishScreen();
}

void UI_FinishScreen::ShowFinishScreen() {
  if (engine::Canvas* c = _canvas.get()) c->SetEnabled(true);
  Show(finishBackgroundImage.get(), true);
  Restart(backgroundShowAnimation);
  GameManager* manager = GameManager::Instance.get();
  // The canvas and background are already up at this point, so without a manager the screen shows
  // the backdrop alone.
  if (!manager) return;
  const LoadedLevelProperties& level = manager->currentLevelProperties();
  // Tested before Player_Won, so a bonus level counts as completed whatever its result.
  if (level.Type == LoadedLevelProperties::LevelType::Bonus) {
    if (engine::TextLabel* title = levelCompleteLabel.get()) title->text = BonusLevelCompleteText();
    ShowRewardAndContinueButton();
  } else if (level.Player_Won) {
    if (engine::TextLabel* title = levelCompleteLabel.get()) {
      title->text = StandardLevelCompleteText(level.Current_Level_Number);
    }
    ShowRewardAndContinueButton();
  } else {
    Show(tryAgain.get(), true);
    Restart(tryAgainShowAnimation);
    engine::Routines::Start(*this, _ShowContinueButton(1.0f));
  }
}

void UI_FinishScreen::ShowRewardAndContinueButton() {
  Show(levelCompleteLabel.get(), true);
  Restart(levelCompleteShowAnimation);
  UIManager* ui = UIManager::Instance.get();
  std::string tag;
  int amount = 0;
  if (ui && ui->PlayerEarnedSomeCurrency(tag, amount)) {
    engine::Routines::Start(*this, _ShowEarnedCurrency(tag, amount));
    // The count-up ends about 1.8 seconds from now (0.5 wait, 0.3 tween delay, 1.0 counting), so
    // two seconds bring the button in just after it. With nothing to count, one second is enough.
    engine::Routines::Start(*this, _ShowContinueButton(2.0f));
  } else {
    engine::Routines::Start(*this, _ShowContinueButton(1.0f));
  }
}

// The text is taken by value because the routine outlives its caller: a reference to the caller's
// local tag would dangle after the first wait.
engine::Routine UI_FinishScreen::_ShowEarnedCurrency(std::string earnedCurrencySpriteText,
                                                     int earnedCurrencyAmount) {
  co_await engine::WaitForSeconds(0.5f);
  // Kept in a member because every step of the count rebuilds the whole label, sprite text
  // included.
  spriteText = earnedCurrencySpriteText;
  // Written before the label is shown, so it never appears with the number of an earlier level.
  SetEarnedText("0");
  Show(earnedCurrencyLabel.get(), true);
  Restart(earnedCurrencyShowAnimation);
  UI_FinishScreen* screen = this;
  // The getter is fixed at 0, so an amount of 25 runs from 0 to 25 over one second, each step
  // passing through SetPlusMoneyText. The handle is kept for ResetScreen to kill.
  earnedCurrencyAnimationTween =
      engine::Tweens::To(
          world(), [] { return 0.0f; }, [screen](float value) { screen->SetPlusMoneyText(value); },
          static_cast<float>(earnedCurrencyAmount), 1.0f)
          .SetDelay(0.3f)
          .SetTarget(*this)
          // The screen is the tween's target, so it is alive whenever this runs; a pointer and
          // an int fit in the callback's own storage, where a copied Ref would be allocated.
          .OnComplete([screen, earnedCurrencyAmount] {
            // Looked up when the count ends, not when it starts, so particles that have gone by
            // then are skipped.
            UI_FinishParticles* particles = screen->ui_FinishParticles.get();
            if (earnedCurrencyAmount > 0 && particles) particles->ActivateParticles();
          });
}

void UI_FinishScreen::SetEarnedText(std::string_view number) {
  engine::TextLabel* label = earnedCurrencyLabel.get();
  if (!label) return;
  engine::StringBuilder& builder = engine::StringBuilder::Shared();
  builder.Clear().Append('+').Append(number).Append(spriteText);
  builder.CopyTo(label->text);
}

void UI_FinishScreen::SetPlusMoneyText(float amount) {
  engine::TextLabel* label = earnedCurrencyLabel.get();
  if (!label) return;
  engine::StringBuilder& builder = engine::StringBuilder::Shared();
  builder.Clear().Append('+').AppendTruncated(amount).Append(spriteText);
  builder.CopyTo(label->text);
}

engine::Routine UI_FinishScreen::_ShowContinueButton(float delay) {
  co_await engine::WaitForSeconds(delay);
  Show(continueButton.get(), true);
  Restart(continueButtonShowAnimation);
}

// Undoes a show in any branch, so it hides the elements of all of them and needs no knowledge of
// which one ran.
void UI_FinishScreen::ResetScreen() {
  if (engine::Image* background = finishBackgroundImage.get()) {
    TalvrinExtensions::SetAlpha(*background, 0);
    Show(background, false);
  }
  Show(levelCompleteLabel.get(), false);
  Show(continueButton.get(), false);
  Show(tryAgain.get(), false);
  // Killed before the text is set, or a count still running would write its next value over the
  // zero.
  earnedCurrencyAnimationTween.Kill();
  SetEarnedText("0");
  Show(earnedCurrencyLabel.get(), false);
  if (UI_FinishParticles* particles = ui_FinishParticles.get()) particles->ResetParticles();
  UIScreen::ResetScreen();
}

// Takes away the button and the particles only; the reload itself is not started here.
void UI_FinishScreen::ReloadSceneButtonPressed() {
  Show(continueButton.get(), false);
  if (UI_FinishParticles* particles = ui_FinishParticles.get()) particles->DisableParticles();
}

}  // namespace game
