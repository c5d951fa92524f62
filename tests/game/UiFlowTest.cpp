/*
 * Drives the real interface through whole levels: launch screen, play, finish screen, and the
 * faded transition that reloads the scene. Tests set up the level, the settings and the saved
 * record, call Start, then press buttons by hierarchy path or hold the simulated finger, and
 * advance the world in frames of 1/60 s. Checks read the screens' own objects between frames, so
 * many of them pin down timing. The interface survives a scene reload, and several tests keep
 * references to its parts across one. Waiting loops have a frame limit, so a missing event ends in
 * a failed check, not a hang.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/particles/ParticleSystem.h"
#include "engine/render/Material.h"
#include "engine/tween/TweenComponent.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/TextLabel.h"
#include "game/level/BonusKeyboard.h"
#include "game/levelgen/LevelGenerator.h"
#include "game/progression/SaveSystem.h"
#include "game/ui/UIManager.h"
#include "game/ui/UI_CreativesHand.h"
#include "game/ui/UI_CurrencyAmount.h"
#include "game/ui/UI_FinishParticles.h"
#include "game/ui/UI_FinishScreen.h"
#include "game/ui/UI_GameplayScreen.h"
#include "game/ui/UI_LaunchScreen.h"
#include "game/ui/UI_ScenesTransition.h"
#include "support/PlayFixture.h"

using game::UIManager;
using testing::HasSubstr;

namespace {

// The real UI over a test level, driven frame by frame.
class UiFlowTest : public testsupport::PlayFixture {
 protected:
  // Dereferences the instance unchecked, so this and the screen accessors below may be used only
  // once the interface exists, which in these tests means after Start.
  UIManager& ui() { return *UIManager::Instance; }
  game::UI_FinishScreen& finish() { return *ui().ui_FinishScreen; }
  game::UI_GameplayScreen& gameplay() { return *ui().ui_GameplayScreen; }
  game::UI_LaunchScreen& launch() { return *ui().ui_LaunchScreen; }
  game::UI_ScenesTransition& transition() { return *ui().ui_ScenesTransition; }
  // Null counts as not shown, as does an object under an inactive parent. Whether the canvas is
  // enabled plays no part, so tests check canvases separately.
  bool Shown(const engine::Component* c) { return c && c->gameObject().activeInHierarchy(); }
  bool Shown(const engine::GameObject* o) { return o && o->activeInHierarchy(); }
  // Frames of 1/60 s until `seconds` have passed since `since` (unscaled time).
  void Until(float since, float seconds) {
    while (world().time.unscaledTime < since + seconds - 1e-4f) Frames(1);
  }
  bool Click(const char* path) { return engine::EventSystem::Click(world(), path); }
};

TEST_F(UiFlowTest, LaunchScreenStartsPlayAndTheGameplayScreenComesIn) {
  // A long row of keys keeps the level from ending while the screens are being checked.
  Start(std::string(60, 'W'));
  EXPECT_TRUE(launch().canvas()->enabled());
  EXPECT_TRUE(Shown(launch().startGameplayButton.get()));
  EXPECT_TRUE(Shown(launch().title.get()));
  EXPECT_TRUE(Shown(launch().currencyLabel())) << "the game shows coins";
  EXPECT_EQ(launch().currencyLabel()->text, "0 <sprite=0>");
  EXPECT_FALSE(gameplay().canvas()->enabled());
  EXPECT_EQ(gameplay().currentLevelNumber->text, "1");
  EXPECT_EQ(gameplay().nextLevelNumber->text, "2");

  ASSERT_TRUE(Click("UI(Clone)/Launch Screen/Start Button"));
  // No frame has run since the click: the control state and the screens change within the click
  // itself.
  EXPECT_EQ(manager().currentControlState, game::GameManager::ControlState::TapOn);
  EXPECT_FALSE(Shown(launch().startGameplayButton.get())) << "the button goes at once";
  EXPECT_TRUE(Shown(launch().title.get())) << "the title leaves through its hide tweens";
  EXPECT_TRUE(gameplay().canvas()->enabled());
  EXPECT_TRUE(Shown(gameplay().energyBarParent.get()));
  EXPECT_FALSE(Shown(gameplay().levelProgressParent.get())) << "the progress group comes after 0.5 s";
  // 32 frames are about 0.53 s, just past the half second after which the progress group appears.
  Frames(32);
  EXPECT_TRUE(Shown(gameplay().levelProgressParent.get()));
}

TEST_F(UiFlowTest, GameplayShowRoutineIsStoppedByAnEarlyHide) {
  Start(std::string(60, 'W'));
  Click("UI(Clone)/Launch Screen/Start Button");
  Frames(10);
  gameplay().HideScreen();  // a finish booked within half a second
  // With the 10 frames before the hide this makes about 0.83 s, well past the half second at which
  // a routine still running would have shown the group.
  Frames(40);
  EXPECT_FALSE(Shown(gameplay().levelProgressParent.get())) << "the routine's second step never ran";
}

TEST_F(UiFlowTest, ProgressBarCompletesOnceAndStaysComplete) {
  Start(std::string(60, 'W'));
  engine::Image& next = *gameplay().nextLevelImage;
  // A copy, because next is a reference to the live image, whose colour is about to change.
  engine::Color before = next.color;
  gameplay().ProgressBarUI(0.5f);
  EXPECT_FLOAT_EQ(gameplay().levelProgressBarImage->fillAmount, 0.5f);
  gameplay().ProgressBarUI(1.0f);
  // Half a second for the marker's colour to reach its target.
  Frames(30);
  engine::Color target = gameplay().currentLevelImage->color;
  EXPECT_NEAR(next.color.r, target.r, 1e-4) << "the marker took the current level's colour";
  EXPECT_NEAR(next.color.g, target.g, 1e-4);
  EXPECT_NEAR(next.color.b, target.b, 1e-4);
  EXPECT_NE(next.color, before);
  gameplay().ProgressBarUI(0.3f);
  EXPECT_FLOAT_EQ(gameplay().levelProgressBarImage->fillAmount, 1.0f) << "a complete bar stays complete";
  // Initialising is what releases a completed bar: the fill returns to zero and the marker to its
  // first colour.
  gameplay().InitializeScreen();
  EXPECT_FLOAT_EQ(gameplay().levelProgressBarImage->fillAmount, 0.0f);
  EXPECT_EQ(next.color, before);
}

TEST_F(UiFlowTest, PlayFillsTheProgressBarToTheEnd) {
  Start("WWWWWWWWWWWWWWWWWWWW");
  Click("UI(Clone)/Launch Screen/Start Button");
  // Key 10 of 20 is halfway along, hence the expected progress of 0.5.
  WalkTo(10);
  EXPECT_NEAR(gameplay().progress(), 0.5f, 0.02f);
  WalkTo(20);
  Frames(2);
  EXPECT_GE(gameplay().progress(), 1.0f);
}

TEST_F(UiFlowTest, WonLevelShowsTheTitleCountsTheRewardAndOffersToContinue) {
  Start("WWWWW");
  level()->scores = 250;  // earns 25 coins at the end
  Click("UI(Clone)/Launch Screen/Start Button");
  WalkTo(5);
  Frames(1);
  EXPECT_EQ(ui().earnedCurrencyAmount(), 25) << "earned when the end begins";
  // Waits at most 120 frames, or two seconds, for the finish screen; the assertion after the loop
  // tells arrival from running out of frames.
  for (int i = 0; i < 120 && !finish().canvas()->enabled(); ++i) Frames(1);
  ASSERT_TRUE(finish().canvas()->enabled());
  // The times below are measured from this moment in unscaled time.
  float shown = world().time.unscaledTime;
  EXPECT_EQ(game::GameManager::playerSavesData->Currency_Amount, 25) << "booked into the record";
  // Loaded afresh through the save system, so this checks the stored record and not the one in
  // memory.
  EXPECT_EQ(game::SaveSystem::LoadPlayer()->Currency_Amount, 25) << "and saved";
  EXPECT_EQ(finish().levelCompleteLabel->text, "<size=70>LEVEL 1</size>\nCOMPLETED!");
  EXPECT_TRUE(Shown(finish().levelCompleteLabel.get()));
  EXPECT_FALSE(Shown(finish().earnedCurrencyLabel.get()));
  EXPECT_FALSE(Shown(finish().tryAgain.get()));

  // The reward label is up at +0 by 0.55 s, counting at 1.3 s and complete by 1.85 s. The continue
  // button is still hidden at 1.3 s and must be there by 2.05 s.
  Until(shown, 0.55f);
  EXPECT_TRUE(Shown(finish().earnedCurrencyLabel.get()));
  EXPECT_EQ(finish().earnedCurrencyLabel->text, "+0 <sprite=0>");
  Until(shown, 1.3f);
  EXPECT_THAT(finish().earnedCurrencyLabel->text, testing::Not("+0 <sprite=0>")) << "counting";
  EXPECT_FALSE(Shown(finish().continueButton.get()));
  Until(shown, 1.85f);
  EXPECT_EQ(finish().earnedCurrencyLabel->text, "+25 <sprite=0>");
  EXPECT_TRUE(Shown(finish().ui_FinishParticles.get())) << "the particles fly once the count is done";
  Until(shown, 2.05f);
  EXPECT_TRUE(Shown(finish().continueButton.get()));

  Until(shown, 3.3f);
  EXPECT_EQ(finish().currencyLabel()->text, "25 <sprite=0>") << "the particles refreshed the label";
}

TEST_F(UiFlowTest, WithoutACurrencyTheFinishOffersToContinueSooner) {
  Start("WWWWW");
  ui().currencyType = UIManager::CurrencyType::None;
  // The same score earns 25 coins in the test above, so the reward stays hidden because of the
  // currency type and not for want of earnings.
  level()->scores = 250;
  Click("UI(Clone)/Launch Screen/Start Button");
  WalkTo(5);
  for (int i = 0; i < 120 && !finish().canvas()->enabled(); ++i) Frames(1);
  float shown = world().time.unscaledTime;
  EXPECT_FALSE(Shown(finish().currencyLabel()));
  Until(shown, 0.9f);
  EXPECT_FALSE(Shown(finish().continueButton.get()));
  Until(shown, 1.05f);
  EXPECT_TRUE(Shown(finish().continueButton.get())) << "at 1 s without a reward to count";
  // Long enough to pass the moments at which the reward and its particles appear when there is a
  // currency.
  Until(shown, 2.5f);
  EXPECT_FALSE(Shown(finish().earnedCurrencyLabel.get()));
  EXPECT_FALSE(Shown(finish().ui_FinishParticles.get()));
}

TEST_F(UiFlowTest, BonusFinishShowsTheBonusTitleAndTheRewardWhateverTheOutcome) {
  app_->assets().LoadFromText("levels/bonus_finish.prefab.json",
                              game::GenerateBonusLevel({.name = "Bonus Finish", .seed = 4, .notes = 4}).dump());
  settings_->BonusLevelsList = {app_->assets().Load<game::LevelLogic>("levels/bonus_finish.prefab.json")};
  game::PlayerSavesData record = game::PlayerSavesData::CreateNewSavesData();
  record.Standard_Levels_Completed_After_Bonus = 3;
  // Saved before Start, so that the game finds a record with three standard levels completed since
  // the last bonus.
  game::SaveSystem::SavePlayer(record);
  Start("W");
  // The saved count of 3 now meets the interval of 3, so the reload below brings the bonus level
  // in place of a standard one.
  settings_->bonusLevelEvery = 3;
  ui().ReloadSceneButton();
  for (int i = 0; i < 60 && manager().currentLevelProperties().Type != game::LoadedLevelProperties::LevelType::Bonus; ++i) Frames(1);
  // The loop also ends when its frames run out, so the level type is asserted before going on.
  ASSERT_EQ(manager().currentLevelProperties().Type, game::LoadedLevelProperties::LevelType::Bonus);
  ui().AddEarnedCurrency(12);
  // The finish is booked directly, without playing and not as a win; the bonus title must show all
  // the same and the try-again text must not.
  manager().PlayerFinishedLevel(false, true);
  float shown = world().time.unscaledTime;
  EXPECT_EQ(finish().levelCompleteLabel->text, "<size=60>BONUS LEVEL</size>\nCOMPLETED!");
  EXPECT_FALSE(Shown(finish().tryAgain.get()));
  Until(shown, 0.55f);
  EXPECT_TRUE(Shown(finish().earnedCurrencyLabel.get()));
  Until(shown, 1.9f);
  EXPECT_EQ(finish().earnedCurrencyLabel->text, "+12 <sprite=0>");
  Until(shown, 2.05f);
  EXPECT_TRUE(Shown(finish().continueButton.get()));
}

TEST_F(UiFlowTest, DeathOffersATryAgainAndContinueRetries) {
  Put("prefabs/rotating_obstacle.prefab.json", 8, 0.55f);
  Start(std::string(30, 'W'));
  Click("UI(Clone)/Launch Screen/Start Button");
  // Holding the finger makes the character walk, here into the obstacle placed on its path before
  // Start.
  finger_->Hold();
  for (int i = 0; i < 300 && !player()->isDead(); ++i) Frames(1);
  ASSERT_TRUE(player()->isDead());
  // No frame runs between the death and the checks below, so the finish screen must already be up
  // in the frame of the death.
  float shown = world().time.unscaledTime;
  EXPECT_TRUE(finish().canvas()->enabled());
  EXPECT_TRUE(Shown(finish().tryAgain.get()));
  EXPECT_FALSE(Shown(finish().levelCompleteLabel.get()));
  EXPECT_FALSE(Shown(finish().continueButton.get()));
  EXPECT_TRUE(gameplay().canvas()->enabled()) << "a death does not hide the gameplay screen";
  Until(shown, 1.05f);
  EXPECT_TRUE(Shown(finish().continueButton.get()));
  EXPECT_FALSE(Shown(finish().earnedCurrencyLabel.get()));

  // Lifted before the reload, so that no held press reaches the new level while its launch screen
  // is checked.
  finger_->Lift();
  // Taken before the click, so that the count afterwards shows exactly one reload.
  int loads = world().sceneLoadCount();
  ASSERT_TRUE(Click("UI(Clone)/Finish Screen/Continue Button"));
  EXPECT_TRUE(transition().fading());
  EXPECT_FALSE(Shown(finish().continueButton.get()));
  for (int i = 0; i < 60 && world().sceneLoadCount() == loads; ++i) Frames(1);
  EXPECT_EQ(world().sceneLoadCount(), loads + 1);
  EXPECT_EQ(manager().currentLevelProperties().Name, "Test Level") << "the same level again";
  EXPECT_FALSE(finish().canvas()->enabled()) << "reset before the reload";
  EXPECT_TRUE(launch().canvas()->enabled()) << "the new level's launch screen";
}

// What a player sees over two levels in a row: the title in its place on every launch screen,
// the energy bar holding the level's energy before the first key, the coins during play, and
// the score group and energy bar left alone when the finish hides the screen.
TEST_F(UiFlowTest, EveryLevelShowsTheTitleInPlaceTheEnergyAndTheCoins) {
  Start(std::string(12, 'W'));
  settings_->RandomLevelsList = settings_->MainLevelsList;  // the second level is the same one
  // Kept across both passes, which works because the interface is not rebuilt by the reload
  // between them.
  auto& title = *launch().title->GetComponent<engine::RectTransform>();
  // Read from the template, since the live title is moved by its tweens and could not show where
  // it belongs.
  const engine::Vector2 place = manager().uiManagerTemplate->transform().Find("Launch Screen/Title")
                                    ->gameObject().GetComponent<engine::RectTransform>()->anchoredPosition();
  for (int number = 1; number <= 2; ++number) {
    SCOPED_TRACE("level " + std::to_string(number));
    // Two thirds of a second for the title to settle before it is measured.
    Frames(40);
    EXPECT_TRUE(Shown(launch().title.get()));
    EXPECT_NEAR(title.anchoredPosition().x, place.x, 0.5f);
    EXPECT_NEAR(title.anchoredPosition().y, place.y, 0.5f);
    EXPECT_NEAR(title.transform().localScale().x, 1.0f, 1e-3);
    EXPECT_FLOAT_EQ(gameplay().energyBarFillImage->fillAmount, 0.5f) << "the level starts at half a bar";
    // Read again in each pass, because the second level starts with the coins earned in the first.
    int coins = game::GameManager::playerSavesData->Currency_Amount;

    level()->scores = 100;  // earns 10 coins
    ASSERT_TRUE(Click("UI(Clone)/Launch Screen/Start Button"));
    Frames(40);
    EXPECT_FLOAT_EQ(gameplay().energyBarFillImage->fillAmount, level()->energyPercent);
    engine::TextLabel* coinLabel = gameplay().currencyLabel();
    ASSERT_NE(coinLabel, nullptr);
    EXPECT_NE(&coinLabel->gameObject(), gameplay().currency.get()) << "the coins are not the score group";
    EXPECT_TRUE(Shown(coinLabel)) << "the coin counter shows during play";
    EXPECT_EQ(coinLabel->text, std::to_string(coins) + " <sprite=0>");

    WalkTo(12);
    for (int i = 0; i < 120 && !finish().canvas()->enabled(); ++i) Frames(1);
    // A lost level also brings up the finish screen, so the win is asserted before the parts are
    // compared.
    ASSERT_TRUE(manager().currentLevelProperties().Player_Won);
    EXPECT_FALSE(Shown(coinLabel)) << "hidden with the screen";
    EXPECT_TRUE(Shown(gameplay().currency.get())) << "the score group leaves through its own tweens";
    EXPECT_TRUE(Shown(gameplay().energyBarParent.get()));

    // Up to three seconds, as the button of a won level comes about two seconds after the finish
    // screen.
    for (int i = 0; i < 180 && !Shown(finish().continueButton.get()); ++i) Frames(1);
    int loads = world().sceneLoadCount();
    ASSERT_TRUE(Click("UI(Clone)/Finish Screen/Continue Button"));
    for (int i = 0; i < 60 && world().sceneLoadCount() == loads; ++i) Frames(1);
    ASSERT_EQ(world().sceneLoadCount(), loads + 1);
  }
}

// A second request while a transition runs (fading out, or fading in after the load) is
// ignored: one reload, one level start.
TEST_F(UiFlowTest, FurtherReloadRequestsDuringATransitionAreIgnored) {
  Start("WWWWW");
  int loads = world().sceneLoadCount();
  int started = game::GameManager::playerSavesData->Started_Levels_Count;
  ui().ReloadSceneButton();
  // Three frames are 0.05 s, so the next two requests fall inside the 0.2 s fade-out. They come by
  // two routes, the reload button and the transition screen itself.
  Frames(3);
  ui().ReloadSceneButton();
  transition().ShowScreen();
  for (int i = 0; i < 60 && world().sceneLoadCount() == loads; ++i) Frames(1);
  Frames(2);
  ui().ReloadSceneButton();  // during the fade-in
  // One second more, so that a request stored for later instead of dropped would show up as
  // another load.
  Frames(60);
  EXPECT_EQ(world().sceneLoadCount(), loads + 1);
  EXPECT_EQ(game::GameManager::playerSavesData->Started_Levels_Count, started + 1);
  EXPECT_FALSE(transition().canvas()->enabled()) << "faded in";

  // Shows that the block is lifted afterwards; a transition that went on refusing requests would
  // fail here.
  ui().ReloadSceneButton();  // a new request once the transition is over
  for (int i = 0; i < 60 && world().sceneLoadCount() == loads + 1; ++i) Frames(1);
  EXPECT_EQ(world().sceneLoadCount(), loads + 2);
}

TEST_F(UiFlowTest, TransitionFadesOutReloadsAndFadesIn) {
  Start("WWWWW");
  engine::Image& fade = *transition().fadeInOutImage;
  EXPECT_FALSE(Shown(&fade)) << "no fade on the first scene";
  EXPECT_FALSE(transition().canvas()->enabled());

  int loads = world().sceneLoadCount();
  float start = world().time.unscaledTime;
  ui().ReloadSceneButton();
  EXPECT_TRUE(transition().canvas()->enabled());
  // Six frames are 0.1 s, half of the fade, so the alpha must lie strictly between its ends and
  // the load must not have happened yet.
  Frames(6);
  EXPECT_GT(fade.color.a, 0.0f);
  EXPECT_LT(fade.color.a, 1.0f);
  EXPECT_EQ(world().sceneLoadCount(), loads);
  while (world().sceneLoadCount() == loads && world().time.unscaledTime < start + 1) Frames(1);
  float loaded = world().time.unscaledTime - start;
  // The expected time is 0.2 s plus two frames, about 0.233 s; the tolerance of 0.04 s leaves room
  // for roughly two frames either way.
  EXPECT_NEAR(loaded, 0.2f + 2.0f / 60, 0.04f) << "a 0.2 s fade, one frame, then the load";
  EXPECT_TRUE(Shown(&fade));
  EXPECT_GT(fade.color.a, 0.8f) << "the new scene starts covered and fades in";
  // A quarter of a second, enough for the fade-in to finish and switch both the image and the
  // canvas off.
  Frames(15);
  EXPECT_FALSE(Shown(&fade));
  EXPECT_FALSE(transition().canvas()->enabled());
}

TEST_F(UiFlowTest, BonusLevelShowsNoLaunchPartsAndStartsOnTheFirstPress) {
  app_->assets().LoadFromText("levels/bonus_ui.prefab.json",
                              game::GenerateBonusLevel({.name = "Bonus UI", .seed = 3, .notes = 4}).dump());
  settings_->BonusLevelsList = {app_->assets().Load<game::LevelLogic>("levels/bonus_ui.prefab.json")};
  game::PlayerSavesData record = game::PlayerSavesData::CreateNewSavesData();
  record.Standard_Levels_Completed_After_Bonus = 3;
  game::SaveSystem::SavePlayer(record);
  // Start brings up a standard level first; the bonus level comes only with the reload below, once
  // the interval is set to match the saved count.
  Start(std::string(10, 'W'));
  settings_->bonusLevelEvery = 3;
  ui().ReloadSceneButton();
  for (int i = 0; i < 60 && manager().currentLevelProperties().Type != game::LoadedLevelProperties::LevelType::Bonus; ++i) Frames(1);
  ASSERT_EQ(manager().currentLevelProperties().Type, game::LoadedLevelProperties::LevelType::Bonus);
  EXPECT_TRUE(launch().canvas()->enabled());
  EXPECT_FALSE(Shown(launch().startGameplayButton.get()));
  EXPECT_FALSE(Shown(launch().title.get()));
  EXPECT_FALSE(Shown(launch().currencyLabel()));
  // The start button is hidden, so this press goes to no button: holding the finger for two frames
  // is enough to begin play.
  finger_->Hold();
  Frames(2);
  finger_->Lift();
  Frames(2);
  EXPECT_EQ(manager().currentControlState, game::GameManager::ControlState::TapOn);
  EXPECT_TRUE(gameplay().canvas()->enabled());
}

TEST_F(UiFlowTest, CurrencyTexts) {
  Start("WWW");
  game::GameManager::playerSavesData->Currency_Amount = 150;
  std::string text;
  EXPECT_TRUE(ui().GetCurrencyAmountText(text));
  EXPECT_EQ(text, "150 <sprite=0>");
  ui().currencyType = UIManager::CurrencyType::Dollars;
  // An amount of zero still gives a text; only the currency type None makes the call return false.
  game::GameManager::playerSavesData->Currency_Amount = 0;
  EXPECT_TRUE(ui().GetCurrencyAmountText(text));
  EXPECT_EQ(text, "0 <sprite=2>");
  ui().AddEarnedCurrency(7);
  int earned = 0;
  EXPECT_TRUE(ui().PlayerEarnedSomeCurrency(text, earned));
  // The text holds just the currency sign, and the amount comes back separately in earned, which
  // leaves the number to be written by the caller as it counts.
  EXPECT_EQ(text, " <sprite=2>");
  ui().currencyType = UIManager::CurrencyType::None;
  EXPECT_FALSE(ui().GetCurrencyAmountText(text));
  // The string held the sign from the call before, so this shows that it is cleared and not merely
  // left alone.
  EXPECT_EQ(text, "");
  EXPECT_FALSE(ui().PlayerEarnedSomeCurrency(text, earned));
  EXPECT_EQ(earned, 7) << "the amount is given whatever the currency type";
  ui().Initialize();
  EXPECT_EQ(ui().earnedCurrencyAmount(), 0);
}

TEST_F(UiFlowTest, CountingLabels) {
  Start("WWW");
  engine::GameObject& score = *gameplay().currency;
  auto* counting = score.GetComponent<game::UI_CurrencyAmount>();
  auto* label = score.GetComponent<engine::TextLabel>();
  auto* multiplied = score.transform().Find("Multiplied")->gameObject().GetComponent<engine::TextLabel>();
  Frames(1);
  EXPECT_EQ(label->text, "0 <sprite=3>");
  EXPECT_EQ(multiplied->text, "Scores: 00000<size=17><color=\"red\">") << "font size 34 halved";

  level()->scores = 10;
  world().time.maximumDeltaTime = 1;
  // Five steps of 0.02 s at 50 points a second bring the figure to 5.
  for (int i = 0; i < 5; ++i) world().Step(0.02f);
  EXPECT_EQ(label->text, "5 <sprite=3>") << "one per frame at 50 a second";
  // Six more steps would make 11, but the count stops at the score of 10.
  for (int i = 0; i < 6; ++i) world().Step(0.02f);
  EXPECT_EQ(label->text, "10 <sprite=3>");

  level()->scores = 120;
  level()->bonusValue = 2;
  for (int i = 0; i < 200; ++i) world().Step(0.02f);
  // 120 points times 2, padded to five digits. The x2 is written only while the bonus value is
  // above 1, as the texts before and after show.
  EXPECT_EQ(multiplied->text, "Scores: 00240<size=17><color=\"red\">x2");
  level()->bonusValue = 1;
  Frames(1);
  EXPECT_EQ(multiplied->text, "Scores: 00120<size=17><color=\"red\">") << "a lower target is shown at once";

  // With the figures steady, a text written over the label by someone else is replaced, and the
  // label's own size still counts.
  label->text = "999 <sprite=2>";
  multiplied->text.clear();
  // The text's size tag is half the label's own font size, read anew: 40 gives 20 where 34 gave
  // 17.
  multiplied->fontSize = 40;
  Frames(1);
  EXPECT_EQ(label->text, "120 <sprite=3>");
  EXPECT_EQ(multiplied->text, "Scores: 00120<size=20><color=\"red\">");
  (void)counting;
}

TEST_F(UiFlowTest, HandOverlayFollowsPressesOnlyWhileSwitchedOn) {
  Start(std::string(60, 'W'));
  game::UI_CreativesHand& hand = *ui().ui_CreativesHand;
  finger_->Hold();
  Frames(3);
  finger_->Lift();
  Frames(30);
  EXPECT_FALSE(Shown(hand.handImage.get())) << "off by default";

  // Switched on while the level runs; the next press is followed without a restart.
  ui().showCreativesHand = true;
  engine::Image& picture = *hand.handImage;
  finger_->Hold();
  Frames(1);
  EXPECT_TRUE(Shown(&picture));
  EXPECT_TRUE(hand.canvas()->enabled());
  Frames(2);
  EXPECT_GT(picture.color.a, 0.0f);
  // Three frames after the press only 0.05 s of the 0.3 s fade has passed.
  EXPECT_LT(picture.color.a, 0.5f) << "fading in over 0.3 s";
  Frames(20);
  EXPECT_NEAR(picture.transform().localScale().x, 0.7f, 0.02f) << "sunk 0.1 s after the press";
  EXPECT_EQ(hand.handShadow->effectDistance, game::UI_CreativesHand::handDownShadowDistance);
  finger_->Lift();
  Frames(12);
  EXPECT_NEAR(picture.transform().localScale().x, 1.0f, 0.02f) << "lifted back";
  // The canvas must stay on until the picture has faded, so this waits another half second after
  // the lift.
  Frames(30);
  EXPECT_FALSE(hand.canvas()->enabled()) << "faded out, the canvas goes off";
}

TEST_F(UiFlowTest, HandLiftsAgainAfterAReloadWithTheFingerHeld) {
  Start(std::string(60, 'W'));
  game::UI_CreativesHand& hand = *ui().ui_CreativesHand;
  // Copied while the hand is still lifted; this is the value that the reload must not lose.
  const engine::Vector2 lifted = hand.handShadow->effectDistance;
  // If both distances were equal, the checks after the reload would prove nothing.
  ASSERT_NE(lifted, game::UI_CreativesHand::handDownShadowDistance);
  ui().showCreativesHand = true;
  finger_->Hold();
  Frames(30);
  ASSERT_EQ(hand.handShadow->effectDistance, game::UI_CreativesHand::handDownShadowDistance);
  int loads = world().sceneLoadCount();
  ui().ReloadSceneButton();
  for (int i = 0; i < 60 && world().sceneLoadCount() == loads; ++i) Frames(1);
  // The shadow is in its sunk position when the screen initialises again. Taking the current
  // distance as the lifted one at that point would leave the hand sunk for good.
  EXPECT_EQ(hand.liftedShadowDistance(), lifted);
  EXPECT_EQ(hand.handShadow->effectDistance, lifted) << "restored when the screen initialises";
  finger_->Lift();
  // The late release must not move the shadow away from its lifted distance either.
  Frames(30);
  EXPECT_EQ(hand.handShadow->effectDistance, lifted);
}

}  // namespace
