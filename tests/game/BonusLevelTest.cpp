/*
 * Boots the game with a generated bonus level, plays it through simulated taps, and checks
 * scoring, energy, sound, progress and the saved result. SetUp makes the bonus level due, replaces
 * its melody and finds the keyboard; the tests then make a start press, step frames until a key
 * lights, and tap keys through the same input path each time. Sounded notes land in a recording
 * sink, and boot messages are kept for the tests about note names. The last test stands apart from
 * the fixture and reads the shipped level files directly from disk.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/midi/Melody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/app/PlaySession.h"
#include "game/level/BonusKeyboard.h"
#include "game/level/BonusPianoKey.h"
#include "game/levelgen/LevelGenerator.h"
#include "game/progression/AudioManager.h"
#include "game/progression/SaveSystem.h"
#include "game/ui/UIManager.h"
#include "game/ui/UI_GameplayScreen.h"
#include "game/ui/UI_LaunchScreen.h"
#include "support/PlayFixture.h"
#include "support/RecordingSink.h"

namespace {

// A bonus level from the generator, played by pressing where keys are on the screen. The
// melody is set by the test: keys 0, 2, 4, 6, 0, 2 (never one key twice in a row). What the
// keys sound goes to a recording sink.
class BonusLevelTest : public testsupport::PlayFixture {
 protected:
  BonusLevelTest() {
    // Audio is reached through static calls, so its state outlives one test; resetting it and
    // installing this test's own sink keeps notes from one test out of the next.
    engine::Audio::ResetForTests();
    engine::Audio::SetSink(&sink_);
  }
  // Runs before sink_ and the base fixture are destroyed, so nothing that sounds during their
  // teardown can reach a dead sink.
  ~BonusLevelTest() override { engine::Audio::SetSink(nullptr); }

  // A test's change to the generated level file before it loads.
  virtual void Edit(nlohmann::ordered_json&) {}

  void SetUp() override {
    game::BonusRecipe recipe{.name = "Bonus Test", .seed = 9, .notes = 6, .startInterval = 0.5f, .endInterval = 0.5f};
    nlohmann::ordered_json level = game::GenerateBonusLevel(recipe);
    // SetUp runs after construction, so a derived fixture's override is the one called. The edit
    // has to come before the dump on the next line, which is what the asset loader receives.
    Edit(level);
    app_->assets().LoadFromText("levels/bonus_test.prefab.json", level.dump());
    // With a single entry in the list, the bonus level that gets loaded can only be this one.
    settings_->BonusLevelsList = {app_->assets().Load<game::LevelLogic>("levels/bonus_test.prefab.json")};
    game::PlayerSavesData record = game::PlayerSavesData::CreateNewSavesData();
    // A count equal to bonusLevelEvery makes a bonus level due. It must be saved before Boot,
    // which picks the level to open.
    record.Standard_Levels_Completed_After_Bonus = settings_->bonusLevelEvery;
    game::SaveSystem::SavePlayer(record);
    // Has to exist before Boot to catch what loading logs; the entries are copied out because the
    // capture ends with SetUp.
    engine::LogCapture quiet;
    ASSERT_TRUE(app_->Boot());
    Frames(1);
    bootLog_ = quiet.Entries();
    keyboard_ = world().FindObjectOfType<game::BonusKeyboard>();
    ASSERT_NE(keyboard_, nullptr);
    // These are indexes into keys, which lists the white keys first: 0, 2, 4 and 6 are C4, E4, G4
    // and B4. Keys 3 (F4) and 5 (A4) are never in the melody, so the tests can use them as wrong
    // keys at any time.
    keyboard_->melody = {0, 2, 4, 6, 0, 2};
  }

  game::LevelLogic& logic() { return *game::LevelLogic::Instance; }
  engine::Image* ProgressBar() { return game::UIManager::Instance->ui_GameplayScreen->levelProgressBarImage.get(); }
  game::BonusPianoKey* KeyNumber(int index) { return keyboard_->keys[static_cast<std::size_t>(index)].get(); }

  // A tap at a key's place on the screen: down this frame, up the next.
  void Tap(const game::BonusPianoKey& key) {
    // The key's world position goes through the main camera, so the tap is hit-tested from screen
    // coordinates like a real one.
    engine::Vector3 at = engine::Camera::main(world())->WorldToScreenPoint(key.PressPosition());
    script_ = std::make_shared<engine::ScriptedInput>();
    float now = world().time.unscaledTime;
    // The release is stamped just after the press, and the two frames below give the game time to
    // see both. Times are unscaled, so they don't depend on the game's time scale.
    script_->Down(now, at.x, at.y).Up(now + 0.001f);
    world().input.AddSource(script_);
    Frames(2);
    // Removal is by raw pointer, so script_ must still own the source here; the next tap replaces
    // it only after this one is unregistered.
    world().input.RemoveSource(script_.get());
  }
  // The first press only starts the level. It lands on key 0, which is also the melody's first
  // note, yet it scores nothing.
  void TapAnywhere() { Tap(*KeyNumber(0)); }
  // Returns at once if a key is already lit. The frame limit turns a keyboard that never lights
  // into a failed assertion instead of an endless wait.
  void UntilLit(int limit = 90) {
    for (int i = 0; i < limit && !keyboard_->litKey(); ++i) Frames(1);
    ASSERT_NE(keyboard_->litKey(), nullptr);
  }
  // Hits every note of the melody as it lights.
  void PlayEveryNote() {
    // Needs the start press first: until then nothing lights and the melody can't finish, so this
    // loop would not end.
    while (!keyboard_->finished()) {
      if (game::BonusPianoKey* lit = keyboard_->litKey()) {
        Tap(*lit);
      } else {
        Frames(1);
      }
    }
  }
  // Reads one JSON object per line. A file that can't be opened gives an empty list, so callers
  // check for that before taking the last event.
  std::vector<nlohmann::json> Analytics() {
    std::ifstream in(data_.Path() / "analytics.jsonl");
    std::vector<nlohmann::json> events;
    for (std::string line; std::getline(in, line);) events.push_back(nlohmann::json::parse(line));
    return events;
  }

  game::BonusKeyboard* keyboard_ = nullptr;
  std::shared_ptr<engine::ScriptedInput> script_;
  testsupport::RecordingSink sink_;
  std::vector<engine::LogEntry> bootLog_;
};

// Which presses cost energy: only a press on another key while one is lit. A tap between notes
// or a second tap on the key just hit is not a mistake. Every press, right or wrong, sounds the
// pressed key's own note on the piano.
enum class Press { LitKey, OtherKeyWhileLit, BetweenNotes, JustHitAgain, JustHitWhileTheNextIsLit };
// Points and energy are the changes made by the last press alone, not totals; the presses that set
// the scene are left out.
struct PressCase {
  const char* name;
  Press press;
  int points;
  float energy;  // change of the bar
  const char* note;  // what the pressed key sounds
};

// GoogleTest finds this by argument lookup and prints the case name in failures instead of the
// struct's raw bytes.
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
    case Press::BetweenNotes:
      // Hitting the lit key puts it out, and the next note has not lit yet when key 5 is pressed,
      // so the press falls in the gap.
      Tap(*keyboard_->litKey());
      target = KeyNumber(5);
      break;
    case Press::JustHitAgain:
      // Remembered before the tap, because litKey() no longer returns this key once it has been
      // hit.
      target = keyboard_->litKey();
      Tap(*target);
      break;
    case Press::JustHitWhileTheNextIsLit:
      target = keyboard_->litKey();
      Tap(*target);
      UntilLit();
      // Key 2 is lit by now while target is still key 0. Another key is lit, but the press on the
      // key just hit must stay free.
      ASSERT_NE(keyboard_->litKey(), target);
      break;
  }
  ASSERT_NE(target, nullptr);
  float energy = logic().energyPercent;
  int score = logic().scores;
  // The start press and any scene-setting taps have sounded too. Clearing here, and reading energy
  // and score just above, leaves only the final press to be measured.
  sink_.notes.clear();
  Tap(*target);
  EXPECT_EQ(logic().scores - score, c.points);
  EXPECT_NEAR(logic().energyPercent - energy, c.energy, 1e-5);
  EXPECT_FALSE(keyboard_->finished());
  ASSERT_EQ(sink_.notes.size(), 1u) << "one note a press";
  EXPECT_EQ(engine::midi::NoteName(sink_.notes[0].pitch), c.note);
  EXPECT_EQ(sink_.notes[0].channel, engine::Audio::kPianoChannel);
}

// The first lit key is key 0, hence C4 in three of the cases. The lambda turns each case's name
// into the test's suffix, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Presses, BonusPressTest,
                         ::testing::Values(PressCase{"LitKey", Press::LitKey, 10, 0.05f, "C4"},
                                           PressCase{"OtherKeyWhileLit", Press::OtherKeyWhileLit, 0, -1.0f / 3.0f, "F4"},
                                           PressCase{"BetweenNotes", Press::BetweenNotes, 0, 0, "A4"},
                                           PressCase{"JustHitAgain", Press::JustHitAgain, 0, 0, "C4"},
                                           PressCase{"JustHitWhileTheNextIsLit", Press::JustHitWhileTheNextIsLit, 0, 0, "C4"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BonusLevelTest, NothingLightsBeforeTheFirstPress) {
  EXPECT_EQ(manager().currentLevelProperties().Type, game::LoadedLevelProperties::LevelType::Bonus);
  EXPECT_FLOAT_EQ(game::UIManager::Instance->ui_GameplayScreen->energyBarFillImage->fillAmount, logic().energyPercent)
      << "the bar shows the level's energy from the start";
  // Waiting without a press shows that time alone does not start the melody.
  Frames(60);
  EXPECT_EQ(keyboard_->litKey(), nullptr);
  TapAnywhere();
  EXPECT_EQ(manager().currentControlState, game::GameManager::ControlState::TapOn);
}

TEST_F(BonusLevelTest, TheLaunchScreensSoundButtonStaysOffTheKeyboard) {
  engine::GameObject* button = game::UIManager::Instance->ui_LaunchScreen->soundButton.get();
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->GetComponent<engine::Image>()->enabled()) << "drawn over the level";
  EXPECT_FALSE(button->GetComponent<engine::Button>()->enabled()) << "it would take the starting tap";
}

TEST_F(BonusLevelTest, ANoteLetGoByCostsASmallerShare) {
  TapAnywhere();
  UntilLit();
  game::BonusPianoKey* missed = keyboard_->litKey();
  // No key is pressed after this reading, so the drop measured below comes from the one note that
  // was let go by.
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

  std::optional<game::LevelEnd> end;
  // The session reports the end some frames after the last note, so it is polled after each frame,
  // up to a limit.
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
    // Lit notes are hit on the way so that missed ones don't drain the energy and end the level
    // before the halfway mark.
    if (game::BonusPianoKey* lit = keyboard_->litKey()) {
      Tap(*lit);
    } else {
      Frames(1);
    }
  }
  // A tap steps two frames, so the loop can overshoot the half slightly; the tolerance covers
  // that.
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
  // An exact comparison: the bar has to stop at zero and not go below it, whatever the last missed
  // note cost.
  EXPECT_EQ(logic().energyPercent, 0.0f);
  EXPECT_EQ(end->result, "lose");
  EXPECT_FALSE(manager().currentLevelProperties().Player_Won);
  EXPECT_EQ(game::GameManager::playerSavesData->Completed_Bonus_Levels_Count, 1);
  // SetUp saved this count at the point where a bonus level is due; even a lost bonus level sets
  // it back to zero.
  EXPECT_EQ(game::GameManager::playerSavesData->Standard_Levels_Completed_After_Bonus, 0);
  auto events = Analytics();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["event"], "level_finish");
  EXPECT_EQ(events.back()["parameters"]["result"], "lose");
}

TEST_F(BonusLevelTest, WrongKeysEmptyingTheBarEndTheChallengeEarly) {
  TapAnywhere();
  UntilLit();
  // A wrong key costs a third of the bar. From 0.5 the first leaves about 0.17, and the second
  // takes the rest, so two wrong presses are enough.
  Tap(*KeyNumber(3));
  Tap(*KeyNumber(5));
  EXPECT_TRUE(keyboard_->finished()) << "half a bar pays for one wrong key and part of a second";
  // The keyboard is finished at once, but the level is marked finished only after a delay, which
  // these frames cover.
  Frames(62);
  EXPECT_TRUE(manager().currentLevelProperties().Level_Is_Finished);
  EXPECT_FALSE(manager().currentLevelProperties().Player_Won);
}

// The keyboard is a chromatic octave from C4, left to right: each key's own note, as the level
// file names it and as its place gives it.
TEST_F(BonusLevelTest, EachKeySoundsItsPlaceInAChromaticOctaveFromC4) {
  const std::vector<int> byPlace = keyboard_->KeyboardPitches();
  struct Expected {
    const char* key;
    const char* note;
  };
  const Expected expected[] = {{"White 1", "C4"}, {"Black 1", "C#4"}, {"White 2", "D4"}, {"Black 2", "D#4"},
                               {"White 3", "E4"}, {"White 4", "F4"},  {"Black 3", "F#4"}, {"White 5", "G4"},
                               {"Black 4", "G#4"}, {"White 6", "A4"}, {"Black 5", "A#4"}, {"White 7", "B4"}};
  ASSERT_EQ(keyboard_->keys.size(), std::size(expected));
  for (const Expected& e : expected) {
    // Keys are looked up by name because their order in the list is not left to right: index 3 is
    // White 4 (F4), not Black 2 (D#4).
    auto found = std::find_if(keyboard_->keys.begin(), keyboard_->keys.end(),
                              [&](const auto& key) { return key->gameObject().name() == e.key; });
    ASSERT_NE(found, keyboard_->keys.end()) << e.key;
    const game::BonusPianoKey& key = **found;
    EXPECT_EQ(key.note, e.note) << e.key << ": named in the level file";
    EXPECT_EQ(engine::midi::NoteName(key.pitch), e.note) << e.key;
    // KeyboardPitches() runs parallel to keys, so the key's offset in that list picks out its
    // pitch.
    EXPECT_EQ(engine::midi::NoteName(byPlace[static_cast<std::size_t>(found - keyboard_->keys.begin())]), e.note)
        << e.key << ": by its place";
  }
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(bootLog_.empty()) << bootLog_.front().message;
}

TEST_F(BonusLevelTest, TheSwitchOffSilencesTheKeys) {
  // Switched off before the start press, and the sink is never cleared here, so the final check
  // covers that press as well as the two later ones.
  manager().audioManagerData->SoundsON = false;
  TapAnywhere();
  UntilLit();
  Tap(*keyboard_->litKey());
  Tap(*KeyNumber(3));
  EXPECT_EQ(logic().scores, 10) << "the keys play as ever";
  EXPECT_TRUE(sink_.notes.empty());
}

// Keys whose notes do not read, or name none: one line each naming the file, the key and the
// name, and the key plays the note of its place.
class BonusBadNoteTest : public BonusLevelTest {
 protected:
  void Edit(nlohmann::ordered_json& level) override {
    for (auto& group : level["root"]["children"]) {
      if (group["name"] != "Keyboard") continue;
      for (auto& key : group["children"]) {
        // Three ways to go wrong: a letter that is no note name here, a sharp without its octave,
        // and no note at all.
        if (key["name"] == "White 2") key["components"]["BonusPianoKey"]["note"] = "H4";
        if (key["name"] == "Black 3") key["components"]["BonusPianoKey"]["note"] = "F#";
        if (key["name"] == "White 6") key["components"]["BonusPianoKey"].erase("note");
      }
    }
  }
};

TEST_F(BonusBadNoteTest, IsNamedAndFallsBackToItsPlace) {
  struct Case {
    const char* key;
    const char* plays;
    const char* told;  // part of the line about it, or nothing for a key that names no note
  };
  // The quotes are part of the search text: 'F#' with its quotes can't match the F#4 that the same
  // line gives as the fallback.
  const Case cases[] = {{"White 2", "D4", "'H4'"}, {"Black 3", "F#4", "'F#'"}, {"White 6", "A4", nullptr}};
  std::vector<std::string> lines;
  for (const engine::LogEntry& entry : bootLog_) {
    if (entry.message.find("bonus key") != std::string::npos) lines.push_back(entry.message);
  }
  // Two lines for three edited keys: White 6 names no note, so it falls back to A4 without a
  // message.
  EXPECT_EQ(lines.size(), 2u);
  for (const Case& c : cases) {
    auto found = std::find_if(keyboard_->keys.begin(), keyboard_->keys.end(),
                              [&](const auto& key) { return key->gameObject().name() == c.key; });
    ASSERT_NE(found, keyboard_->keys.end()) << c.key;
    EXPECT_EQ(engine::midi::NoteName((*found)->pitch), c.plays) << c.key;
    if (!c.told) continue;
    auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(c.key) != std::string::npos && l.find(c.told) != std::string::npos;
    });
    ASSERT_NE(line, lines.end()) << c.key << " is not told";
    EXPECT_THAT(*line, testing::HasSubstr("levels/bonus_test.prefab.json"));
    EXPECT_THAT(*line, testing::HasSubstr(std::string("plays ") + c.plays));
  }
}

// The shipped bonus levels light their keys in the order of a tune: a player who hits every
// lit key hears it.
TEST(ShippedBonusTunesTest, TheLitKeysPlayTheTune) {
  struct Tune {
    const char* level;
    const char* notes;
  };
  const Tune tunes[] = {
      // Twinkle, Twinkle, Little Star
      {"bonus_01", "C4 C4 G4 G4 A4 A4 G4 F4 F4 E4 E4 D4 D4 C4 G4 G4 F4 F4 E4 E4 D4 G4 G4 F4"},
      // Ode to Joy
      {"bonus_02", "E4 E4 F4 G4 G4 F4 E4 D4 C4 C4 D4 E4 E4 D4 D4 E4 E4 F4 G4 G4 F4 E4 D4 C4 C4 D4 E4 D4"},
  };
  for (const Tune& tune : tunes) {
    SCOPED_TRACE(tune.level);
    std::ifstream in(std::string(PIANOPATH_ASSETS_DIR) + "/levels/" + tune.level + ".prefab.json");
    const nlohmann::json level = nlohmann::json::parse(in);
    std::vector<std::string> notes;  // the keys', in keyboard order
    // The keys' notes are gathered first because the melody holds only indexes into this list.
    for (const auto& group : level["root"]["children"]) {
      if (group["name"] != "Keyboard") continue;
      for (const auto& key : group["children"]) notes.push_back(key["components"]["BonusPianoKey"]["note"]);
    }
    std::string heard;
    for (const auto& component : level["root"]["components"]) {
      if (component["type"] != "BonusKeyboard") continue;
      for (int index : component["melody"]) {
        // The cast turns a negative index into a huge one, so this single check rejects both ends
        // of the range. It also fails if no keys were found.
        ASSERT_LT(static_cast<std::size_t>(index), notes.size());
        heard += (heard.empty() ? "" : " ") + notes[static_cast<std::size_t>(index)];
      }
    }
    // Starting from an empty string, this also fails when the level has no BonusKeyboard component
    // or an empty melody.
    EXPECT_EQ(heard, tune.notes);
  }
}

}  // namespace
