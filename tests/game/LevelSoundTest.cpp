// What the level sounds like: the notes the keys, stars and finish hand to the sound output, and
// the launch screen's sound switch.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/midi/Melody.h"
#include "engine/ui/TextLabel.h"
#include "game/audio/GameSounds.h"
#include "game/level/Key.h"
#include "game/level/LevelLogic.h"
#include "game/level/LevelSong.h"
#include "game/progression/AudioManager.h"
#include "game/ui/UI_LaunchScreen.h"
#include "support/GameFixture.h"
#include "support/RecordingSink.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

using testsupport::RecordingSink;
using Played = RecordingSink::Played;

// Builds levels around a known melody and records what reaches the audio output. Tests press keys
// directly through KeyAt instead of walking over them, so the order of notes is the order of the
// calls.
class LevelSoundTest : public testsupport::GameFixture {
 protected:
  LevelSoundTest() {
    // Audio is shared by the whole process. Without the reset, counts such as NotesPlayed would
    // carry over from the test before.
    engine::Audio::ResetForTests();
    engine::Audio::SetSink(&sink_);
  }
  // sink_ is destroyed right after this body, so Audio has to drop its pointer to it first.
  ~LevelSoundTest() override { engine::Audio::SetSink(nullptr); }

  // A level of the given keys (W white, B black, X bonus) that plays `melody`.
  void BuildSongLevel(const std::string& keys, const std::string& melody) {
    std::string children;
    // Key i stands at z = i and gets bonusPos i whatever its type, so "WB" gives a white key at 0
    // and a black one at 1. Characters other than B and X become white. The path ends at z = 20,
    // which bounds a sensible length for keys.
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const char* type = keys[i] == 'B' ? "Black" : keys[i] == 'X' ? "Bonus" : "White";
      children += (i ? "," : "") + std::string(R"({"name": "Key )") + std::to_string(i) +
                  R"(", "position": [0, 0, )" + std::to_string(i) +
                  R"(], "components": [{"type": "Key", "keyType": ")" + type + R"(", "bonusPos": )" +
                  std::to_string(i) + "}]}";
    }
    // The melody is pasted into the JSON unescaped, so it must not contain quotes or backslashes.
    Load("levels/song.prefab.json",
         R"({"type": "Prefab", "root": {"name": "Song Level", "components": [
              {"type": "LevelLogic", "energyPercent": 0.5},
              {"type": "LevelSong", "melody": ")" + melody + R"("}],
            "children": [{"name": "Path", "components": [{"type": "PathComponent",
                            "anchors": [[0, 0, 0], [0, 0, 20]]}]},
                         {"name": "Keys", "children": [)" + children + "]}]}}");
    // The game names the level by the path loaded above, so Load has to come first, and the keys
    // exist only after StartLevel.
    BuildGame({.main = {"levels/song.prefab.json"}});
    StartLevel();
  }

  RecordingSink sink_;

 public:
  // Public because the lambdas in EachMomentHasItsSound call it through a LevelSoundTest
  // reference, which a derived test class may not do with a protected member. It needs a started
  // level, and at() throws on an index past the last key.
  game::Key& KeyAt(std::size_t i) { return *game::LevelLogic::Instance->_keys().at(i).get(); }
};

TEST_F(LevelSoundTest, WhiteKeysPlayTheMelodyInTurnAndFromTheStartAgain) {
  BuildSongLevel("WWWWW", "@120 C4/4 R/4 E4/8 G4/2.");
  // Five presses over three sounding notes run past the end: C4, E4, G4, then C4 and E4 again.
  for (std::size_t i = 0; i < 5; ++i) KeyAt(i).KeyPressed();
  EXPECT_THAT(sink_.Pitches(), ElementsAre(60, 64, 67, 60, 64)) << "rests are skipped";
  EXPECT_FLOAT_EQ(sink_.notes[0].seconds, 0.5f) << "a quarter at 120";
  EXPECT_FLOAT_EQ(sink_.notes[1].seconds, 0.25f);
  // A half note at 120 lasts 1 second and the dot adds half of that. The eighth before it is half
  // of a 0.5 second quarter.
  EXPECT_FLOAT_EQ(sink_.notes[2].seconds, 1.5f);
  EXPECT_EQ(sink_.notes[0].channel, engine::Audio::kPianoChannel);
  KeyAt(0).KeyPressed();
  EXPECT_EQ(sink_.notes.size(), 5u) << "a key sounds once";
}

TEST_F(LevelSoundTest, EachMomentHasItsSound) {
  BuildSongLevel("WBXX", "D4/4 F4/4 A4/4");
  struct Case {
    const char* what;
    void (*act)(LevelSoundTest&);
    std::vector<int> pitches;
    int channel;
  };
  // The cases share one level and depend on their order. The white key uses up D4 (62), so the
  // next note is F4 (65) and the black key's cluster is 64, 65, 66. The finish builds on the last
  // note, A4 (69): an octave below, the note itself, then 4, 7 and 12 semitones above.
  const Case cases[] = {
      {"a white key: the first note", [](LevelSoundTest& t) { t.KeyAt(0).KeyPressed(); }, {62}, 0},
      {"a black key: a cluster by the next note",
       [](LevelSoundTest& t) { t.KeyAt(1).KeyPressed(); }, {64, 65, 66}, 0},
      {"a bonus key: its step of the arpeggio", [](LevelSoundTest& t) { t.KeyAt(3).KeyPressed(); },
       {game::sounds::BonusPitch(3)}, 0},
      {"a star: the bells", [](LevelSoundTest&) { game::sounds::Star({}); }, {84, 91}, 1},
      {"the finish: a chord on the last note", [](LevelSoundTest&) { game::sounds::Finish({}); },
       {57, 69, 73, 76, 81}, 0},
  };
  for (const Case& c : cases) {
    // Only the record is cleared between cases; the place in the melody carries on.
    sink_.notes.clear();
    c.act(*this);
    EXPECT_EQ(sink_.Pitches(), c.pitches) << c.what;
    for (const Played& n : sink_.notes) EXPECT_EQ(n.channel, c.channel) << c.what;
  }
  // Three chord notes over three octaves make nine steps, so step 3 is the first note an octave up
  // (72) and step 9 is back at 60.
  EXPECT_THAT(std::vector<int>({game::sounds::BonusPitch(0), game::sounds::BonusPitch(1),
                                game::sounds::BonusPitch(2), game::sounds::BonusPitch(3),
                                game::sounds::BonusPitch(9)}),
              ElementsAre(60, 64, 67, 72, 60))
      << "the run rises by the chord, three octaves, then again";
}

TEST_F(LevelSoundTest, TheSwitchOffSilencesEverything) {
  BuildSongLevel("WBX", "C4/4");
  game::GameManager::Instance->audioManagerData->SoundsON = false;
  for (std::size_t i = 0; i < 3; ++i) KeyAt(i).KeyPressed();
  game::sounds::Star({});
  game::sounds::Finish({});
  game::sounds::Death({});
  EXPECT_TRUE(sink_.notes.empty());
  EXPECT_EQ(sink_.clips, 0);
  // The count began at the reset in the fixture's constructor, so it covers the whole test.
  EXPECT_EQ(engine::Audio::NotesPlayed(), 0);
}

// The first death must not stall a frame decoding the game-over clip: the level's start
// readies it.
TEST_F(LevelSoundTest, TheGameOverClipIsReadiedWhenTheLevelStarts) {
  BuildSongLevel("W", "C4/4");
  // assets_ owns the clip, and the audio data only keeps a pointer to it.
  auto* clip = static_cast<engine::AudioClip*>(
      assets_.Adopt("audio/over.wav", std::make_unique<engine::AudioClip>()));
  game::GameManager::Instance->audioManagerData->gameOver = clip;
  // BuildSongLevel has already started the level once, before the clip was set. Zeroing the count
  // and starting again measures only a start that has a clip to ready.
  sink_.preloads = 0;
  StartLevel();
  EXPECT_EQ(sink_.preloads, 1) << "readied before any death";
  EXPECT_EQ(sink_.clips, 0);
  game::sounds::Death({});
  EXPECT_EQ(sink_.clips, 1);
}

TEST_F(LevelSoundTest, ABadMelodyIsNamedAndTheLevelPlaysSilent) {
  BuildSongLevel("W", "C4/4");
  engine::GameObject* root = world_->CreateGameObject("Broken Level");
  // Switched off first, so that adding the song does not start it before its melody is set.
  // Switching the object on is what reads the melody, and the log capture opens just before that.
  root->SetActive(false);
  auto* song = root->AddComponent<game::LevelSong>();
  song->melody = "C4/4 H4/4";
  engine::LogCapture log;
  root->SetActive(true);
  ASSERT_EQ(log.Entries().size(), 1u);
  EXPECT_THAT(log.Entries()[0].message, HasSubstr("level Broken Level"));
  EXPECT_THAT(log.Entries()[0].message, HasSubstr("'H4/4'"));
  // C4/4 is a valid note, yet one bad entry drops the whole melody. NextNote then gives null,
  // which callers have to expect.
  EXPECT_EQ(song->noteCount(), 0);
  EXPECT_EQ(song->NextNote(), nullptr);
}

TEST_F(LevelSoundTest, TheSoundButtonFlipsTheSwitchAndSavesIt) {
  BuildSongLevel("W", "C4/4");
  engine::GameObject* screen = world_->CreateGameObject("Launch");
  auto* launch = screen->AddComponent<game::UI_LaunchScreen>();
  engine::GameObject* caption = world_->CreateGameObject("Caption", &screen->transform());
  launch->soundLabel = caption->AddComponent<engine::TextLabel>();
  game::AudioManager& audio = *game::GameManager::Instance->audioManagerData;
  ASSERT_TRUE(audio.SoundsON);

  struct Step {
    bool on;
    const char* label;
  };
  // The steps end on off, so the silent key and the next level below are both checked with the
  // switch off.
  for (const Step& step : {Step{false, "SOUND OFF"}, Step{true, "SOUND ON"}, Step{false, "SOUND OFF"}}) {
    launch->SoundButtonPressed();
    EXPECT_EQ(audio.SoundsON, step.on);
    // The switch lives in three places that must agree: the running audio data, the save data in
    // memory and the save file.
    EXPECT_EQ(game::GameManager::playerSavesData->AudioOn, step.on);
    EXPECT_EQ(Saved().AudioOn, step.on) << "written to the save file";
    EXPECT_EQ(launch->soundLabel->text, step.label);
  }
  KeyAt(0).KeyPressed();
  EXPECT_TRUE(sink_.notes.empty());
  StartLevel();
  EXPECT_FALSE(game::GameManager::Instance->audioManagerData->SoundsON) << "the next level keeps it";
}

// Each shipped standard level plays a tune of its own, checked without ears: its length (the
// notes of the tune as written) and its range (within a singer's reach, G3 to G5).
TEST(ShippedTunesTest, EachLevelHasItsOwnTuneInRange) {
  struct Tune {
    const char* level;
    std::size_t notes;  // rests included
  };
  const Tune tunes[] = {{"level_01", 62}, {"level_02", 42}, {"level_03", 32}, {"level_04", 51},
                        {"level_05", 64}, {"random_01", 56}, {"random_02", 35}, {"random_03", 51}};
  std::set<std::string> seen;
  for (const Tune& tune : tunes) {
    SCOPED_TRACE(tune.level);
    std::ifstream in(std::string(PIANOPATH_ASSETS_DIR) + "/levels/" + tune.level + ".prefab.json");
    const nlohmann::json level = nlohmann::json::parse(in);
    std::string text;
    for (const auto& component : level["root"]["components"]) {
      // A level without a LevelSong leaves the text empty and fails below, as every tune in the
      // table has notes.
      if (component["type"] == "LevelSong") text = component["melody"];
    }
    engine::midi::MelodyParse parsed = engine::midi::ParseMelody(text);
    ASSERT_TRUE(parsed.melody) << parsed.error;
    EXPECT_EQ(parsed.melody->notes.size(), tune.notes);
    for (const engine::midi::MelodyNote& note : parsed.melody->notes) {
      // Rests count towards the length above but have no pitch to hold against the range.
      if (note.IsRest()) continue;
      EXPECT_GE(note.pitch, 55) << engine::midi::NoteName(note.pitch);
      EXPECT_LE(note.pitch, 79) << engine::midi::NoteName(note.pitch);
    }
    // insert reports false when the same text is already in the set. Only identical text counts as
    // the same tune.
    EXPECT_TRUE(seen.insert(text).second) << "the same tune as another level";
  }
}

}  // namespace
