/*
 * Boots a game whose bonus list holds one generated level, then checks how its keyboard scores
 * presses, charges energy, ends and books the result. SetUp prepares the level and the save record
 * before the boot and swaps in a known melody after it. The tests start play with one tap, which
 * counts as no note, and then step frames until keys light. Results are read back from the
 * keyboard, the level logic, the gameplay screen, the record in memory and the analytics file.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "game/app/PlaySession.h"
#include "game/level/BonusKeyboard.h"
#include "game/level/BonusPianoKey.h"
#include "game/levelgen/LevelGenerator.h"
#include "game/progression/SaveSystem.h"
#include "game/ui/UIManager.h"
#include "game/ui/UI_GameplayScreen.h"
#include "support/PlayFixture.h"

namespace {

// A bonus level from the generator, played by pressing where keys are on the screen. The
// melody is set by the test: keys 0, 2, 4, 6, 0, 2 (never one key twice in a row).
class BonusLevelTest : public testsupport::PlayFixture {
 protected:
  // The order matters. The level text has to sit under its path before Load can find it, and the
  // record has to be saved before Boot, which chooses the level from it. A counter equal to
  // bonusLevelEvery makes a bonus level due. The melody is replaced last, once the keyboard exists
  // and before a tap starts it.
  void SetUp() override {
    game::BonusRecipe recipe{.name = "Bonus Test", .seed = 9, .notes = 6, .startInterval = 0.5f, .endInterval = 0.5f};
    app_->assets().LoadFromText("levels/bonus_test.prefab.json", game::GenerateBonusLevel(recipe).dump());
    settings_->BonusLevelsList = {app_->assets().Load<game::LevelLogic>("levels/bonus_test.prefab.json")};
    game::PlayerSavesData record = game::PlayerSavesData::CreateNewSavesData();
    record.Standard_Levels_Completed_After_Bonus = settings_->bonusLevelEvery;
    game::SaveSystem::SavePlayer(record);
    engine::LogCapture quiet;
    ASSERT_TRUE(app_->Boot());
    Frames(1);
    keyboard_ = world().FindObjectOfType<game::BonusKeyboard>();
    ASSERT_NE(keyboard_, nullptr);
    // Keys 1, 3 and 5 are not in this melody, so a test can press 3 or 5 as a wrong key whichever
    // note is lit.
    keyboard_->melody = {0, 2, 4, 6, 0, 2};
  }

  game::LevelLogic& logic() { return *game::LevelLogic::Instance; }
  engine::Image* ProgressBar() { return game::UIManager::Instance->ui_GameplayScreen->levelProgressBarImage.get(); }
  game::BonusPianoKey* KeyNumber(int index) { return keyboard_->keys[static_cast<std::size_t>(index)].get(); }

  // A tap at a key's place on the screen: down this frame, up the next.
  void Tap(const game::BonusPianoKey& key) {
    engine::Vector3 at = engine::Camera::main(world())->WorldToScreenPoint(key.PressPosition());
    script_ = std::make_shared<engine::ScriptedInput>();
    float now = world().time.unscaledTime;
    // The release is stamped just after the press, so it comes due one frame later. The two frames
    // below deliver both, and the source is then removed so that it adds nothing to later input.
    script_->Down(now, at.x, at.y).Up(now + 0.001f);
    world().input.AddSource(script_);
    Frames(2);
    world().input.RemoveSource(script_.get());
  }
  void TapAnywhere() { Tap(*KeyNumber(0)); }
  // On a timeout the assertion fails and returns from this helper, not from the test that called
  // it.
  void UntilLit(int limit = 90) {
    for (int i = 0; i < limit && !keyboard_->litKey(); ++i) Frames(1);
    ASSERT_NE(keyboard_->litKey(), nullptr);
  }
  // Hits every note of the melody as it lights.
  void PlayEveryNote() {
    // The loop ends with the keyboard, whether the notes or the energy ran out, so a caller checks
    // notesHit() to know that the whole melody was played.
    while (!keyboard_->finished()) {
      if (game::BonusPianoKey* lit = keyboard_->litKey()) {
        Tap(*lit);
      } else {
        Frames(1);
      }
    }
  }
  // The file holds one JSON object per line, in the order written, so back() is the latest event.
  // A missing file gives an empty list, and a malformed line makes parse throw.
  std::vector<nlohmann::json> Analytics() {
    std::ifstream in(data_.Path() / "analytics.jsonl");
    std::vector<nlohmann::json> events;
    for (std::string line; std::getline(in, line);) events.push_back(nlohmann::json::parse(line));
    return events;
  }

  game::BonusKeyboard* keyboard_ = nullptr;
  std::shared_ptr<engine::ScriptedInput> script_;
};

// Which presses cost energy: only a press on another key while one is lit. A tap between notes
// or a second tap on the key just hit is not a mistake.
enum class Press { LitKey, OtherKeyWhileLit, BetweenNotes, JustHitAgain, JustHitWhileTheNextIsLit };
struct PressCase {
  const char* name;
  Press press;
  int points;
  float energy;  // change of the bar
};

// GoogleTest finds this overload by itself and prints the case's name in a failure instead of its
// raw bytes.
void PrintTo(const PressCase& c, std::ostream* out) { *out << c.name; }

class BonusPressTest : public BonusLevelTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(BonusPressTest, OnlyAWrongKeyWhileOneIsLitCosts) {
  const PressCase& c = GetParam();
  TapAnywhere();
  EXPECT_EQ(logic().scores, 0) << "the start press is not a note";
  UntilLit();
  game::BonusPianoKey* target = nullptr;
  switch (c.press) {
    case Press::LitKey: target = keyboard_->litKey(); break;
    case Press::OtherKeyWhileLit: target = KeyNumber(3); break;
    // Hitting the lit key puts its light out, and the next note is not due yet, so key 5 is
    // pressed while nothing is lit.
    case Press::BetweenNotes:
      Tap(*keyboard_->litKey());
      target = KeyNumber(5);
      break;
    case Press::JustHitAgain:
      target = keyboard_->litKey();
      Tap(*target);
      break;
    // The melody opens with 0, 2, so key 0 is pressed again while key 2 is lit. Any other unlit
    // key would cost a third of the bar here, but the key just hit is excused.
    case Press::JustHitWhileTheNextIsLit:
      target = keyboard_->litKey();
      Tap(*target);
      UntilLit();
      ASSERT_NE(keyboard_->litKey(), target);
      break;
  }
  ASSERT_NE(target, nullptr);
  // Both values are read after the switch, so a set-up tap is not counted. In JustHitAgain the
  // first tap earns its 10 points before this line, and only the second, worth 0, is measured.
  float energy = logic().energyPercent;
  int score = logic().scores;
  Tap(*target);
  EXPECT_EQ(logic().scores - score, c.points);
  EXPECT_NEAR(logic().energyPercent - energy, c.energy, 1e-5);
  EXPECT_FALSE(keyboard_->finished());
}

// Energy is a share of the full bar: a hit gives back a twentieth and a wrong key takes a third.
// The names become test name suffixes, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Presses, BonusPressTest,
                         ::testing::Values(PressCase{"LitKey", Press::LitKey, 10, 0.05f},
                                           PressCase{"OtherKeyWhileLit", Press::OtherKeyWhileLit, 0, -1.0f / 3.0f},
                                           PressCase{"BetweenNotes", Press::BetweenNotes, 0, 0},
                                           PressCase{"JustHitAgain", Press::JustHitAgain, 0, 0},
                                           PressCase{"JustHitWhileTheNextIsLit", Press::JustHitWhileTheNextIsLit, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BonusLevelTest, NothingLightsBeforeTheFirstPress) {
  EXPECT_EQ(manager().currentLevelProperties().Type, game::LoadedLevelProperties::LevelType::Bonus);
  EXPECT_FLOAT_EQ(game::UIManager::Instance->ui_GameplayScreen->energyBarFillImage->fillAmount, logic().energyPercent)
      << "the bar shows the level's energy from the start";
  Frames(60);
  EXPECT_EQ(keyboard_->litKey(), nullptr);
  TapAnywhere();
  EXPECT_EQ(manager().currentControlState, game::GameManager::ControlState::TapOn);
}

TEST_F(BonusLevelTest, ANoteLetGoByCostsASmallerShare) {
  TapAnywhere();
  UntilLit();
  game::BonusPianoKey* missed = keyboard_->litKey();
  // Energy is sampled while the note is still lit. The loop below stops on the first frame where
  // the light has gone out or moved on, so the difference is the cost of a single miss.
  float energy = logic().energyPercent;
  while (keyboard_->litKey() == missed) Frames(1);
  EXPECT_NEAR(logic().energyPercent, energy - keyboard_->missedNoteCost, 1e-5);
  EXPECT_LT(keyboard_->missedNoteCost, keyboard_->missCost);
}

TEST_F(BonusLevelTest, TheMelodyPlayedToItsEndIsWonAndFillsTheProgressBar) {
  game::PlaySession session(world());
  TapAnywhere();
  engine::Image* bar = ProgressBar();
  PlayEveryNote();
  EXPECT_EQ(keyboard_->notesHit(), 6);
  EXPECT_FLOAT_EQ(bar->fillAmount, 1.0f) << "a won end fills the bar";
  EXPECT_GE(game::UIManager::Instance->ui_GameplayScreen->progress(), 1.0f) << "and completes the next-level marker";

  // The level ends some frames after the keyboard does, so the session is asked after each frame
  // until it reports the end, for at most 70 frames.
  std::optional<game::LevelEnd> end;
  for (int i = 0; i < 70 && !end; ++i) {
    Frames(1);
    end = session.AfterFrame();
  }
  ASSERT_TRUE(end);
  EXPECT_EQ(end->result, "win");
  EXPECT_TRUE(manager().currentLevelProperties().Player_Won);
  EXPECT_EQ(game::GameManager::playerSavesData->Completed_Bonus_Levels_Count, 1);
}

TEST_F(BonusLevelTest, TheProgressBarFollowsTheMelody) {
  TapAnywhere();
  engine::Image* bar = ProgressBar();
  float total = keyboard_->totalSeconds();
  float started = world().time.time;
  while (world().time.time - started < total / 2) {
    if (game::BonusPianoKey* lit = keyboard_->litKey()) {
      Tap(*lit);
    } else {
      Frames(1);
    }
  }
  // A tap takes two frames, so the loop can run slightly past the half. The tolerance covers that.
  EXPECT_NEAR(bar->fillAmount, 0.5f, 0.05f);
  EXPECT_NEAR(keyboard_->progress(), bar->fillAmount, 1e-6);
}

// Idle play runs the bar dry before the melody ends: the level is lost, yet booked as a bonus
// level like any other.
TEST_F(BonusLevelTest, WatchingWithoutPlayingEmptiesTheBarAndLoses) {
  game::PlaySession session(world());
  TapAnywhere();
  std::optional<game::LevelEnd> end;
  for (int i = 0; i < 60 * 10 && !end; ++i) {
    Frames(1);
    end = session.AfterFrame();
  }
  ASSERT_TRUE(end);
  EXPECT_LT(keyboard_->currentNote(), static_cast<int>(keyboard_->melody.size())) << "before the melody's end";
  // The exact comparison holds because energy stops at zero instead of going below it.
  EXPECT_EQ(logic().energyPercent, 0.0f);
  EXPECT_EQ(end->result, "lose");
  EXPECT_FALSE(manager().currentLevelProperties().Player_Won);
  // The counters move as after a win. The standard count returns to 0, so a lost bonus level is
  // not due again straight away.
  EXPECT_EQ(game::GameManager::playerSavesData->Completed_Bonus_Levels_Count, 1);
  EXPECT_EQ(game::GameManager::playerSavesData->Standard_Levels_Completed_After_Bonus, 0);
  auto events = Analytics();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["event"], "level_finish");
  EXPECT_EQ(events.back()["parameters"]["result"], "lose");
}

TEST_F(BonusLevelTest, WrongKeysEmptyingTheBarEndTheChallengeEarly) {
  TapAnywhere();
  UntilLit();
  // The bar starts at 0.5. The first wrong key takes a third and leaves about 0.17, which cannot
  // pay for another third, so the second one ends the challenge.
  Tap(*KeyNumber(3));
  Tap(*KeyNumber(5));
  EXPECT_TRUE(keyboard_->finished()) << "half a bar pays for one wrong key and part of a second";
  // The keyboard is finished at once but the level only after a delay, which these frames cover.
  Frames(62);
  EXPECT_TRUE(manager().currentLevelProperties().Level_Is_Finished);
  EXPECT_FALSE(manager().currentLevelProperties().Player_Won);
}

}  // namespace
